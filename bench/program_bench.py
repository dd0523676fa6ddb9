"""The real program under Wine against its floor: one Running scan of ORDERS pending JVM orders
of 5 details each, timed the same way for both, so that starting Wine and connecting count for
neither. The program is started and set Running through its button, its window shown.

Two configurations:
- hospital (the default), as a hospital's console and server work: PostgreSQL with fsync on, so
  every commit reaches the disk; the data source kind (tavoDSN on the PostgreSQL driver, its
  client encoding Big5) and the server kind; both timed from the first exchange file's time to
  the last one's, scaled to the whole run; the floor with automatic commit off for its whole run,
  committing once per order.
- lab: PostgreSQL with fsync off (the server kind) and SQLite (the data source kind); each timed
  by its own clock from its header query to its last marking (the floor prints it, the program
  writes it through KORVA_SCAN_STAGES); the floor turning automatic commit off and on around
  each order's marking.
- backlog, a morning's backlog after a night outage: orders pending at start over a table that
  also holds 200 000 handled rows (--handled), timed as lab, once with the table's indexes and
  once with SN its only key, no index on DNO or BSN (--indexes both): 20 000 orders with the
  indexes, 2 000 without (--orders-without; a pass over the table per order costs the same
  whatever the backlog); the floor, which sends one detail query per order, is timed without the
  indexes on its first 500 orders only (--floor-limit).
Each condition can also be set alone (--fsync, --timing, --floor-commit, --backends), to find
which of them makes a difference.

A packaging machine takes the files away as they come, as the real one does: under Wine each
new file's name is looked up in its folder without regard to case by reading the whole folder,
so a folder left to fill makes every order slower than the one before, for the floor as much as
for the program.

The floor, bench/floor_win32.cpp, is a bare Win32 program that sends the same statements through
the same ODBC driver and writes the same durable files, nothing else. It runs twice: plain, and
with a window of its own (--window), which makes it a GUI process of Wine's as the program is,
with nothing more to do per order. The three run in turn on the same freshly filled table, RUNS
times; the table shows per-order times as min/median/max and the program's ratios to both
floors, pair by pair.

The table has the keys a hospital's table has: SN the primary key, DNO and BSN indexed, so a
detail query finds its rows without reading the whole table.

Both also report where the time goes, stage by stage (the floor itself; the program through
KORVA_SCAN_STAGES), printed per order as medians over the runs.

Run through scripts/bench, which starts the servers, Wine and a 1280x1024 display:
    python3 bench/program_bench.py [--config hospital|lab] [--orders 500,2000,8000] [--runs 3]
        [--backends postgres,postgres-dsn,sqlite] [--fsync on|off] [--timing files|own]
        [--floor-commit session|toggle] [--floor-log]
"""
import argparse
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from hospital import ODBC_DIR, PostgresHospital, SqliteHospital, jvm_orders  # noqa: E402
from korva import Program, Unanswered, windows_path  # noqa: E402

FLOOR = os.path.join(ROOT, "build", "win", "korva-floor.exe")
DETAILS = 5
INDEXES = ["CREATE UNIQUE INDEX bench_sn ON MedicineBAG2 (SN)",
           "CREATE INDEX bench_dno ON MedicineBAG2 (DNO)",
           "CREATE INDEX bench_bsn ON MedicineBAG2 (BSN)"]


def rows(orders, handled=0):
    """Pending JVM orders: a header whose DATA1 carries the bag name at byte 178, then its
    details; about 600 bytes of file each. With `handled`, that many rows of orders handled long
    ago come first, as in a table that keeps every order."""
    old = (handled + DETAILS) // (1 + DETAILS)
    for row in jvm_orders(old, DETAILS, lambda o: "X%07d" % o, lambda o: "H" * 390, lambda o, n: "d" * 40):
        yield row[:3] + ("2",) + row[4:]
    shift = old * (1 + DETAILS)
    for sn, bsn, *rest in jvm_orders(orders, DETAILS, lambda o: "R%07d" % o,
                                     lambda o: "H" * 177 + "BAG%07d" % o + "H" * 213,
                                     lambda o, n: "D%02d" % n + "d" * 37):
        yield (sn + shift, None if bsn is None else bsn + shift, *rest)


