"""The daily log beside the program: what became of every order, every state change and box,
kept 90 days, and never a reason to hold the bridge up."""
import datetime
import os
import re
import subprocess
import time

import test_bridge
import test_faults
import test_locks
from hospital import PostgresHospital, SqliteHospital, jvm_orders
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
        for line in (b"SN=10 DNO=G1 " + big5("機台=1 已輸出並標記 %d藥 檔案=" % len(test_bridge.DETAILS)) + export +
                     b"\\" + written[0].encode(),
                     b"SN= DNO=N1 " + big5("機台=1 略過: ") + b"SN is not a number",
                     b"SN=30 DNO=a/b " + big5("機台=1 略過: ") + b"DNO cannot name a file",
                     b"SN=40 DNO=R1 " + big5("機台=1 資料庫拒絕,待下次 檔案=") + export + b"\\R1_",
                     big5("錯誤視窗開啟: ") + box["text"],
                     big5("狀態 執行 機台=1")):
            self.assertIn(line, log)
        # The start names the build that runs and what it will do.
        self.assertRegex(log, re.escape(big5("程式啟動 版本 ")) +
                         rb"\d+\.\d+\.\d+ \((commit [0-9a-f]{10} \d{4}-\d\d-\d\d( \+)?|built \d{4}-\d\d-\d\d)\) " +
                         re.escape(big5("程式=")) + rb".*KORVAvsJVM\.exe " + re.escape(big5("機型=")) + rb".* " +
                         re.escape(big5("連結=批價序號(DNO) 機台=1 交換資料夾=") + export + b" "))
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
        self.small_disk(folder, "16k")
        filler = os.path.join(folder, "filler")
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

        self.fill_disk(filler)  # full until the end: the close says what never reached the disk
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


