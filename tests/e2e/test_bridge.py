"""The bridge at work, through the real window, against SQLite (data source tavoDSN) and the
private PostgreSQL server (server kind): orders become exchange files byte for byte and are
marked handled; Paused lists and marks without files; clear-all; the export folder missing; a
file that cannot be written; names already taken; an UPDATE that fails; an SN that is NULL; the
server going away and coming back."""
import glob
import os
import re
import subprocess
import tempfile
import time
import unittest

from hospital import PostgresHospital, SqliteHospital
from korva import DRIVER, MAIN, Driver, ProgramTestCase, big5, unescape, windows_path

GOLDEN = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "golden")

# The orders whose files are kept as golden files (see the unit tests of the file contents).
JVM_HEADER = "0123456789" * 17 + "ABCDEFG" + "許功蓋藥品包裝機台 床號05"
LINE_HEADER = "A00017許功蓋藥品包裝 王小明"
DETAILS = ["許功蓋 1錠 ", "乙兀 2包\\"]
BAG = "許功蓋藥品"  # the bag's name in both headers

TICK = 5  # seconds between the end of one scan and the next


def golden(name):
    with open(os.path.join(GOLDEN, name), "rb") as f:
        return f.read()


class BridgeTestCase(ProgramTestCase):
    Hospital = None  # set by the database's subclass

    def setUp(self):
        super().setUp()
        if self.Hospital is None:
            self.skipTest("runs in its database's subclass")
        self.hospital, self.work, self.export = self.Hospital.prepare(self)

    # Starting the program as an installer would: the export folder set, and the connection
    # either entered on the first start (the data source) or already saved (the server kind).
    def start_running(self, name="KORVAvsJVM.exe", link_mode=0, env=None, folder=None, stderr=None):
        program = self.install(name, folder)
        self.program = program
        settings = "[KORVAvsJVM]\nexportDIR=%s\n藥品關連模式=%d\n" % (windows_path(self.export), link_mode)
        if isinstance(self.hospital, PostgresHospital):
            settings += "KORVASQL=%s\n" % self.hospital.socket
        program.write_settings(settings)
        program.start(env={**self.hospital.env(), **(env or {})}, stderr=stderr)
        if isinstance(self.hospital, SqliteHospital):
            # No server yet: "啟用" opens the settings without the service code.
            program.show_page(2)
            program.click("SpeedButton3")
            self.wait_for(lambda: program.page() == 1, "the settings page")
            self.assertEqual(program.text("Label5"), big5("請先設定存取KORVA參數"))
            program.set_text("Edit1", "HOSPITAL")
            program.click("RadioButton2")
            program.show_page(2)
        program.click("SpeedButton3")
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running")
        controls = program.dump()
        self.assertEqual(controls["SpeedButton3"].text, big5("停滯"))
        self.assertFalse(controls["Panel4"].shown)
        self.assertFalse(controls["Label4"].shown)
        return program

    def wait_tick(self):
        """Waits for the end of the next scan (the last-check label changes with each one)."""
        before = self.program.text("Label7")
        self.wait_for(lambda: self.program.text("Label7") != before, "a scan")

    def waiting_list(self):
        out = Driver.run("list", MAIN, "ListBox1").stdout
        return [unescape(line) for line in out.split(b"\n") if line]

    def files(self, dno):
        return sorted(glob.glob(os.path.join(self.export, dno + "_*.txt")))

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def open_lower_panel(self):
        self.program.click("SpeedButton6")
        self.wait_for(lambda: self.program.dump()["SpeedButton3"].visible, "the lower panel")

    def insert_order(self, sn, family, dno, header, details, link="DNO", machine="1"):
        # In one transaction: a scan between the header and its details would take the header
        # alone, and leave the details pending for good.
        rows = [dict(sn=sn, kind="H", family=family, dno=dno, data1=header, machine=machine)]
        for i, detail in enumerate(details, 1):
            # Tied to the header by both fields, each test picks which one the program uses.
            rows.append(dict(sn=sn + i, kind="D", family=family, dno=dno if link == "DNO" else "OTHER", data1=detail,
                             bsn=sn, machine=machine))
        self.hospital.insert_together(rows)