class BenchTable:
    """The hospital's table for one database, and how the floor and the program reach it."""

    handled = 0     # rows of orders handled long ago, besides the pending ones
    indexed = True  # the table's keys: SN, DNO and BSN

    def __init__(self, work):
        self.hospital = self.Hospital(work)

    def env(self):
        return self.hospital.env()

    def indexes(self):
        # Without the indexes a hospital may lack, the table keeps its key: SN, which every
        # marking of an order finds its rows by, per order and so per order unavoidably.
        return INDEXES if self.indexed else INDEXES[:1]


class PostgresTable(BenchTable):
    name = "postgres"
    Hospital = PostgresHospital

    def fill(self, orders):
        self.hospital.reset()
        self.hospital.copy(rows(orders, self.handled))
        self.hospital._psql(("".join(i + ";\n" for i in self.indexes()) + "ANALYZE MedicineBAG2;\n").encode())

    def floor_connection(self):
        return ("DRIVER={ODBC Driver 17 for SQL Server};SERVER=%s;DATABASE=KORVA;UID=turkey;PWD=quillmar;" %
                self.hospital.socket)

    def settings(self):
        return "KORVASQL=%s\n" % self.hospital.socket


class PostgresDsnTable(PostgresTable):
    """PostgreSQL reached as a hospital's IT sets up tavoDSN: a data source on the PostgreSQL
    driver whose connections speak Big5, logged in as the data source kind's account."""
    name = "postgres-dsn"

    def __init__(self, work):
        super().__init__(work)
        self.odbc_ini = os.path.join(work, "odbc-dsn.ini")
        with open(self.odbc_ini, "w") as f:
            f.write("[tavoDSN]\nDriver=PostgreSQL\nServername=%s\nPort=5432\nDatabase=KORVA\n"
                    "ConnSettings=SET client_encoding TO 'BIG5'\n" % self.hospital.socket)

    def env(self):
        return {"ODBCSYSINI": ODBC_DIR, "ODBCINSTINI": "odbcinst.ini", "ODBCINI": self.odbc_ini}

    def fill(self, orders):
        super().fill(orders)
        self.hospital.run("GRANT ALL ON MedicineBAG2 TO xiiyxw")

    def floor_connection(self):
        return "DSN=tavoDSN;UID=xiiyxw;PWD=quillmar;"

    def settings(self):
        return "KORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\n"


class SqliteTable(BenchTable):
    name = "sqlite"
    Hospital = SqliteHospital

    def fill(self, orders):
        self.hospital.reset()
        db = sqlite3.connect(self.hospital.path, isolation_level=None)
        db.execute("BEGIN")
        db.executemany("INSERT INTO MedicineBAG2 VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows(orders, self.handled))
        for index in self.indexes():
            db.execute(index)
        db.execute("COMMIT")
        db.execute("ANALYZE")
        db.close()

    def floor_connection(self):
        return "DSN=tavoDSN;UID=xiiyxw;PWD=quillmar;"

    def settings(self):
        return "KORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\n"


class PackagingMachine:
    """Takes each exchange file (*.txt) out of the export folder soon after it appears, and
    counts them, noting each one's time (when it was written). A staged file, hidden under a name the machine does not read, is left where it
    is: taking it would make the order's file vanish before it is renamed for the machine. Once
    the scan is over, nothing but taken files may have been there: a staged file left behind is
    an order the machine never got."""

    def __init__(self, folder):
        self.folder = folder
        self.taken = set()
        self.times = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run)
        self.thread.start()

    def _run(self):
        while True:
            stopping = self.stopping.is_set()
            for name in os.listdir(self.folder):
                if name.lower().endswith(".txt"):
                    path = os.path.join(self.folder, name)
                    self.times.append(os.stat(path).st_mtime_ns)
                    os.remove(path)
                    self.taken.add(name)
            if stopping:
                return
            time.sleep(0.02)

    def stop(self, orders):
        self.stopping.set()
        self.thread.join()
        left = os.listdir(self.folder)
        if left:
            raise SystemExit("left in the export folder: %s" % ", ".join(sorted(left)[:5]))
        if len(self.taken) != orders:
            raise SystemExit("%d files for %d orders" % (len(self.taken), orders))

    def per_order_ms(self):
        """From the first file's time to the last one's, over the orders between them."""
        if len(self.times) < 2:
            raise SystemExit("timing by the files' times needs two orders or more")
        return (max(self.times) - min(self.times)) / 1e6 / (len(self.times) - 1)