class NightTest(test_bridge.BridgeTestCase):
    """A bad night as the log tells it the morning after (PostgreSQL): an order refused by the
    database, a row another program holds locked, an order withdrawn while it waited, the server
    down for a while, the export folder's disk full, a power cut in the middle of a batch. Each
    order's fate is in a line or two with how long it waited, and the box of each file names it and
    the order. The log is printed: it is the sample night of docs/reading-the-log.md."""
    Hospital = PostgresHospital
    row_held = test_locks.PostgresLockTest.row_held
    restart = test_faults.FaultTest.restart

    def order_lines(self, program, dno):
        """The lines of one order's fate (not the boxes that name it)."""
        return [line for line in program.log_text().split(b"\r\n")
                if line.split(b" ", 2)[-1].startswith(big5("訂單 SN=")) and b" DNO=%s " % dno.encode() in line]

    def test_a_night_in_the_log(self):
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        self.small_disk(small, "64k")
        self.export = os.path.join(small, "exchange")
        os.mkdir(self.export)
        self.insert_order(1, "N", "N00001", "a good order", ["d"])
        program = self.start_running()
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the first order")

        # Refused by a trigger of the hospital's: its box stays open all night.
        self.insert_order(10, "N", "R00010", "refused", ["d"])
        self.hospital.refuse_updates_of(10)
        self.assertEqual(program.message_box(15000)["icon"], b"stop")
        # Refused at first too, then its row held locked by another program for three scans.
        self.hospital.run("INSERT INTO Refuse VALUES (20)")
        self.insert_order(20, "N", "L00020", "locked", ["d"])
        # Looked at first, refused by the next scan.
        self.wait_for(lambda: big5("資料庫拒絕") in b"".join(self.order_lines(program, "L00020")), "the refusal", 30)
        with self.row_held(20):
            self.hospital.run("DELETE FROM Refuse WHERE sn=20")
            for _ in range(3):
                self.wait_tick()
        self.wait_for(lambda: self.hospital.st(20) == b"2", "the locked order")
        # Refused too, then withdrawn by the hospital while it waited.
        self.hospital.run("INSERT INTO Refuse VALUES (30)")
        self.insert_order(30, "N", "W00030", "withdrawn", ["d"])
        self.wait_for(lambda: big5("資料庫拒絕") in b"".join(self.order_lines(program, "W00030")), "the refusal", 30)
        self.wait_tick()
        self.hospital.run("BEGIN; DELETE FROM Refuse WHERE sn=30; UPDATE MedicineBAG2 SET ST='9' WHERE SN IN (30, 31); "
                          "COMMIT")
        self.wait_for(lambda: big5("已不在待處理") in b"".join(self.order_lines(program, "W00030")), "the withdrawal")
        # The refusal mended in the morning, its box answered.
        self.hospital.allow_updates()
        self.wait_for(lambda: self.hospital.st(10) == b"2", "the refused order")
        program.answer()
        # The server down for 15 s: one box says the program reconnects by itself.
        subprocess.run([self.hospital.servers, "crash"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        try:
            self.wait_for(lambda: program.text("Label5").startswith(big5("執行 重連於")), "reconnecting", 20)
            time.sleep(15)
        finally:
            self.hospital.start_server()
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running again", 75)
        # Its box said what is over: it closed itself.
        self.wait_for(lambda: big5("錯誤視窗自動關閉: 已重新連線") in program.log_text(), "the box closed")
        self.assertTrue(program.no_message_box())
        # The export folder's disk full.
        self.fill_disk(os.path.join(small, "filler"))
        self.insert_order(40, "N", "F00040", "disk full", ["%d" % i * 2000 for i in range(6)])
        box = program.message_box(15000)
        self.assertEqual(box["text"], big5("交換檔無法寫入 %s (訂單 DNO=F00040 SN=40): I/O error 112\r\n"
                                           "磁碟已滿: 請清出此磁碟的空間 (刪除不要的檔案), 之後本程式自動補做."
                                           % windows_path(self.export)))
        self.wait_for(lambda: program.text("Label5") == big5("執行 無法輸出檔案"), "the caption")
        os.remove(os.path.join(small, "filler"))
        self.wait_for(lambda: self.hospital.st(40) == b"2", "the order once there is room")
        self.wait_for(lambda: big5("錯誤視窗自動關閉: 交換檔又能寫入") in program.log_text(), "the box closed")
        # A power cut in the middle of a batch, just after a file reached the machine: started
        # again, the program runs by itself, and each line the cut took is filled in from the record.
        for name in os.listdir(self.export):  # taken by the machine: the small disk has room
            os.remove(os.path.join(self.export, name))
        batch = ["K%05d" % o for o in range(12)]
        self.hospital.insert_together([dict(sn=100 + 2 * o + d, kind="HD"[d], family="N", dno=dno, data1="k",
                                            bsn=100 + 2 * o if d else None)
                                       for o, dno in enumerate(batch) for d in (0, 1)])
        deadline = time.time() + 30
        while sum(name.startswith("K") for name in os.listdir(self.export)) < 4:
            self.assertLess(time.time(), deadline, "the batch's files")
            time.sleep(0.002)
        program.proc.kill()
        program.proc.wait()
        self.restart(program)
        self.wait_for(lambda: self.hospital.pending() == 0, "the batch")
        program.close()
        program.wait_exit()

        log = program.log_text()
        print("\n" + log.decode("cp950", "replace"))
        # Each order's fate in a line or two, the later saying how long it waited.
        waited = re.escape(big5("(之前")) + b".+" + rb" \d+ " + re.escape(big5("次掃描, "))
        for dno, fates in (("R00010", ["資料庫拒絕,待下次", "已輸出並標記"]),
                           ("L00020", ["資料庫拒絕,待下次", "資料被其他程式鎖定,待下次", "已輸出並標記"]),
                           ("W00030", ["資料庫拒絕,待下次", "已不在待處理(撤回或已由他處處理),未交給包藥機,暫存檔已刪除"]),
                           ("F00040", ["失敗,掃描中止", "已輸出並標記"])):
            lines = self.order_lines(program, dno)
            self.assertEqual(len(lines), len(fates), lines)
            for line, fate in zip(lines, fates):
                self.assertIn(big5(fate), line)
            for line in lines[1:]:
                self.assertRegex(line, waited)
        self.assertIn(big5("訊息=I/O error 112"), self.order_lines(program, "F00040")[0])
        for line in ("連線中斷: ", "自動重新連線開始", "重新連線失敗 (第1次): ", "已重新連線: 中斷 ", "程式結束"):
            self.assertIn(big5(line), log)
        # Every order of the batch cut by the power has the line of its bag, once.
        packed = (big5("已輸出並標記"), big5("已不在待處理,檔案先前已交給包藥機"))
        for dno in batch:
            self.assertEqual(sum(any(p in line for p in packed) for line in self.order_lines(program, dno)), 1, dno)
