"""The daily log beside the program: what became of every order, every state change and box,
kept 90 days, and never a reason to hold the bridge up."""
import datetime
import os
import re
import subprocess
import time

import test_bridge
from hospital import SqliteHospital, jvm_orders
from korva import big5, windows_path


class LogTest(test_bridge.BridgeTestCase):
    Hospital = SqliteHospital

    def log_text(self, program):
        name = "KORVAvsJVM-%s.log" % time.strftime("%Y%m%d")
        with open(os.path.join(program.folder, "log", name), "rb") as f:
            return f.read()

    def test_every_order_its_outcome_and_old_days_removed(self):
        program = self.install("KORVAvsJVM.exe")
        os.mkdir(program.file("log"))
        today = datetime.date.today()
        old = program.file("log/KORVAvsJVM-%s.log" % (today - datetime.timedelta(days=90)).strftime("%Y%m%d"))
        kept = program.file("log/KORVAvsJVM-%s.log" % (today - datetime.timedelta(days=89)).strftime("%Y%m%d"))
        for path in (old, kept):
            with open(path, "wb") as f:
                f.write(b"an earlier day\r\n")
        self.insert_order(10, "N", "G1", test_bridge.JVM_HEADER, test_bridge.DETAILS)
        self.hospital.insert(None, "H", "N", "N1", "no serial")
        self.hospital.insert(30, "H", "N", "a/b", "unnameable")
        self.insert_order(40, "N", "R1", test_bridge.JVM_HEADER, ["d"])
        self.hospital.refuse_updates_of(40)
        self.program = program
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\n"
                               % windows_path(self.export))
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        box = program.message_box(15000)
        self.assertEqual(self.hospital.st(10), b"2")
        log = self.log_text(program)
        written = [f for f in os.listdir(self.export) if f.startswith("G1_")]
        # The refused order's file is staged, not placed: the machine gets it with its row.
        staged = [f for f in os.listdir(self.export) if f.startswith(".KORVA-40-")]
        self.assertEqual((len(written), len(staged)), (1, 1))
        self.assertFalse([f for f in os.listdir(self.export) if f.startswith("R1_")])
        export = big5(windows_path(self.export))
        for line in (b"SN=10 DNO=G1 " + big5("機台=1 已輸出並標記 檔案=") + export + b"\\" + written[0].encode(),
                     b"SN= DNO=N1 " + big5("機台=1 略過: ") + b"SN is not a number",
                     b"SN=30 DNO=a/b " + big5("機台=1 略過: ") + b"DNO cannot name a file",
                     b"SN=40 DNO=R1 " + big5("機台=1 資料庫拒絕,待下次 檔案=") + export + b"\\R1_",
                     big5("錯誤視窗開啟: ") + box["text"],
                     big5("狀態 執行 機台=1"),
                     big5("程式啟動 Ornel資訊 (Build 2022.01.21)")):
            self.assertIn(line, log)
        # Each line starts with the time to the millisecond.
        for line in log.split(b"\r\n")[:-1]:
            self.assertRegex(line, rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ")
        self.assertFalse(os.path.exists(old))
        self.assertTrue(os.path.exists(kept))
        program.answer()
        self.wait_for(lambda: big5("錯誤視窗已確認") in self.log_text(program), "the answer in the log")

    def test_a_log_that_cannot_be_written_holds_nothing_up(self):
        program = self.install("KORVAvsJVM.exe")
        with open(program.file("log"), "wb") as f:  # a file where the folder should be
            f.write(b"not a folder")
        self.insert_order(10, "N", "G1", test_bridge.JVM_HEADER, test_bridge.DETAILS)
        self.program = program
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\n"
                               % windows_path(self.export))
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        self.wait_for(lambda: self.hospital.st(10) == b"2", "the order")
        self.wait_for(lambda: program.text("Label7").startswith(big5("日誌無法寫入!")), "the red line")
        self.assertEqual(len(os.listdir(self.export)), 1)
        self.assertTrue(program.no_message_box())
        # The folder can be made again: the lines kept meanwhile are written, the line is green.
        os.remove(program.file("log"))
        self.insert_order(20, "N", "G2", test_bridge.JVM_HEADER, test_bridge.DETAILS)
        self.wait_for(lambda: self.hospital.st(20) == b"2", "the next order")
        self.wait_tick()
        self.wait_for(lambda: not program.text("Label7").startswith(big5("日誌無法寫入!")), "the line green again")
        log = self.log_text(program)
        self.assertIn(b"SN=10 DNO=G1", log)
        self.assertIn(b"SN=20 DNO=G2", log)
        self.assertEqual(len(os.listdir(self.export)), 2)

    def test_a_full_log_disk_writes_each_line_once_and_says_what_was_lost(self):
        """The log's own disk fills while orders go through: the orders are not held up; with
        room again the line the full disk cut is continued and nothing written is written again;
        filled once more until the end, one box at the close says how many lines were lost and
        where."""
        program = self.install("KORVAvsJVM.exe")
        folder = program.file("log")
        os.mkdir(folder)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", folder],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.fail("cannot mount a small tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", folder], stderr=subprocess.DEVNULL)
        filler = os.path.join(folder, "filler")

        def fill():
            """Another program's file takes every byte left."""
            with open(filler, "ab", buffering=0) as f:
                try:
                    while True:
                        f.write(b"x" * 512)
                except OSError:
                    pass

        with open(filler, "wb") as f:
            f.write(b"x" * 12 * 1024)  # a page (4 KB) left for the log: about 25 lines

        def orders(count, first):
            self.hospital.copy([(first + sn, bsn and first + bsn, kind, st, family, machine, dno, data1)
                                for sn, bsn, kind, st, family, machine, dno, data1 in jvm_orders(
                                    count, 1, lambda o: "L%05d" % (first + o), lambda o: "header", lambda o, d: "d")])

        self.program = program
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\n"
                               % windows_path(self.export))
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        orders(40, 1000)
        self.wait_for(lambda: self.hospital.pending() == 0, "the orders, the log's disk full", 30)
        self.wait_for(lambda: program.text("Label7").startswith(big5("日誌無法寫入!")), "the red line")
        self.assertTrue(program.no_message_box())

        os.remove(filler)  # room again: what was held follows what was written
        orders(5, 2000)
        self.wait_for(lambda: self.hospital.pending() == 0, "the orders after")
        self.wait_for(lambda: not program.text("Label7").startswith(big5("日誌無法寫入!")), "the line green again")
        lines = self.log_text(program).split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        for line in lines[:-1]:  # whole lines, none twice
            self.assertRegex(line, rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ")
        self.assertEqual(len(set(lines)), len(lines))
        for order in list(range(1000, 1040)) + list(range(2000, 2005)):
            self.assertEqual(sum(b"DNO=L%05d " % order in line for line in lines), 1, order)

        fill()  # full until the end: the close says what never reached the disk
        orders(40, 3000)  # more lines than the room the day file's last page still has
        self.wait_for(lambda: self.hospital.pending() == 0, "the last orders")
        self.wait_tick()
        program.close()
        box = program.message_box(15000)
        self.assertRegex(box["text"], re.escape(big5("日誌有 ")) + rb"\d+" + re.escape(big5(" 行無法寫入, 已遺失: ")
                         + big5(windows_path(folder)) + b"\r\n"))
        self.assertIn(big5("請清出此磁碟的空間"), box["text"])
        program.answer()
        program.wait_exit()
