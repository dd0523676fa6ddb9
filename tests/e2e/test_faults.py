"""Faults against the real program on the PostgreSQL server: the process killed at random
moments of a long scan and started again, the server crashing in the middle of one, the
connection cut between an order's file and its marking, and an order whose marking the database
refuses across restarts. Whatever happens, every order ends with exactly one complete exchange file and
its rows marked, and nothing else is left in the export folder.

KORVA_KILLS sets how many times the long scan is killed (3 by default; the reliability run
uses 20). KORVA_UNATTENDED_MINUTES sets how long the bridge is left alone with a fault that
repeats (1 by default; the reliability run uses 60), KORVA_FOLDER_AWAY_SECONDS how long the
export folder is gone (20 by default; the reliability run uses 180)."""
import os
import random
import re
import subprocess
import time

import test_bridge
from hospital import PostgresHospital, SqliteHospital, jvm_orders
from korva import big5, driver, windows_path

ORDERS = 2000
DETAILS = 2
KILLS = int(os.environ.get("KORVA_KILLS", "3"))
UNATTENDED_MINUTES = float(os.environ.get("KORVA_UNATTENDED_MINUTES", "1"))
FOLDER_AWAY_SECONDS = float(os.environ.get("KORVA_FOLDER_AWAY_SECONDS", "20"))


def header_text(order):
    return "H" * 177 + "BAG%05d" % order


def detail_text(order, detail):
    return "detail %d of order %d;" % (detail, order)


def pending_rows():
    return jvm_orders(ORDERS, DETAILS, lambda o: "K%05d" % o, header_text, detail_text)


def expected_file(order):
    details = "".join(detail_text(order, d) for d in range(DETAILS))
    return ("|JVPHEAD|" + header_text(order) + "|JVPEND||JVMHEAD|" + details + "|JVMEND|").encode()


class FaultTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital

    def restart(self, program, killed=True):
        """Started again after a kill while Running: it runs again by itself, nobody pressing
        anything, and says so. After staff closed it, they press 啟用."""
        program.start(env=self.hospital.env())
        if not killed:
            program.click("SpeedButton3")
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running again", 30)
        if killed:
            self.assertIn(big5("自動恢復執行"), program.log_text())

    def assert_each_order_once(self, orders):
        names = sorted(os.listdir(self.export))
        self.assertEqual([n.split("_")[0] for n in names], ["K%05d" % o for o in range(orders)],
                         "not one file per order, or something else in the folder")
        for order, name in enumerate(names):
            with open(os.path.join(self.export, name), "rb") as f:
                self.assertEqual(f.read(), expected_file(order), name)
        self.assertEqual(self.hospital.pending(), 0)

    def test_killed_at_random_moments_of_a_long_scan(self):
        self.hospital.copy(pending_rows())
        program = self.start_running()
        rng = random.Random(int(os.environ.get("KORVA_SEED", time.time())))
        self.kill_at_random_moments(program, lambda: len(os.listdir(self.export)), ORDERS, KILLS, rng)
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 120)
        self.assert_each_order_once(ORDERS)
        self.assertEqual(self.in_flight(program), set())

    def kill_at_random_moments(self, program, made, orders, kills, rng):
        """Kills the program `kills` times while a long scan runs, each time somewhere in what is
        left of it (`made()` counts the files made so far), with room left for the kills still
        to come, and starts it again."""
        for kill in range(kills):
            done = made()
            share = (orders - done) // (kills - kill + 1)
            self.assertGreater(share, 1, "no room left for kill %d" % (kill + 1))
            target = done + rng.randint(1, 2 * share - 1)
            # A start looks at the orders first and packs them a scan later.
            deadline = time.time() + 120
            while made() < target:  # watched closely: the kill lands near it
                self.assertLess(time.time(), deadline, "the scan did not reach order %d" % target)
                time.sleep(0.002)
            time.sleep(rng.random() * 0.002)
            program.proc.kill()
            program.proc.wait()
            self.restart(program)

    def in_flight(self, program):
        """The orders the record beside the program says are between their file and marking."""
        with open(program.file("KORVAvsJVM.pending"), "rb") as f:
            lines = [line.split(b"\t") for line in f.read().split(b"\r\n") if line]
        orders = set()
        for tag, sn, *_ in lines:
            if tag == b"B":
                orders.add(sn)
            elif tag == b"M":
                orders.discard(sn)
        return orders

    def carry_on_after_a_fault(self, program, seconds=120):
        """What staff do after a database fault until every order is through: each box
        answered, the start button pressed when the bridge says it is disconnected."""
        deadline = time.time() + seconds
        while self.hospital.pending() > 0:
            self.assertLess(time.time(), deadline, "orders still pending")
            if not program.no_message_box(300):
                program.answer()
            elif program.text("Label5") == big5("斷線狀態"):
                program.click("SpeedButton6")  # the lower panel
                program.click("SpeedButton3")
            time.sleep(0.5)

    def test_the_server_crashing_in_the_middle_of_a_long_scan(self):
        self.hospital.copy(pending_rows())
        program = self.start_running()
        target = random.Random(int(os.environ.get("KORVA_SEED", time.time()))).randint(100, ORDERS - 100)
        self.wait_for(lambda: len(os.listdir(self.export)) >= target, "the scan to reach order %d" % target, 60)
        subprocess.run([self.hospital.servers, "crash"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        time.sleep(2)
        self.hospital.start_server()
        self.carry_on_after_a_fault(program)
        self.assert_each_order_once(ORDERS)

    def test_the_connection_cut_between_a_file_and_its_marking(self):
        self.insert_order(1, "N", "A1", "first order", ["d"])
        # The marking of order 1 waits for an advisory lock the test holds: the test picks the
        # moment the connection is cut, with the file on disk and the marking under way.
        with self.hospital.updates_held("OLD.SN = 1", 42):
            program = self.start_running()
            self.wait_for(lambda: self.hospital.query(self.hospital.MARKINGS_WAITING) == b"1", "the marking to wait",
                          20)
            self.assertEqual(len(os.listdir(self.export)), 1)
            self.hospital.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE wait_event = 'advisory'")
            # Staff restart the program when something looks wrong; it must remember the file.
            program.proc.kill()
            program.proc.wait()
        self.restart(program)
        self.carry_on_after_a_fault(program, 60)
        self.assertEqual(self.hospital.st(2), b"2")
        self.assertEqual(len(os.listdir(self.export)), 1)

    def test_the_export_folder_gone_for_a_while_with_orders_arriving(self):
        self.insert_order(1, "N", "F00000", "before", ["d"])
        program = self.start_running()
        self.wait_for(lambda: os.listdir(self.export), "the first file")
        away = self.export + ".away"
        os.rename(self.export, away)  # a share gone, a disk unplugged
        sn, order = 100, 0
        end = time.time() + FOLDER_AWAY_SECONDS
        while time.time() < end:
            order += 1
            self.insert_order(sn, "N", "F%05d" % order, "order %d" % order, ["d"])
            sn += 2
            time.sleep(2)
        self.assertEqual(driver("boxes").strip(), b"1")
        box = program.message_box()
        self.assertEqual(box["icon"], b"stop")
        # The folder and the order it stopped at, and what to do.
        self.assertRegex(box["text"], re.escape(big5("交換檔無法寫入 %s (訂單 DNO=F" % windows_path(self.export)))
                         + rb"\d{5} SN=\d+\): .*\r\n" + re.escape(big5("資料夾不存在或網路磁碟未連上")))
        os.rename(away, self.export)
        # Files go out again, and the box, no longer true, closes itself.
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 60)
        self.assertEqual(sorted(n.split("_")[0] for n in os.listdir(self.export)),
                         ["F%05d" % o for o in range(order + 1)])
        self.assertTrue(program.no_message_box())

    def test_left_alone_with_a_fault_that_repeats(self):
        """A night at the console: one order's marking refused by the database, new orders
        arriving every few seconds all the while. They go through past it, one box says why, and
        once the fault is cleared the refused order is marked with no second file; memory stays
        flat."""
        self.insert_order(1, "N", "A00000", "refused order", ["d"])
        self.hospital.refuse_updates_of(1)
        program = self.start_running()
        self.assertEqual(program.message_box(30000)["icon"], b"stop")
        pid = [p for p in os.listdir("/proc") if p.isdigit() and self.resident(p, program) is not None][0]
        memory = [self.resident(pid, program)]
        sn, order = 100, 0
        end = time.time() + UNATTENDED_MINUTES * 60
        while time.time() < end:
            order += 1
            self.insert_order(sn, "N", "A%05d" % order, "order %d" % order, ["d"])
            sn += 2
            time.sleep(3)
            memory.append(self.resident(pid, program))
            self.assertEqual(driver("boxes").strip(), b"1")
        self.hospital.allow_updates()
        program.answer()
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 60)
        self.assertEqual(len(os.listdir(self.export)), order + 1)
        # The refused order in the log: when its refusal began, and when it was marked, with how
        # many scans it waited; not a line every 5 seconds.
        self.wait_for(lambda: big5("SN=1 DNO=A00000 機台=1 已輸出並標記") in program.log_text(), "the log")
        lines = [line for line in program.log_text().split(b"\r\n") if b" SN=1 DNO=A00000 " in line]
        self.assertEqual(len(lines), 2, lines)
        self.assertIn(big5("資料庫拒絕,待下次"), lines[0])
        self.assertRegex(lines[1], re.escape(big5("(之前資料庫拒絕 ")) + rb"\d+ " + re.escape(big5("次掃描, "))
                         + rb"\d\d:\d\d:\d\d " + re.escape(big5("起 ")))
        print("\n%d orders in %.1f min; resident memory %d kB at the start, %d kB at the end, %d kB at most" % (
            order, UNATTENDED_MINUTES, memory[0], memory[-1], max(memory)))
        # Flat: a leak of even a few hundred bytes a scan would show over an hour.
        self.assertLess(memory[-1] - memory[1], 2048 + 0.5 * 1024 * UNATTENDED_MINUTES)

    @staticmethod
    def resident(pid, program):
        """The program's resident memory in kB, or None when `pid` is not this program."""
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if program.folder.encode() not in f.read():
                    return None
            with open("/proc/%s/status" % pid) as f:
                return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        except (OSError, StopIteration):
            return None

    def test_a_refused_order_holds_none_behind_it(self):
        """50 pending orders, the marking of the 3rd refused by a trigger: in one tick the other
        49 are written once and marked; the 3rd is listed with its marker and its file written
        once; once the fault is cleared it is marked with no second file; one box in all."""
        rows = list(jvm_orders(50, DETAILS, lambda o: "R%05d" % o, header_text, detail_text))
        self.hospital.copy(rows)
        third = rows[2 * (1 + DETAILS)][0]  # the 3rd header's SN
        self.hospital.refuse_updates_of(third)
        program = self.start_running()
        self.assertEqual(program.message_box(30000)["icon"], b"stop")
        self.assertEqual(self.hospital.pending(), 1 + DETAILS)  # only the refused order waits
        self.assertEqual(len(os.listdir(self.export)), 50)
        self.assertIn(big5("BAG00002   %d藥(*)   資料庫拒絕,稍後再處理" % DETAILS), self.waiting_list())
        self.wait_tick()
        self.assertEqual(driver("boxes").strip(), b"1")
        self.hospital.allow_updates()
        program.answer()
        self.wait_for(lambda: self.hospital.pending() == 0, "the refused order", 20)
        names = sorted(os.listdir(self.export))
        self.assertEqual([n.split("_")[0] for n in names], ["R%05d" % o for o in range(50)])
        self.assertTrue(program.no_message_box())

    def test_an_order_whose_marking_is_refused_gets_one_file_across_restarts(self):
        self.insert_order(1, "N", "A1", "first order", ["d"])
        self.hospital.refuse_updates_of(1)
        program = self.start_running()
        for restart in range(3):
            self.assertEqual(program.message_box(30000)["icon"], b"stop")  # the marking refused
            program.stop()
            self.assertEqual(len(os.listdir(self.export)), 1)
            self.restart(program, killed=False)
        self.assertEqual(program.message_box(30000)["icon"], b"stop")
        self.hospital.allow_updates()
        program.answer()
        self.wait_for(lambda: self.hospital.st(1) == b"2" and self.hospital.st(2) == b"2", "the marking", 20)
        self.assertEqual(len(os.listdir(self.export)), 1)


