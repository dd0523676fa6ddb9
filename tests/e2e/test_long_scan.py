"""A long scan, thousands of pending orders on the PostgreSQL server: the window answers while
it runs, and a close or a log-off asked for meanwhile takes effect between two orders, never
between an order's file and its marking; the rest are written later, each order once."""
import os
import time

import test_bridge
from hospital import PostgresHospital, jvm_orders
from korva import Driver, big5, driver, windows_path

ORDERS = 5000
DETAILS = 2


def pending_rows():
    return jvm_orders(ORDERS, DETAILS, lambda o: "L%05d" % o, lambda o: "H" * 177 + "BAG%05d" % o,
                      lambda o, n: "detail of L%05d" % o)


class LongScanTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital

    def marked_numbers(self, kind):
        out = self.hospital.query("SELECT string_agg(DNO, ',') FROM MedicineBAG2 WHERE ST='2' AND KIND='%s'" % kind)
        return set(out.decode().split(",")) if out else set()

    def written(self):
        """The order numbers of the files in the export folder, one entry per file."""
        return [name.split("_")[0] for name in os.listdir(self.export)]

    def wait_until_handled(self):
        deadline = time.time() + 120
        while self.hospital.pending() > 0 and time.time() < deadline:
            time.sleep(0.5)
        self.assertEqual(self.hospital.pending(), 0)
        written = self.written()
        self.assertEqual(len(written), ORDERS)
        self.assertEqual(len(set(written)), ORDERS)

    def test_the_window_answers_and_a_close_waits_for_the_order_at_hand(self):
        self.hospital.copy(pending_rows())
        program = self.start_running()
        # The first scan looks at the orders, the next packs them once their drugs have settled.
        self.wait_for(lambda: len(os.listdir(self.export)) >= 300, "the scan to be under way", 60)

        # Mid-scan the window answers: a page switch, its texts, the status it shows.
        program.show_page(1)
        self.assertEqual(program.text("Label5"), big5("執行狀態 機台:1"))
        program.show_page(2)
        self.assertGreater(self.hospital.pending(), 0, "the scan ended before the window was tried")

        program.close()
        self.assertEqual(program.wait_exit(30), 0)
        remaining = self.hospital.pending()
        self.assertGreater(remaining, 0, "the scan ended before the close")
        # Every order stands whole: written and marked, header and details, or not touched.
        written = self.written()
        self.assertEqual(len(written), len(set(written)))
        self.assertEqual(set(written), self.marked_numbers("H"))
        self.assertEqual(set(written), self.marked_numbers("D"))
        self.assertEqual(remaining, (ORDERS - len(written)) * (1 + DETAILS))

        # Started again, it writes the rest, and none twice.
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        self.wait_until_handled()

    def test_a_log_off_ends_the_scan_between_two_orders(self):
        stages = os.path.join(self.work, "stages.txt")
        self.hospital.copy(pending_rows())
        self.start_running(env={"KORVA_SCAN_STAGES": windows_path(stages)})
        # The first scan looks at the orders, the next packs them once their drugs have settled.
        self.wait_for(lambda: len(os.listdir(self.export)) >= 300, "the scan to be under way", 60)
        self.assertEqual(driver("logoff"), b"1\n")
        # The session did not really end here: the next tick goes on with the rest.
        self.wait_until_handled()
        with open(stages) as f:
            packed = [int(line.split()[1].split("=")[1]) for line in f]
        packed = [n for n in packed if n]
        self.assertGreater(len(packed), 1, "the log-off did not end the scan")
        self.assertEqual(sum(packed), ORDERS)

    def test_commands_during_a_long_scan_run_between_two_orders(self):
        """The chooser, "測試連線+儲存" with its box, and 停滯 clicked while a long scan runs: each
        stops the scan after the order at hand and runs once it has ended; scans go on while
        the chooser or the box is open; every order gets one file."""
        self.hospital.copy(pending_rows())
        program = self.start_running()
        program.unlock()  # the settings page, its lock lifted: the chooser and the test button
        self.wait_for(lambda: len(self.written()) >= 300, "the scan to be under way")
        program.click("SpeedButton5")
        Driver.run("wait", "TSelect_DIR", "10000")
        before = len(self.written())
        self.wait_for(lambda: len(self.written()) > before + 100, "scans while the chooser is open", 20)
        driver("press", "TSelect_DIR", "27")  # Esc
        Driver.run("hidden", "TSelect_DIR", "5000")

        before = len(self.written())
        self.wait_for(lambda: len(self.written()) > before + 100, "the next scan", 20)
        program.click("SpeedButton1")  # 測試連線+儲存
        self.assertEqual(program.message_box(15000)["text"], big5("連線成功!!!\r\n簽入帳密已記錄!"))
        before = len(self.written())
        self.wait_for(lambda: len(self.written()) > before + 100, "scans while the box is open", 20)
        program.answer()

        before = len(self.written())
        self.wait_for(lambda: len(self.written()) > before + 100 or self.hospital.pending() == 0, "the next scan", 20)
        if self.hospital.pending() > 0:
            program.show_page(2)
            program.click("SpeedButton6")  # 改變狀態: the buttons, at once
            self.wait_for(lambda: program.dump()["SpeedButton3"].visible, "the lower panel")
            program.click("SpeedButton3")  # 停滯
            self.wait_for(lambda: program.text("Label5") == big5("停滯狀態"), "Paused")
            # Stopped between two orders: every order written is marked, and none other.
            written = self.written()
            self.assertEqual(set(written), self.marked_numbers("H"))
            self.assertEqual(set(written), self.marked_numbers("D"))
            program.click("SpeedButton3")  # 啟用 again before the next tick
            self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running")
        self.wait_until_handled()
