"""Other programs in the way of the real program left Running, with nobody at the console: a
header row held FOR UPDATE by another session (PostgreSQL), the whole database held by another
connection (SQLite), and the server stopped for a while. Throughout, the window answers at once
(every answer of the window is timed), no box needs an answer, and in the end every order has
exactly one file and its rows marked.

KORVA_LOCK_SECONDS sets how long a lock is held (20 by default; the reliability run uses 60),
KORVA_OUTAGE_SECONDS how long the server is stopped (40 by default; the reliability run uses 120)."""
import contextlib
import os
import subprocess
import threading
import time
import unittest

import test_bridge
from hospital import PostgresHospital, SqliteHospital
from korva import MAIN, Driver, big5, driver

LOCK_SECONDS = float(os.environ.get("KORVA_LOCK_SECONDS", "20"))
OUTAGE_SECONDS = float(os.environ.get("KORVA_OUTAGE_SECONDS", "40"))
# The longest the window may take to answer: a fault detector for a window held by a wait (a lock
# is waited for 2 s at most; before, for the statement's whole timeout), not a benchmark.
LONGEST_ANSWER = 5
RUNNING = big5("執行狀態 機台:1")
LOCKED = big5("   資料被其他程式鎖定,稍後再處理")
TABLE_BUSY = big5("MedicineBAG2 資料表被其他程式鎖定,這次略過,稍後再試")


def header_text(order):
    return "H" * 177 + "BAG%05d" % order


class Answers:
    """Asks the window for its waiting list again and again from a thread of its own, the way
    a person clicks about, and keeps how long the longest answer took."""

    def __init__(self):
        self.longest = 0.0
        self.count = 0
        self.failure = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._ask, daemon=True)

    def _ask(self):
        while not self._stop.is_set():
            started = time.time()
            try:
                Driver.run("list", MAIN, "ListBox1")
            except Exception as error:  # noqa: BLE001  (said by the test, not lost in the thread)
                self.failure = error
                return
            self.longest = max(self.longest, time.time() - started)
            self.count += 1
            self._stop.wait(0.2)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(90)


class LockTestCase(test_bridge.BridgeTestCase):
    def assert_answered(self, answers):
        self.assertIsNone(answers.failure)
        self.assertGreater(answers.count, LOCK_SECONDS / 5, "the window was hardly asked")
        print("\n%s: the window answered %d times, the longest after %.2f s" % (
            self.id().split(".")[-1], answers.count, answers.longest))
        self.assertLess(answers.longest, LONGEST_ANSWER, "the window waited with a statement")

    def assert_one_file_each(self, dnos):
        names = sorted(os.listdir(self.export))
        self.assertEqual([n.split("_")[0] for n in names], sorted(dnos), "not one file per order")
        self.assertEqual(self.hospital.pending(), 0)

    def assert_never_disconnected(self, program):
        log = program.log_text()
        self.assertNotIn(big5("連線中斷"), log)
        self.assertNotIn(big5("重新連線"), log)
        self.assertEqual(program.text("Label5"), RUNNING)
        self.assertTrue(program.no_message_box())