def per_order_ms(stages, machine, timing):
    if timing == "files":
        return machine.per_order_ms()
    return stages["total"] / stages["orders"] * 1e3


def stage_line(text):
    fields = dict(item.split("=", 1) for item in text.split())
    return {k: float(v) for k, v in fields.items()}


def run_floor(table, orders, work, args, window=False, limit=0):
    """The floor's stage times and its time per order (over its first `limit` orders only, when
    given)."""
    export = tempfile.mkdtemp(dir=work)
    machine = PackagingMachine(export)
    env = {**os.environ, **table.env()}
    argv = ["wine", FLOOR, table.floor_connection(), windows_path(export)] + (["--window"] if window else [])
    if args.floor_commit == "session":
        argv.append("--session")
    if args.floor_log:
        argv.append("--log")
    if limit:
        argv += ["--limit", str(limit)]
        orders = min(orders, limit)
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(argv, env=env, stdout=out,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=900).returncode
        out.seek(0)
        text = out.read().decode(errors="replace")
    if code != 0:
        machine.stopping.set()
        machine.thread.join()
        raise SystemExit("the floor failed: " + text)
    machine.stop(orders)
    shutil.rmtree(export)
    stages = stage_line([l for l in text.splitlines() if l.startswith("orders=")][-1])
    return stages, per_order_ms(stages, machine, args.timing)


def peak_memory_mb(folder):
    """The most memory the running program has held (its process's peak resident set); the
    program is told apart from any other copy by the folder it runs from."""
    peak = 0
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read()
                if b"KORVAvsJVM.exe" not in line or os.path.basename(folder).encode() not in line:
                    continue
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]) / 1024)
        except (OSError, ValueError):
            continue
    return peak


def packed(path):
    """How many orders the scans' whole lines say were packed (a file is made before its line is
    written into it)."""
    try:
        with open(path) as f:
            return sum(int(stage_line(line)["packed"]) for line in f if line.endswith("\n"))
    except FileNotFoundError:
        return 0


