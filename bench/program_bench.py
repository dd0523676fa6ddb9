"""The real program under Wine against its floor: one Running scan of ORDERS pending JVM orders
of 5 details each, on PostgreSQL (the server kind) and on SQLite (the data source kind), timed
the same way for both: the scan's own time, from its header query to its last marking, as each
measures it (the floor prints it; the program writes it through KORVA_SCAN_STAGES), so that
starting Wine and connecting count for neither.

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

Run through scripts/bench, which starts the servers, Wine and the display:
    python3 bench/program_bench.py [--orders 500,2000,8000] [--runs 3] [--backends postgres,sqlite]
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
from hospital import PostgresHospital, SqliteHospital, jvm_orders  # noqa: E402
from korva import Program, windows_path  # noqa: E402

FLOOR = os.path.join(ROOT, "build", "win", "korva-floor.exe")
DETAILS = 5
INDEXES = ["CREATE UNIQUE INDEX bench_sn ON MedicineBAG2 (SN)",
           "CREATE INDEX bench_dno ON MedicineBAG2 (DNO)",
           "CREATE INDEX bench_bsn ON MedicineBAG2 (BSN)"]


def rows(orders):
    """Pending JVM orders: a header whose DATA1 carries the bag name at byte 178, then its
    details; about 600 bytes of file each."""
    return jvm_orders(orders, DETAILS, lambda o: "R%07d" % o, lambda o: "H" * 177 + "BAG%07d" % o + "H" * 213,
                      lambda o, n: "D%02d" % n + "d" * 37)


class BenchTable:
    """The hospital's table for one database, and how the floor and the program reach it."""

    def __init__(self, work):
        self.hospital = self.Hospital(work)

    def env(self):
        return self.hospital.env()


class PostgresTable(BenchTable):
    name = "postgres"
    Hospital = PostgresHospital

    def fill(self, orders):
        self.hospital.reset()
        self.hospital.copy(rows(orders))
        self.hospital._psql((";\n".join(INDEXES) + ";\nANALYZE MedicineBAG2;\n").encode())

    def floor_connection(self):
        return ("DRIVER={ODBC Driver 17 for SQL Server};SERVER=%s;DATABASE=KORVA;UID=turkey;PWD=quillmar;" %
                self.hospital.socket)

    def settings(self):
        return "KORVASQL=%s\n" % self.hospital.socket


class SqliteTable(BenchTable):
    name = "sqlite"
    Hospital = SqliteHospital

    def fill(self, orders):
        self.hospital.reset()
        db = sqlite3.connect(self.hospital.path, isolation_level=None)
        db.execute("BEGIN")
        db.executemany("INSERT INTO MedicineBAG2 VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows(orders))
        for index in INDEXES:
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
    counts them. A staged file, hidden under a name the machine does not read, is left where it
    is: taking it would make the order's file vanish before it is renamed for the machine. Once
    the scan is over, nothing but taken files may have been there: a staged file left behind is
    an order the machine never got."""

    def __init__(self, folder):
        self.folder = folder
        self.taken = set()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run)
        self.thread.start()

    def _run(self):
        while True:
            stopping = self.stopping.is_set()
            for name in os.listdir(self.folder):
                if name.lower().endswith(".txt"):
                    os.remove(os.path.join(self.folder, name))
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


def per_order_ms(stages):
    return stages["total"] / stages["orders"] * 1e3


def stage_line(text):
    fields = dict(item.split("=", 1) for item in text.split())
    return {k: float(v) for k, v in fields.items()}


def run_floor(table, orders, work, window=False):
    export = tempfile.mkdtemp(dir=work)
    machine = PackagingMachine(export)
    env = {**os.environ, **table.env()}
    argv = ["wine", FLOOR, table.floor_connection(), windows_path(export)] + (["--window"] if window else [])
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(argv, env=env, stdout=out,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=900).returncode
        out.seek(0)
        text = out.read().decode(errors="replace")
    if code != 0:
        raise SystemExit("the floor failed: " + text)
    machine.stop(orders)
    shutil.rmtree(export)
    return stage_line([l for l in text.splitlines() if l.startswith("orders=")][-1])


def run_program(table, orders, work):
    export = tempfile.mkdtemp(dir=work)
    stages = os.path.join(work, "stages.txt")
    if os.path.exists(stages):
        os.remove(stages)
    program = Program("KORVAvsJVM.exe", tempfile.mkdtemp(dir=work))
    machine = PackagingMachine(export)
    program.write_settings("[KORVAvsJVM]\n%sexportDIR=%s\n" % (table.settings(), windows_path(export)))
    try:
        program.start(env={**table.env(), "KORVA_SCAN_STAGES": windows_path(stages)})
        program.click("SpeedButton3")
        deadline = time.time() + 900
        while table.hospital.pending() > 0:
            if time.time() > deadline:
                raise SystemExit("the program did not handle %d orders in time" % orders)
            time.sleep(0.5)
        # The scan's stage line is written when it returns, just after the last marking.
        while not os.path.exists(stages) and time.time() < deadline:
            time.sleep(0.1)
    finally:
        program.stop()
        program.remove()
        machine.stop(orders)
    with open(stages) as f:
        lines = f.readlines()
    if len(lines) != 1:
        raise SystemExit("%d scans handled the orders, not one" % len(lines))
    shutil.rmtree(export)
    return stage_line(lines[0])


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orders", default="500,2000,8000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--backends", default="postgres,sqlite")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="korva-bench-")
    tables = {"postgres": PostgresTable, "sqlite": SqliteTable}
    results = []
    try:
        for backend in args.backends.split(","):
            table = tables[backend](work)
            reason = table.hospital.unavailable()
            if reason:
                raise SystemExit(reason)
            for orders in map(int, args.orders.split(",")):
                floor, windowed, program, floorStages, programStages = [], [], [], [], []
                for run in range(args.runs):
                    table.fill(orders)
                    floorStages.append(run_floor(table, orders, work))
                    floor.append(per_order_ms(floorStages[-1]))
                    table.fill(orders)
                    windowed.append(per_order_ms(run_floor(table, orders, work, window=True)))
                    table.fill(orders)
                    programStages.append(run_program(table, orders, work))
                    program.append(per_order_ms(programStages[-1]))
                    print("  %s %d orders, run %d: ms per order: floor %.3f, in a window %.3f, program %.3f "
                          "(%.2fx, %.2fx)" % (backend, orders, run + 1, floor[-1], windowed[-1], program[-1],
                                              program[-1] / floor[-1], program[-1] / windowed[-1]), flush=True)
                results.append((backend, orders, floor, windowed, program, floorStages, programStages))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("\nms per order, min / median / max over %d runs; ratio program/floor pair by pair" % args.runs)
    print("| database | orders | floor | floor in a window | program | program / floor | program / floor in a window |")
    print("|---|---|---|---|---|---|---|")
    for backend, orders, floor, windowed, program, _, _ in results:
        print("| %s | %d | %s | %s | %s | %s | %s |" % (
            backend, orders, summary(floor), summary(windowed), summary(program),
            summary([p / f for p, f in zip(program, floor)]), summary([p / w for p, w in zip(program, windowed)])))

    print("\nWhere an order's time goes, microseconds per order (median over the runs)")
    for backend, orders, _, _, _, floorStages, programStages in results:
        f = per_order_stages(floorStages)
        p = per_order_stages(programStages)
        print("%s, %d orders" % (backend, orders))
        print("  floor:   " + " ".join("%s=%.0f" % kv for kv in f.items()))
        print("  program: " + " ".join("%s=%.0f" % kv for kv in p.items()))


if __name__ == "__main__":
    main()