class PostgresLockTest(LockTestCase):
    Hospital = PostgresHospital

    @contextlib.contextmanager
    def row_held(self, sn):
        """Another session holds the row of `sn` locked (SELECT ... FOR UPDATE in an open
        transaction) until the block ends."""
        holder = self.hospital.session()
        try:
            holder.stdin.write(b"BEGIN;\nSELECT SN FROM MedicineBAG2 WHERE SN=%d FOR UPDATE;\n" % sn)
            holder.stdin.flush()
            held = "SELECT count(*) FROM pg_stat_activity WHERE state = 'idle in transaction'"
            self.wait_for(lambda: self.hospital.query(held) == b"1", "the row held")
            yield
        finally:
            holder.stdin.write(b"ROLLBACK;\n\\q\n")
            holder.stdin.close()
            holder.wait(10)

    def test_a_header_row_held_for_update_holds_neither_the_window_nor_the_orders_behind(self):
        dnos = ["L%05d" % order for order in range(5)]
        for order, dno in enumerate(dnos):
            self.insert_order(10 * order + 1, "N", dno, header_text(order), ["d%d" % order])
        locked = 21  # the third order's header
        with self.row_held(locked):
            held_at = time.time()
            program = self.start_running()
            with Answers() as answers:
                # The first scan: every other order written and marked, the locked one listed with
                # its marker in the same list (the next scan's list has it alone).
                first_scan = [big5("BAG%05d   1藥(*)" % order) for order in (0, 1, 3, 4)] + \
                    [big5("BAG00002   1藥(*)") + LOCKED]
                self.wait_for(lambda: set(first_scan) <= set(self.waiting_list()), "the first scan", 30)
                for order in (0, 1, 3, 4):
                    self.assertEqual(len(self.files(dnos[order])), 1, dnos[order])
                    self.assertEqual(self.hospital.st(10 * order + 1), b"2")
                self.assertEqual(self.hospital.st(locked), b"1")
                # Each later scan tries it again, and each waits the lock timeout only.
                time.sleep(max(0, held_at + LOCK_SECONDS - time.time()))
                self.assertEqual(self.waiting_list(), [big5("BAG00002   1藥(*)") + LOCKED])
                self.assertEqual(self.hospital.st(locked), b"1")
        self.wait_for(lambda: self.hospital.pending() == 0, "the locked order, once the lock is gone", 30)
        self.assert_answered(answers)
        self.assert_one_file_each(dnos)
        self.assert_never_disconnected(program)
        self.assertIn(big5("訂單 SN=%d DNO=L00002 機台=1 資料被其他程式鎖定,待下次" % locked), program.log_text())

    def test_the_server_stopped_for_a_while_comes_back_by_itself(self):
        self.insert_order(1, "N", "O00000", header_text(0), ["d"])
        program = self.start_running()
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the first order")
        subprocess.run([self.hospital.servers, "crash"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        stopped_at = time.time()
        try:
            self.wait_for(lambda: program.text("Label5").startswith(big5("執行 重連於")), "reconnecting",
                          3 * test_bridge.TICK)
            box = program.message_box(3 * test_bridge.TICK * 1000)
            self.assertIn(big5("本程式會自己重新連線"), box["text"])  # told once, and left unanswered
            time.sleep(max(0, stopped_at + OUTAGE_SECONDS - time.time()))
            self.assertNotEqual(program.text("Label5"), RUNNING)
        finally:
            self.hospital.start_server()
        back_at = time.time()
        dnos = ["O%05d" % order for order in range(6)]
        for order in range(1, 6):
            self.insert_order(10 * order + 1, "N", dnos[order], header_text(order), ["d"])
        self.wait_for(lambda: len(os.listdir(self.export)) > 1, "files flowing again", 75)
        print("\nthe server back after %.0f s; the first new file %.1f s later" % (
            back_at - stopped_at, time.time() - back_at))
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 30)
        self.assert_one_file_each(dnos)
        self.assertEqual(program.text("Label5"), RUNNING)
        self.assertEqual(driver("boxes").strip(), b"0")  # the outage's box, closed once reconnected
        log = program.log_text()
        for line in ("連線中斷: ", "自動重新連線開始", "重新連線失敗 (第1次): ", "已重新連線: 中斷 ",
                     "狀態 執行 機台=1"):
            self.assertIn(big5(line), log)


class SqliteLockTest(LockTestCase):
    """SQLite locks the whole file: while another connection holds it, nothing can be read, so
    each scan's header query gives up after the lock timeout and the scan is skipped, saying so;
    once the other connection has committed, its orders are written."""
    Hospital = SqliteHospital

    def test_the_database_held_by_another_connection(self):
        program = self.start_running()
        self.wait_tick()
        dnos = ["S%05d" % order for order in range(3)]
        with Answers() as answers:
            with self.hospital.held():
                held_at = time.time()
                for order, dno in enumerate(dnos):
                    self.insert_order(10 * order + 1, "N", dno, header_text(order), ["d%d" % order])
                self.wait_for(lambda: self.waiting_list() == [TABLE_BUSY], "the scan skipped", 30)
                time.sleep(max(0, held_at + LOCK_SECONDS - time.time()))
                self.assertEqual(self.waiting_list(), [TABLE_BUSY])
                self.assertEqual(os.listdir(self.export), [])
            self.wait_for(lambda: self.hospital.pending() == 0, "the orders, once the database is free", 30)
        self.assert_answered(answers)
        self.assert_one_file_each(dnos)
        self.assert_never_disconnected(program)
        self.assertIn(big5("資料表被其他程式鎖定,這次略過: "), program.log_text())


if __name__ == "__main__":
    unittest.main()