class Cases:
    """Run against each database."""

    def test_jvm_running_then_paused(self):
        self.insert_order(1, "N", "A1", JVM_HEADER, DETAILS)
        self.insert_order(4, "N", "A2", JVM_HEADER, [])
        self.insert_order(5, "N", "B1", JVM_HEADER, [], machine="2")  # another machine
        self.insert_order(6, "2", "C1", JVM_HEADER, [])               # another family
        self.hospital.insert(None, "H", "N", "A0", JVM_HEADER)          # an SN that cannot be marked
        self.hospital.insert(0, "H", "N", "NUL .1", JVM_HEADER)         # a number that names no file
        program = self.start_running()

        # A1 is packed by the scan after the one that first found it, its drugs the same; A2, with
        # none, waits 15 s for them.
        self.wait_for(lambda: self.files("A1"), "the first exchange file")
        self.wait_for(lambda: len(self.waiting_list()) == 4, "the waiting list")  # drawn as the scan goes
        unusable = [big5(BAG + "   SN無效,未處理"), big5(BAG + "   DNO無法作檔名,未處理")]
        self.assertEqual(sorted(self.waiting_list()),
                         sorted([big5(BAG + "   2藥(*)"), big5(BAG + "   尚未收到藥品資料,等待中")] + unusable))
        self.assertEqual(self.files("A2"), [])
        self.wait_for(lambda: self.files("A2"), "the file of the order without drugs", 30)
        self.wait_for(lambda: len(self.waiting_list()) == 3, "the waiting list")
        self.assertEqual(sorted(self.waiting_list()), sorted([big5(BAG + "   0藥(*)")] + unusable))
        self.assertRegex(program.text("Label7"), re.compile(big5(r"^上次檢查: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")))
        self.assertTrue(program.dump()["SpeedButton2"].enabled)
        self.assertEqual(self.read(self.files("A1")[0]), golden("jvm_with_details.txt"))
        self.assertEqual(self.read(self.files("A2")[0]), golden("jvm_without_details.txt"))
        self.wait_tick()
        for sn in (1, 2, 3, 4):
            self.assertEqual(self.hospital.st(sn), b"2", sn)
        for sn in (5, 6, None, 0):
            self.assertEqual(self.hospital.st(sn), b"1", sn)
        self.assertEqual(sorted(self.waiting_list()), sorted(unusable))  # never blocks the others
        self.assertEqual(len(os.listdir(self.export)), 2)

        # Paused: listed without "(*)", marked handled, no file.
        self.open_lower_panel()
        program.click("SpeedButton3")
        self.wait_for(lambda: program.text("Label5") == big5("停滯狀態"), "Paused")
        controls = program.dump()
        self.assertEqual(controls["SpeedButton3"].text, big5("啟用"))
        self.assertTrue(controls["Label4"].visible)
        self.insert_order(7, "N", "A3", JVM_HEADER, DETAILS[:1])
        self.wait_for(lambda: self.hospital.st(7) == b"2", "the paused scan to mark the order")
        self.assertIn(big5(BAG + "   1藥"), self.waiting_list())
        self.assertEqual(self.hospital.st(8), b"2")
        self.assertEqual(self.files("A3"), [])

    def test_line_family_and_clear_all(self):
        family, name, link = self.LINE_FAMILY
        self.insert_order(10, family, "T1", LINE_HEADER, DETAILS, link=link)
        self.insert_order(13, family, "T2", LINE_HEADER, [], link=link)
        program = self.start_running(name, link_mode=0 if link == "DNO" else 1)
        self.open_lower_panel()

        self.wait_for(lambda: self.files("T1"), "the exchange file")
        # Right after that scan, before the next: a new order, and everything cleared at once.
        self.insert_order(20, family, "T3", LINE_HEADER, DETAILS, link=link)
        self.assertTrue(program.dump()["SpeedButton2"].enabled)
        program.click("SpeedButton2")
        self.wait_for(lambda: self.hospital.st(20) == b"2", "the clear-all")
        self.wait_for(lambda: not program.dump()["SpeedButton2"].enabled, "the clear-all's scan")
        self.assertEqual(self.waiting_list(), [])

        self.assertEqual(self.read(self.files("T1")[0]), golden("line_file.txt"))
        self.assertEqual(self.files("T2"), [])  # no details, no file
        self.assertEqual(self.files("T3"), [])  # cleared, never written
        for sn in (10, 11, 12, 13, 20, 21, 22):
            self.assertEqual(self.hospital.st(sn), b"2", sn)

    def test_an_update_that_fails_is_retried_without_a_second_file(self):
        self.insert_order(1, "N", "A1", JVM_HEADER, DETAILS)
        self.hospital.refuse_updates_of(1)
        program = self.start_running()
        box = program.message_box(3 * TICK * 1000)
        self.assertEqual(box["icon"], b"stop")
        self.assertIn(b"update refused", box["text"])
        # Written once, staged and hidden: the machine sees a file only inside the taking of its
        # row, which the database refuses.
        staged = glob.glob(os.path.join(self.export, ".KORVA-1-*.part"))
        self.assertEqual(len(staged), 1)
        self.assertEqual(self.files("A1"), [])
        # Ticks go on behind the box; they neither write again nor open a box of their own.
        self.wait_tick()
        self.wait_tick()
        self.assertEqual(Driver.run("boxes").stdout.strip(), b"1")
        self.assertEqual(glob.glob(os.path.join(self.export, ".KORVA-1-*.part")), staged)
        self.assertEqual(self.files("A1"), [])
        self.assertEqual(self.hospital.st(1), b"1")

        self.hospital.allow_updates()
        program.answer()
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the marking")
        self.assertEqual(self.hospital.st(2), b"2")
        self.assertEqual(len(self.files("A1")), 1)
        self.assertTrue(program.no_message_box())