def run_program(table, orders, work, args):
    """The program's stage times, its time per order and the window's longest wait to answer
    (ms)."""
    export = tempfile.mkdtemp(dir=work)
    stages = os.path.join(work, "stages.txt")
    if os.path.exists(stages):
        os.remove(stages)
    program = Program("KORVAvsJVM.exe", tempfile.mkdtemp(dir=work))
    machine = PackagingMachine(export)
    program.write_settings("[KORVAvsJVM]\n%sexportDIR=%s\n" % (table.settings(), windows_path(export)))
    probe = Unanswered(work)
    try:
        program.start(env={**table.env(), "KORVA_SCAN_STAGES": windows_path(stages)})
        # The window is asked every 100 ms throughout, as staff would click about.
        probe.__enter__()
        program.click("SpeedButton3")
        # Waited for by the scan's stage line, written when the scan returns, just after the last
        # marking: a file looked at, never the database. Counting the pending rows while the scan
        # runs would load the database the program is writing to, which the floor's run does not
        # have: on SQLite each count holds a read lock that the program's next commit waits for.
        # The first scan only looks at the orders; the next one, once their drugs have settled,
        # packs them.
        deadline = time.time() + 1800
        while packed(stages) < orders:
            if time.time() > deadline:
                raise SystemExit("the program did not handle %d orders in time" % orders)
            time.sleep(0.1)
        peak = peak_memory_mb(program.folder)
        probe.__exit__(None, None, None)
    finally:
        program.stop()
        program.remove()
        machine.stop(orders)
    if table.hospital.pending() > 0:
        raise SystemExit("%d rows still pending after the program's scan" % table.hospital.pending())
    with open(stages) as f:
        lines = [stage_line(line) for line in f if line.endswith("\n")]
    shutil.rmtree(export)
    # Every scan's work counts, the look before the packing too (not the tick's wait between);
    # per order packed.
    stages = {k: sum(line[k] for line in lines) for k in lines[0]}
    stages["orders"] = stages.pop("packed")
    print("    program's peak memory (resident, Wine's own included): %.1f MB; the window's longest wait to "
          "answer: %s ms (%d answers)" % (peak, probe.longest, probe.answers), flush=True)
    return stages, per_order_ms(stages, machine, args.timing), probe.longest


def summary(values, unit=""):
    return "%.3f / %.3f / %.3f%s" % (min(values), statistics.median(values), max(values), unit)


def per_order_stages(lines):
    """Median per order of each stage, in microseconds, over the runs."""
    names = [k for k in lines[0] if k not in ("orders", "total")]
    stages = {n: statistics.median(l[n] / l["orders"] * 1e6 for l in lines) for n in names}
    total = statistics.median(l["total"] / l["orders"] * 1e6 for l in lines)
    stages["other"] = total - sum(stages.values())
    stages["total"] = total
    return stages


CONFIGS = {
    "hospital": {"fsync": "on", "timing": "files", "floor_commit": "session", "backends": "postgres-dsn,postgres"},
    "lab": {"fsync": "off", "timing": "own", "floor_commit": "toggle", "backends": "postgres,sqlite"},
    "backlog": {"fsync": "off", "timing": "own", "floor_commit": "toggle", "backends": "postgres,sqlite",
                "orders": "20000", "orders_without": 2000, "handled": 200000, "indexes": "both", "floor_limit": 500,
                "windowed": False},
}


