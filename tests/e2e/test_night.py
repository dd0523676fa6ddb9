"""A night with nobody at the console: the real program left Running while the hospital's side is
slow, without any lock (a trigger's own slow work in a marking, a header query that does not answer
for a while), and while a virus scanner holds each new file for a second or more. Throughout, the
window answers: another process sends it a message every 100 ms and keeps the longest wait for an
answer. A close during a slow statement ends the program at once, the statement cancelled and
rolled back, and the next start packs the order once. After a power cut the program started again
runs by itself, also when its export folder comes only later; closed by staff, it stays stopped.

KORVA_SLOW_SECONDS sets how long the slow statements take (15 by default for a marking, and as
long again plus 5 for a header query)."""
import os
import subprocess
import time
import unittest

import test_bridge
from hospital import PostgresHospital
from korva import DRIVER, Unanswered, big5, windows_path

SLOW_SECONDS = float(os.environ.get("KORVA_SLOW_SECONDS", "15"))
# The longest the window may leave a message unanswered: a fault detector for a window held by
# a statement or a file (it was the statement's whole length), not a benchmark; the figures are
# printed.
LONGEST_UNANSWERED_MS = 2000
RUNNING = big5("執行狀態 機台:1")


def header_text(order):
    return "H" * 177 + "BAG%05d" % order


class NightTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital

    def assert_answered(self, probe, what):
        print("\n%s: %d answers, the longest after %s ms" % (what, probe.answers, probe.longest))
        self.assertIsNotNone(probe.longest, "the probe said nothing")
        self.assertGreater(probe.answers, 10, "the window was hardly asked")
        self.assertLess(probe.longest, LONGEST_UNANSWERED_MS, "the window waited with the work")

    def assert_one_file_each(self, dnos):
        names = sorted(os.listdir(self.export))
        self.assertEqual([n.split("_")[0] for n in names], sorted(dnos), "not one file per order")
        self.assertEqual(self.hospital.pending(), 0)

    def insert_orders(self, first, count, prefix):
        dnos = []
        for order in range(first, first + count):
            dno = "%s%05d" % (prefix, order)
            self.insert_order(10 * order + 1, "N", dno, header_text(order), ["d%d" % order])
            dnos.append(dno)
        return dnos

    def statement_running(self, text):
        """Whether the program's session runs a statement like `text` (a LIKE pattern) now: in a
        transaction the driver sends it after a savepoint, in the same query."""
        return self.hospital.query("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
                                   "pid <> pg_backend_pid() AND query LIKE '%%%s'" % text.replace("'", "''")) == b"1"

    def test_a_slow_marking_then_a_close_during_one(self):
        program = self.start_running()
        with Unanswered(self.work) as probe:
            with self.hospital.slow_markings(SLOW_SECONDS, "OLD.KIND = 'H' AND OLD.SN = 11"):
                dnos = self.insert_orders(1, 3, "M")
                self.wait_for(lambda: self.statement_running("Update MedicineBAG2 Set ST='2'%SN=11%"),
                              "the slow marking", 30)
                # Staff look about meanwhile: the pages answer, the list is there.
                program.show_page(0)
                program.show_page(2)
                self.waiting_list()
                self.wait_for(lambda: self.hospital.pending() == 0, "every order", SLOW_SECONDS + 30)
        self.assert_answered(probe, "a marking of %.0f s" % SLOW_SECONDS)
        self.assert_one_file_each(dnos)
        self.assertEqual(program.text("Label5"), RUNNING)
        self.assertTrue(program.no_message_box())

        # A marking that would take five minutes: the close cancels it, nothing of it stays done,
        # and the program is gone at once.
        with self.hospital.slow_markings(300, "OLD.KIND = 'H' AND OLD.SN = 41"):
            dnos += self.insert_orders(4, 1, "M")
            self.wait_for(lambda: self.statement_running("Update MedicineBAG2 Set ST='2'%SN=41%"),
                          "the five-minute marking", 30)
            closed_at = time.time()
            program.close()
            program.wait_exit(30)
            print("closed during the marking: the program ended %.1f s later" % (time.time() - closed_at))
            self.assertFalse(self.statement_running("Update MedicineBAG2 Set ST='2'%SN=41%"))
        self.assertEqual(self.hospital.st(41), b"1")
        self.assertEqual(self.files("M00004"), [])
        self.assertIn(big5("結束: 等待進行中的工作結束"), program.log_text())
        # Started again by staff: the order gets its one bag.
        program.start(env=self.hospital.env())
        program.show_page(2)
        program.click("SpeedButton3")
        self.wait_for(lambda: program.text("Label5") == RUNNING, "Running")
        self.wait_for(lambda: self.hospital.pending() == 0, "the order whose marking was cancelled", 30)
        self.assert_one_file_each(dnos)

    def test_a_header_query_that_does_not_answer_for_a_while(self):
        slow = SLOW_SECONDS + 5
        with self.hospital.slow_header_reads():
            program = self.start_running()
            self.wait_tick()
            with Unanswered(self.work) as probe:
                self.hospital.slow_reads_until(slow)
                dnos = self.insert_orders(1, 3, "R")
                began = time.time()
                self.wait_for(lambda: self.statement_running("Select * from MedicineBAG2 where ST='1'%"),
                              "the slow header query", 30)
                program.show_page(0)
                program.show_page(2)
                self.wait_for(lambda: self.hospital.pending() == 0, "every order", slow + 40)
            self.assert_answered(probe, "a header query of %.0f s" % slow)
            self.assertGreater(time.time() - began, slow - 5, "the header query was not slow")
            self.assert_one_file_each(dnos)
            self.assertEqual(program.text("Label5"), RUNNING)
            self.assertTrue(program.no_message_box())

    def test_a_virus_scanner_holding_each_new_file(self):
        program = self.start_running()
        stop = os.path.join(self.work, "stop-scanner")
        scanner = subprocess.Popen(["wine", DRIVER, "holdall", windows_path(self.export) + "\\*", "1000", "3000",
                                    windows_path(stop)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: scanner.poll() is not None or scanner.kill())
        self.assertEqual(scanner.stdout.readline().strip(), b"watching")
        with Unanswered(self.work) as probe:
            dnos = self.insert_orders(1, 30, "V")
            self.wait_for(lambda: self.hospital.pending() == 0, "every order", 120)
        open(stop, "w").close()
        held = scanner.communicate(timeout=60)[0].strip()
        self.assert_answered(probe, "30 orders, each new file held 1 to 3 s (%s)" % held.decode())
        self.assert_one_file_each(dnos)
        self.assertTrue(program.no_message_box())

    def power_cut(self, program):
        """The console loses power: the program ends with no close, as by a kill."""
        program.proc.kill()
        program.proc.wait()

    def test_a_power_cut_then_a_start_with_nobody_there(self):
        program = self.start_running()
        dnos = self.insert_orders(1, 2, "P")
        self.wait_for(lambda: self.hospital.pending() == 0, "the first orders", 30)
        self.power_cut(program)
        dnos += self.insert_orders(3, 2, "P")
        # Windows starts again and runs the Startup folder's shortcut; nobody touches anything.
        program.start(env=self.hospital.env())
        self.wait_for(lambda: program.text("Label5") == RUNNING, "Running by itself", 30)
        self.wait_for(lambda: self.hospital.pending() == 0, "the orders of the night", 30)
        self.assert_one_file_each(dnos)
        self.assertTrue(program.no_message_box())
        log = program.log_text()
        for line in ("程式上次結束時在執行狀態 (停電、當機、重新開機或登出), 自動恢復執行", "已連線 (自動恢復執行): ",
                     "狀態 執行 機台=1 輸出位置=%s (自動恢復執行)" % windows_path(self.export)):
            self.assertIn(big5(line), log)

        # Closed by staff, it starts as staff left it: nothing runs.
        program.close()
        program.wait_exit(30)
        dnos += self.insert_orders(5, 1, "P")
        program.start(env=self.hospital.env())
        time.sleep(2 * test_bridge.TICK)
        self.assertNotEqual(program.text("Label5"), RUNNING)
        self.assertEqual(self.hospital.st(51), b"1")
        self.assertEqual(self.files("P00005"), [])

    def test_a_start_with_the_export_folder_away_for_a_while(self):
        program = self.start_running()
        self.power_cut(program)
        dnos = self.insert_orders(1, 2, "F")
        away = self.export + ".away"
        os.rename(self.export, away)  # the share not connected yet after the reboot
        program.start(env=self.hospital.env())
        box = program.message_box(20000)
        self.assertTrue(box["text"].startswith(big5("指定輸出位置(交換資料檔案夾)不存在!!!!\r\n")), box["text"])
        self.assertEqual(program.text("Label5"), big5("執行 等待輸出位置"))
        with Unanswered(self.work) as probe:
            time.sleep(20)
            self.assertEqual(self.hospital.pending(), 4)
            os.rename(away, self.export)
            self.wait_for(lambda: program.text("Label5") == RUNNING, "Running once the folder is there", 30)
            self.wait_for(lambda: self.hospital.pending() == 0, "the orders", 30)
        self.assert_answered(probe, "a start with the export folder away for 20 s")
        self.assert_one_file_each(dnos)
        self.assertTrue(program.no_message_box())  # the folder's box closed itself
        log = program.log_text()
        for line in ("輸出位置不存在, 找到後才啟用 (每5秒找一次): %s (自動恢復執行)" % windows_path(self.export),
                     "輸出位置已出現: " + windows_path(self.export), "訊息視窗自動關閉: 輸出位置已出現"):
            self.assertIn(big5(line), log)


if __name__ == "__main__":
    unittest.main()