class SqliteBridgeTest(Cases, BridgeTestCase):
    Hospital = SqliteHospital
    LINE_FAMILY = ("3", "KORVAvsVITAL.exe", "DNO")

    def test_a_missing_export_folder_is_waited_for(self):
        """A share not yet connected when 啟用 is pressed: one box, the caption says why nothing
        runs, and the start goes on by itself once the folder is there."""
        program = self.install("KORVAvsJVM.exe")
        missing = os.path.join(self.work, "not-there")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\nexportDIR=%s\n"
                               % windows_path(missing))
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        box = program.message_box()
        self.assertEqual(box["text"], big5("指定輸出位置(交換資料檔案夾)不存在!!!!\r\n") + big5(windows_path(missing)) +
                         big5("\r\n\r\n本程式每5秒找一次, 資料夾出現(例如網路磁碟連上)後自動啟用; 按「停滯」則不再等待"))
        self.assertEqual(box["icon"], b"none")
        controls = program.dump()
        self.assertEqual(controls["Label5"].text, big5("執行 等待輸出位置"))
        self.assertEqual(controls["SpeedButton3"].text, big5("停滯"))
        self.insert_order(1, "N", "A1", JVM_HEADER, DETAILS)
        os.mkdir(missing)
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running once the folder is there",
                      3 * TICK)
        self.assertEqual(Driver.run("boxes").stdout.strip(), b"0")
        self.export = missing
        self.wait_for(lambda: self.files("A1"), "the order's file", 4 * TICK)
        log = program.log_text()
        self.assertIn(big5("輸出位置已出現: " + windows_path(missing)), log)
        self.assertIn(big5("訊息視窗自動關閉: 輸出位置已出現"), log)

    def test_a_file_that_cannot_be_written_is_shown_once_and_retried(self):
        program = self.start_running()
        self.wait_tick()
        os.rename(self.export, self.export + ".away")  # the share went away
        self.insert_order(1, "N", "A1", JVM_HEADER, DETAILS)
        box = program.message_box(3 * TICK * 1000)
        # The folder and the order named, what was wrong (code 3: the path is not found), and
        # what to do.
        self.assertEqual(box["text"], big5("交換檔無法寫入 %s (訂單 DNO=A1 SN=1): Invalid filename\r\n"
                                           "資料夾不存在或網路磁碟未連上: 請檢查資料夾及網路分享, 之後本程式自動補做."
                                           % windows_path(self.export)))
        self.assertEqual(box["icon"], b"stop")
        self.wait_tick()
        self.assertEqual(Driver.run("boxes").stdout.strip(), b"1")
        self.assertEqual(self.hospital.st(1), b"1")
        self.assertEqual(program.text("Label5"), big5("執行 無法輸出檔案"))  # not Running while nothing goes out

        os.rename(self.export + ".away", self.export)
        # The next scan writes it, and the box, no longer true, closes itself.
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the order", 3 * TICK)
        self.wait_for(lambda: Driver.run("boxes").stdout.strip() == b"0", "the box to close itself")
        self.assertIn(big5("錯誤視窗自動關閉: 交換檔又能寫入"), program.log_text())
        self.assertEqual([self.read(f) for f in self.files("A1")], [golden("jvm_with_details.txt")])
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running again")

    def test_a_full_disk_leaves_no_half_file_and_the_order_pending(self):
        # A 16 KB disk for an order of about 24 KB: the write runs short, as on a full disk.
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", small],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("cannot mount a small tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", small], stderr=subprocess.DEVNULL)
        self.export = os.path.join(small, "exchange")
        os.mkdir(self.export)
        details = [("%d" % i) * 4000 for i in range(6)]
        self.insert_order(1, "N", "A1", JVM_HEADER, details)
        program = self.start_running()

        box = program.message_box(3 * TICK * 1000)
        self.assertEqual(box["text"], big5("交換檔無法寫入 %s (訂單 DNO=A1 SN=1): I/O error 112\r\n"
                                           "磁碟已滿: 請清出此磁碟的空間 (刪除不要的檔案), 之後本程式自動補做."
                                           % windows_path(self.export)))
        self.assertEqual(os.listdir(self.export), [])  # the part written is gone again
        self.assertEqual(self.hospital.st(1), b"1")

        # Room again: the order is written whole, once.
        subprocess.run(["umount", small], check=True)
        os.mkdir(self.export)
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the order", 3 * TICK)
        self.wait_for(lambda: Driver.run("boxes").stdout.strip() == b"0", "the box to close itself")
        files = self.files("A1")
        self.assertEqual(len(files), 1)
        self.assertTrue(self.read(files[0]).endswith(details[-1].encode() + b"|JVMEND|"))

    def test_a_name_held_for_a_while_holds_neither_the_window_nor_the_orders_behind(self):
        program = self.start_running()
        self.wait_tick()
        # The next scan is due in five seconds: every name the order could get in the next
        # fifteen seconds is taken by an earlier file the machine has not taken away yet, one
        # of them held open as the machine reads it.
        now = time.time()
        taken = [os.path.join(self.export, "B1_%s.txt" % time.strftime("%H%M%S", time.localtime(now + i)))
                 for i in range(15)]
        for path in taken:
            with open(path, "wb") as f:
                f.write(b"earlier order")
        with tempfile.TemporaryFile() as out:
            holder = subprocess.Popen(["wine", DRIVER, "hold", "8000", windows_path(taken[5])],
                                      stdout=out, stderr=subprocess.DEVNULL)
            self.addCleanup(holder.wait)
            self.wait_for(lambda: out.seek(0) == 0 and out.read().startswith(b"held"), "the file held")
            self.insert_order(1, "N", "B1", JVM_HEADER, DETAILS)
            self.insert_order(10, "N", "C1", JVM_HEADER, DETAILS)
            self.wait_for(lambda: self.hospital.st(10) == b"2", "the order behind it", seconds=3 * TICK)
        self.assertEqual(self.hospital.st(1), b"1")
        self.assertIn(big5(BAG + "   檔名已存在,稍後再處理"), self.waiting_list())
        # The window answers all the while: nothing waits inside a scan for a name to free.
        for _ in range(3):
            started = time.time()
            program.show_page(0)
            program.show_page(2)
            self.assertLess(time.time() - started, 3, "the window did not answer")
            time.sleep(1)
        self.assertEqual(self.hospital.st(1), b"1")
        # The machine takes the earlier files away: the order follows, once.
        time.sleep(max(0, now + 10 - time.time()))
        for path in taken:
            self.assertEqual(self.read(path), b"earlier order")
            os.remove(path)
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the held order", seconds=3 * TICK)
        self.assertEqual([self.read(f) for f in self.files("B1")], [golden("jvm_with_details.txt")])
        self.assertEqual([n for n in os.listdir(self.export) if not n.endswith(".txt")], [])  # nothing staged left