def restart_postgres(fsync):
    """The test server again, with fsync as asked (the benchmark's own server, see scripts/bench)."""
    servers = os.environ["KORVA_TEST_SERVERS"]
    subprocess.run([servers, "stop"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([servers, "start"], check=True, stdout=subprocess.DEVNULL, env={**os.environ, "KORVA_PG_FSYNC": fsync})
    shown = PostgresHospital(None).query("SHOW fsync").decode()
    if shown != fsync:
        raise SystemExit("PostgreSQL runs with fsync %s, not %s" % (shown, fsync))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", choices=sorted(CONFIGS), default="hospital")
    parser.add_argument("--orders")
    parser.add_argument("--handled", type=int, help="rows of handled orders in the table besides the pending")
    parser.add_argument("--indexes", choices=["on", "off", "both"])
    parser.add_argument("--floor-limit", type=int, help="the floor handles only its first N orders without indexes")
    parser.add_argument("--orders-without", type=int, help="the orders pending without indexes, when not --orders")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--backends")
    parser.add_argument("--fsync", choices=["on", "off"])
    parser.add_argument("--timing", choices=["files", "own"])
    parser.add_argument("--floor-commit", choices=["session", "toggle"])
    # The floor writes the program's daily log line per order too (unflushed): what the log
    # costs the durable steps around it.
    parser.add_argument("--floor-log", action="store_true")
    args = parser.parse_args()
    defaults = {"orders": "500,2000,8000", "orders_without": 0, "handled": 0, "indexes": "on", "floor_limit": 0,
                "windowed": True}
    for key, value in {**defaults, **CONFIGS[args.config]}.items():
        if getattr(args, key, None) is None:
            setattr(args, key, value)
    print("configuration %s: PostgreSQL fsync %s, timed by %s, floor committing %s, backends %s" % (
        args.config, args.fsync, "the exchange files' times" if args.timing == "files" else "each one's clock",
        "once per order, automatic commit off throughout" if args.floor_commit == "session" else
        "with automatic commit turned off and on around each order", args.backends), flush=True)
    work = tempfile.mkdtemp(prefix="korva-bench-")
    tables = {"postgres": PostgresTable, "postgres-dsn": PostgresDsnTable, "sqlite": SqliteTable}
    results = []
    if any(b.startswith("postgres") for b in args.backends.split(",")):
        restart_postgres(args.fsync)
    try:
        indexings = {"on": [True], "off": [False], "both": [True, False]}[args.indexes]
        for backend, indexed in [(b, i) for b in args.backends.split(",") for i in indexings]:
            table = tables[backend](work)
            table.handled, table.indexed = args.handled, indexed
            name = backend if args.indexes == "on" else "%s, %s" % (backend, "indexed" if indexed else "no index")
            reason = table.hospital.unavailable()
            if reason:
                raise SystemExit(reason)
            counts = [args.orders_without] if not indexed and args.orders_without else map(int, args.orders.split(","))
            for orders in counts:
                floor, windowed, program, floorStages, programStages, unanswered = [], [], [], [], [], []
                limit = 0 if indexed else args.floor_limit
                for run in range(args.runs):
                    table.fill(orders)
                    stages, ms = run_floor(table, orders, work, args, limit=limit)
                    floorStages.append(stages)
                    floor.append(ms)
                    if args.windowed:
                        table.fill(orders)
                        windowed.append(run_floor(table, orders, work, args, window=True, limit=limit)[1])
                    else:
                        windowed.append(float("nan"))
                    table.fill(orders)
                    stages, ms, longest = run_program(table, orders, work, args)
                    programStages.append(stages)
                    program.append(ms)
                    unanswered.append(longest)
                    print("  %s %d orders, run %d: ms per order: floor %.3f, in a window %.3f, program %.3f "
                          "(%.2fx, %.2fx); program %.1f s in all" % (
                              name, orders, run + 1, floor[-1], windowed[-1], program[-1], program[-1] / floor[-1],
                              program[-1] / windowed[-1], program[-1] * orders / 1e3), flush=True)
                results.append((name, orders, floor, windowed, program, floorStages, programStages, unanswered))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("\nms per order, min / median / max over %d runs; ratio program/floor pair by pair (configuration %s)" %
          (args.runs, args.config))
    print("| database | orders | floor | floor in a window | program | program / floor | program / floor in a window "
          "| window's longest wait (ms) |")
    print("|---|---|---|---|---|---|---|---|")
    for backend, orders, floor, windowed, program, _, _, unanswered in results:
        print("| %s | %d | %s | %s | %s | %s | %s | %s |" % (
            backend, orders, summary(floor), summary(windowed), summary(program),
            summary([p / f for p, f in zip(program, floor)]), summary([p / w for p, w in zip(program, windowed)]),
            " / ".join(str(u) for u in sorted(unanswered))))
    if args.indexes == "both":
        print("\nwithout indexes / with, program per order, pair by pair (median): " + ", ".join(
            "%s %.2f" % (a[0].split(",")[0], statistics.median(n / i for n, i in zip(b[4], a[4])))
            for a, b in zip(results[0::2], results[1::2])))

    print("\nWhere an order's time goes, microseconds per order (median over the runs)")
    for backend, orders, _, _, _, floorStages, programStages, _ in results:
        f = per_order_stages(floorStages)
        p = per_order_stages(programStages)
        print("%s, %d orders" % (backend, orders))
        print("  floor:   " + " ".join("%s=%.0f" % kv for kv in f.items()))
        print("  program: " + " ".join("%s=%.0f" % kv for kv in p.items()))


if __name__ == "__main__":
    main()
