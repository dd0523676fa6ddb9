"""How long a pharmacist waits at the machine: from the moment an order is committed whole (its
header and drugs in one transaction) to the moment its exchange file is in the machine's folder,
with the program Running on its 5-second poll, once it has packed its first orders (which teach
it that the hospital's system saves orders whole). Orders are committed one at a time at random
moments (a random pause of 0.5 to 6 s after the last one's file appeared), so that they fall at
every point of the poll; each condition prints the latencies' min / median / max.

The commit's moment is the database's own clock read just after COMMIT in the same session
(PostgreSQL; the server runs on this machine), or the time the commit returned (SQLite, in this
process). A file is seen by looking at the folder every 5 ms, and taken away as the machine does.

Run through scripts/bench latency [--orders 20] [--backends postgres,sqlite] [--link-modes 0,1]
"""
import argparse
import os
import random
import sqlite3
import statistics
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from korva import Program, big5, windows_path  # noqa: E402
from program_bench import PostgresTable, SqliteTable  # noqa: E402

DETAILS = 5
WHOLE_ORDERS_TO_TRUST = 20  # DetailSettling::kWholeOrdersToTrust


class FolderWatch:
    """Notes when each exchange file first appears in the folder, and takes it away."""

    def __init__(self, folder):
        self.folder = folder
        self.seen = {}  # order number -> time.time() of the first look that found its file
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping.is_set():
            now = time.time()
            for name in os.listdir(self.folder):
                if name.lower().endswith(".txt"):
                    self.seen.setdefault(name.split("_")[0], now)
                    try:
                        os.remove(os.path.join(self.folder, name))
                    except OSError:
                        pass  # taken on the next look
            time.sleep(0.005)

    def stop(self):
        self.stopping.set()
        self.thread.join()


def order_rows(order):
    sn = 1 + order * 10
    dno = "L%05d" % order
    rows = [(sn, None, "H", dno, "H" * 177 + "BAG%05d" % order)]
    rows += [(sn + 1 + n, sn, "D", dno, "drug %d of %d" % (n, order)) for n in range(DETAILS)]
    return dno, rows


def commit_postgres(table, rows):
    """Commits the rows in one transaction; the database's clock just after the commit."""
    values = b"".join(b"INSERT INTO MedicineBAG2 VALUES (%d, %s, '%s', '1', 'N', '1', '%s', '%s');\n" % (
        sn, b"NULL" if bsn is None else b"%d" % bsn, kind.encode(), dno.encode(), text.encode())
        for sn, bsn, kind, dno, text in rows)
    out = table.hospital._psql(b"BEGIN;\n" + values + b"COMMIT;\nSELECT extract(epoch FROM clock_timestamp());\n")
    return float(out.split()[-1])


def commit_sqlite(table, rows):
    db = sqlite3.connect(table.hospital.path, timeout=30, isolation_level=None)
    try:
        db.execute("BEGIN IMMEDIATE")
        db.executemany("INSERT INTO MedicineBAG2 VALUES (?, ?, ?, '1', 'N', '1', ?, ?)", rows)
        db.execute("COMMIT")
        return time.time()
    finally:
        db.close()


def measure(Table, link_mode, orders, work, rng):
    table = Table(work)
    table.hospital.reset()
    commit = commit_postgres if Table is PostgresTable else commit_sqlite
    export = tempfile.mkdtemp(dir=work)
    program = Program("KORVAvsJVM.exe", tempfile.mkdtemp(dir=work))
    program.write_settings("[KORVAvsJVM]\n%sexportDIR=%s\n藥品關連模式=%d\n" % (
        table.settings(), windows_path(export), link_mode))
    watch = FolderWatch(export)
    latencies = []
    try:
        program.start(env=table.env())
        program.click("SpeedButton3")
        deadline = time.time() + 30
        while program.text("Label5") != big5("執行狀態 機台:1"):
            if time.time() > deadline:
                raise SystemExit("the program did not start running")
            time.sleep(0.1)
        time.sleep(6)  # its first scans done
        # The program packs at the second look only once the table has shown it orders saved
        # whole: it learns from the first ones, packed a poll after their first sight.
        warmup = [row for order in range(1000, 1000 + WHOLE_ORDERS_TO_TRUST) for row in order_rows(order)[1]]
        commit(table, warmup)
        deadline = time.time() + 60
        while len([dno for dno in watch.seen if dno >= "L01000"]) < WHOLE_ORDERS_TO_TRUST:
            if time.time() > deadline:
                raise SystemExit("the first orders were not packed")
            time.sleep(0.05)
        for order in range(orders):
            time.sleep(rng.uniform(0.5, 6.0))
            dno, rows = order_rows(order)
            committed = commit(table, rows)
            deadline = time.time() + 30
            while dno not in watch.seen:
                if time.time() > deadline:
                    raise SystemExit("no file for order %s within 30 s" % dno)
                time.sleep(0.005)
            latencies.append(watch.seen[dno] - committed)
    finally:
        watch.stop()
        program.stop()
        program.remove()
    return latencies


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orders", type=int, default=20)
    parser.add_argument("--backends", default="postgres,sqlite")
    parser.add_argument("--link-modes", default="0,1")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    tables = {"postgres": PostgresTable, "sqlite": SqliteTable}
    rng = random.Random(args.seed)
    print("latency from commit to file, %d orders each (seed %d)" % (args.orders, args.seed), flush=True)
    print("%-10s %-10s %s" % ("database", "link", "min / median / max (s)"), flush=True)
    everything = []
    for backend in args.backends.split(","):
        for link_mode in (int(m) for m in args.link_modes.split(",")):
            work = tempfile.mkdtemp(prefix="korva-latency-")
            latencies = measure(tables[backend], link_mode, args.orders, work, rng)
            everything += latencies
            print("%-10s %-10s %.2f / %.2f / %.2f" % (backend, ("DNO", "BSN")[link_mode], min(latencies),
                                                      statistics.median(latencies), max(latencies)), flush=True)
    print("%-21s %.2f / %.2f / %.2f" % ("all", min(everything), statistics.median(everything), max(everything)),
          flush=True)


if __name__ == "__main__":
    main()