class PostgresBridgeTest(Cases, BridgeTestCase):
    Hospital = PostgresHospital
    LINE_FAMILY = ("2", "KORVAvsTOSHO.exe", "BSN")

    def test_server_stopped_while_running_and_back(self):
        self.insert_order(1, "N", "A1", JVM_HEADER, DETAILS[:1])
        program = self.start_running()
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the first order")

        self.hospital.stop_server()
        try:
            box = program.message_box(3 * TICK * 1000)  # the outage's one box
            self.assertEqual(box["icon"], b"stop")
            self.assertIn(big5("本程式會自己重新連線"), box["text"])
            self.assertTrue(program.text("Label5").startswith(big5("執行 重連於")))
            # The list says why the last try failed, in the engine's words.
            self.wait_for(lambda: [line for line in self.waiting_list() if b"connection to server" in line],
                          "the reason listed", 2 * TICK)
            self.assertEqual(len(self.waiting_list()), 1)
        finally:
            self.hospital.start_server()
        self.insert_order(10, "N", "A2", JVM_HEADER, DETAILS[:1])

        # Back, and Running again by itself: nobody answers the box or presses a button. The
        # order is packed a scan after the next try, once its drug has settled.
        self.wait_for(lambda: self.hospital.st(10) == b"2", "the order written", 6 * TICK)
        self.assertEqual(program.text("Label5"), big5("執行狀態 機台:1"))
        self.assertEqual(len(self.files("A1")), 1)
        self.assertEqual(len(self.files("A2")), 1)
        # What the box said is over: it closed itself, and the log says why.
        self.assertEqual(Driver.run("boxes").stdout.strip(), b"0")
        self.assertIn(big5("錯誤視窗自動關閉: 已重新連線"), program.log_text())


if __name__ == "__main__":
    unittest.main()