class BadRowsTest(test_bridge.BridgeTestCase):
    """Rows a hospital system should never write, through the data source kind (SQLite keeps
    every byte as it is given): each gives its exact bytes in a file, or a listed marker, and
    every other order goes through. The machine number itself carries a quote, "--" and ";"."""
    Hospital = SqliteHospital
    MACHINE = "1' --;"

    def test_bad_rows_never_block_the_good_ones(self):
        long_text = bytes(range(0x20, 0x7F)) * 84  # 7980 bytes
        bad_big5 = b"\x81\x20 a pair that is no character, and a lone lead byte at the end \xfe"
        written = [  # SN, DNO, header DATA1, details
            (10, "a'b", "quote", ["d1"]),
            (20, "x--y", "dashes", ["d2"]),
            (30, "x;y", "semicolon", []),
            (40, "BIG", long_text, [long_text[:4000]]),
            (50, "NOHEAD", None, ["d5"]),
            (60, "B5", bad_big5, [b"\xa4\xa4\xfe"]),
            (70, "GOOD", "good order", ["d7"]),
            (80, "CON", "a device's name before the time", ["d8"]),
            (90, "NUL", "another", ["d9"]),
        ]
        # Checked as the file's name is made: CON_hhnnss.txt is an ordinary file, "NUL .1_..." the
        # device NUL, and a lead byte with no Big5 second byte hides no "/".
        unusable_dno = [(100, "..\\x"), (110, "NUL .1"), (120, "a/b"), (130, "L" * 300), (140, b"\xa4/x")]
        unusable_sn = [(None, "N1"), ("abc", "N2")]
        for sn, dno, header, details in written:
            self.insert_order(sn, "N", dno, header, details, machine=self.MACHINE)
        for sn, dno in unusable_dno + unusable_sn:
            self.hospital.insert(sn, "H", "N", dno, "x", machine=self.MACHINE)

        program = self.install("KORVAvsJVM.exe")
        self.program = program
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\nSNO=%s\n" % (
            test_bridge.windows_path(self.export), self.MACHINE))
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        self.wait_for(lambda: len(os.listdir(self.export)) == len(written), "the files", 30)
        self.wait_tick()

        names = os.listdir(self.export)
        for sn, dno, header, details in written:
            mine = [n for n in names if n.startswith(dno + "_")]
            self.assertEqual(len(mine), 1, dno)
            text = b"".join(big5(d) if isinstance(d, str) else d for d in details)
            head = b"" if header is None else big5(header) if isinstance(header, str) else header
            with open(os.path.join(self.export, mine[0]), "rb") as f:
                self.assertEqual(f.read(), b"|JVPHEAD|" + head + b"|JVPEND||JVMHEAD|" + text + b"|JVMEND|", dno)
            self.assertEqual(self.hospital.st(sn), b"2", dno)
        lines = self.waiting_list()
        self.assertEqual(lines.count(big5("   DNO無法作檔名,未處理")), len(unusable_dno))
        self.assertEqual(lines.count(big5("   SN無效,未處理")), len(unusable_sn))
        for sn, dno in unusable_dno:
            self.assertEqual(self.hospital.st(sn), b"1", dno)  # left for the hospital to mend
        self.assertTrue(program.no_message_box())
