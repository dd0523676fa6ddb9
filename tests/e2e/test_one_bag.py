"""Exactly one bag per order in the world around the program: a packaging machine that takes each
exchange file the moment it appears (or once it is a second old, or never) while the program is
killed at random moments and started again; the record's own disk filling up; a second
installation serving the same machine; a name held by an earlier file.

KORVA_KILLS sets how many times each long scan is killed (3 by default; the reliability run
uses 20)."""
import os
import random
import re
import shutil
import subprocess
import tempfile
import threading
import time

import test_bridge
import test_faults
from hospital import PostgresHospital, jvm_orders
from korva import EXE, MAIN, Driver, big5, driver, unescape, windows_path

KILLS = int(os.environ.get("KORVA_KILLS", "3"))
ORDERS = max(400, 100 * KILLS)
DETAILS = test_faults.DETAILS


def pending_rows(orders, first=0):
    return jvm_orders(orders, DETAILS, lambda o: "K%05d" % (o + first), lambda o: test_faults.header_text(o + first),
                      lambda o, d: test_faults.detail_text(o + first, d))


class StandInMachine(threading.Thread):
    """The packaging machine's side of the export folder: takes every exchange file away as it
    appears (age 0) or once it is `age` seconds old, into a folder of its own, never the same name
    twice. Hidden staged files are not its business."""

    def __init__(self, export, age):
        super().__init__(daemon=True)
        self.export = export
        self.taken = tempfile.mkdtemp(prefix="korva-taken-")
        self.age = age
        self.count = 0
        self.halt = threading.Event()
        self.start()

    def run(self):
        while not self.halt.is_set():
            try:
                names = os.listdir(self.export)
            except FileNotFoundError:  # the folder replaced by another: away for a moment
                names = []
            for name in names:
                path = os.path.join(self.export, name)
                if not name.endswith(".txt"):
                    continue
                try:
                    if self.age and time.time() - os.stat(path).st_mtime < self.age:
                        continue
                    os.rename(path, os.path.join(self.taken, "%06d-%s" % (self.count, name)))
                    self.count += 1
                except FileNotFoundError:
                    pass
            time.sleep(0.001 if not self.age else 0.05)

    def stop(self):
        self.halt.set()
        self.join()

    def files(self):
        """(name as made, path) of every file taken."""
        return [(name.split("-", 1)[1], os.path.join(self.taken, name)) for name in sorted(os.listdir(self.taken))]


class DiskFiller(threading.Thread):
    """A file that takes every byte of its disk as soon as it is free, until stopped; then it is
    removed and its room given back."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.halt = threading.Event()
        self.file = open(path, "wb", buffering=0)
        self.start()

    def run(self):
        while not self.halt.is_set():
            for size in (65536, 4096, 512, 1):
                try:
                    while self.file.write(b"\0" * size):
                        pass
                except OSError:
                    pass
            time.sleep(0.01)

    def stop(self):
        self.halt.set()
        self.join()
        self.file.close()
        os.remove(self.path)


class OneBagTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital
    restart = test_faults.FaultTest.restart
    in_flight = test_faults.FaultTest.in_flight

    def made_so_far(self, machine):
        return (machine.count if machine else 0) + sum(n.endswith(".txt") for n in os.listdir(self.export))

    def assert_one_whole_file_per_order(self, machine, orders, first=0):
        """Every order one complete file, taken or still there; nothing else made; nothing staged
        left; every row marked."""
        made = (machine.files() if machine else []) + [
            (n, os.path.join(self.export, n)) for n in os.listdir(self.export)]
        names = sorted(made)
        numbers = [n.split("_")[0] for n, _ in names]
        doubled = [n for n, _ in names if numbers.count(n.split("_")[0]) > 1]
        self.assertEqual(numbers, ["K%05d" % (o + first) for o in range(orders)],
                         "not one file per order; doubled: %s" % doubled)
        for order, (name, path) in enumerate(names):
            with open(path, "rb") as f:
                self.assertEqual(f.read(), test_faults.expected_file(order + first), name)
        self.assertEqual(self.hospital.pending(), 0)

    def assert_every_order_logged(self, log, orders):
        """Each order has the one line that says it was packed: written as it was marked, filled
        in from the record by the start after a kill that came before the line, or (killed
        between the marking and the record's word of it) told gone with its file at the machine.
        Returns how many were filled in."""
        packed = (big5("已輸出並標記"), big5("已不在待處理,檔案先前已交給包藥機"))
        lines = {}
        for line in log.split(b"\r\n"):
            found = re.search(rb" DNO=(K\d{5}) ", line)
            if found and any(p in line for p in packed):
                lines.setdefault(found.group(1), []).append(line)
        missing = ["K%05d" % o for o in range(orders) if b"K%05d" % o not in lines]
        self.assertEqual(missing, [], "orders without their line in the log")
        self.assertEqual([dno for dno, told in lines.items() if len(told) > 1], [], "orders told twice")
        filled = [line for told in lines.values() for line in told if big5("由訂單紀錄補記") in line]
        for line in filled:
            print(line.decode("cp950"))
        return len(filled)

    def kill_at_random_moments(self, program, machine, orders, kills, rng):
        test_faults.FaultTest.kill_at_random_moments(self, program, lambda: self.made_so_far(machine), orders,
                                                     kills, rng)

    def test_killed_while_the_machine_takes_the_files(self):
        seed = int(os.environ.get("KORVA_SEED", time.time()))
        for mode, age in (("takes files at once", 0), ("takes files once 1 s old", 1.0), ("never takes", None)):
            with self.subTest(mode, seed=seed):
                self.hospital.reset()
                for name in os.listdir(self.export):
                    os.remove(os.path.join(self.export, name))
                self.hospital.copy(pending_rows(ORDERS))
                machine = StandInMachine(self.export, age) if age is not None else None
                logged_before = 0
                try:
                    program = self.start_running()
                    logged_before = len(program.log_text())
                    self.kill_at_random_moments(program, machine, ORDERS, KILLS, random.Random(seed))
                    self.wait_for(lambda: self.hospital.pending() == 0, "every order", 120)
                    if machine:
                        self.wait_for(lambda: not os.listdir(self.export), "the machine to take the rest", 10)
                finally:
                    if machine:
                        machine.stop()
                program.stop()
                self.assert_one_whole_file_per_order(machine, ORDERS)
                self.assertEqual(self.in_flight(program), set())
                self.assert_every_order_logged(program.log_text()[logged_before:], ORDERS)
                if machine:
                    shutil.rmtree(machine.taken)

    def test_the_records_disk_full_for_a_while(self):
        """The disk of the program's folder fills while orders are written: the record's line is
        cut, one box names the record; with room again every order goes through once, also
        across a kill in the middle of the next long scan, and the record reads whole."""
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        room = os.path.getsize(EXE) + 256 * 1024
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % room, "tmpfs", small],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.fail("cannot mount a small tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", small], stderr=subprocess.DEVNULL)
        self.hospital.copy(pending_rows(5))
        program = self.start_running(folder=small)
        self.wait_for(lambda: self.hospital.pending() == 0, "the first orders")

        # Another program's file grows into every byte the disk has, and every byte freed.
        filler = DiskFiller(os.path.join(small, "filler"))
        self.hospital.copy(pending_rows(60, first=5))
        box = program.message_box(30000)
        self.assertIn(big5(windows_path(program.file("KORVAvsJVM.pending"))), box["text"])
        self.assertRegex(box["text"], re.escape(big5("(訂單 DNO=K")) + rb"\d{5} SN=\d+\)\r\n")  # the order at hand
        self.assertIn(big5("磁碟已滿: 請清出此磁碟的空間"), box["text"])
        self.assertEqual(box["icon"], b"stop")
        self.assertLess(len(os.listdir(self.export)), 65, "the disk never filled")
        # Each tick writes the record anew before any further order; what that frees lets a few
        # more orders through before the next cut, never one the record does not hold whole.
        self.wait_tick()
        self.wait_tick()
        self.assertEqual(driver("boxes").strip(), b"1")
        filler.stop()
        # Room again: the record is written, the orders go out, and the box closes itself.
        self.wait_for(lambda: self.hospital.pending() == 0, "the orders held back", 30)
        self.wait_for(lambda: driver("boxes").strip() == b"0", "the box to close itself")
        self.hospital.copy(pending_rows(300, first=65))
        self.kill_at_random_moments(program, None, 365, 1, random.Random(int(os.environ.get("KORVA_SEED", "7"))))
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 60)
        self.assert_one_whole_file_per_order(None, 365)
        self.assertTrue(program.no_message_box())
        self.assertEqual(self.in_flight(program), set())

    def test_a_record_that_cannot_be_read_at_start(self):
        """A directory where the record should be (access denied): the start-up box names the
        record; Running writes nothing and says why; once the record can be read, the order goes
        through once."""
        program = self.install("KORVAvsJVM.exe")
        os.mkdir(program.file("KORVAvsJVM.pending"))
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=%s\n" % (
            windows_path(self.export), self.hospital.socket))
        program.start(wait_window=False, env=self.hospital.env())
        box = program.message_box(20000)
        self.assertIn(big5(windows_path(program.file("KORVAvsJVM.pending"))), box["text"])
        self.assertIn(big5("\r\n沒有寫入權限: 請資訊人員給使用者此資料夾的「修改」權限"), box["text"])  # what to do
        program.answer()
        self.program = program
        program.wait_window()
        program.click("SpeedButton3")
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running")
        self.hospital.copy(pending_rows(3))
        self.assertEqual(program.message_box(15000)["icon"], b"stop")
        self.assertIn(big5("訂單紀錄檔無法寫入,暫停輸出交換檔"), self.waiting_list())
        self.assertEqual(os.listdir(self.export), [])
        os.rmdir(program.file("KORVAvsJVM.pending"))
        program.answer()
        self.wait_for(lambda: self.hospital.pending() == 0, "the orders", 20)
        self.assert_one_whole_file_per_order(None, 3)

    def test_two_installations_for_one_machine(self):
        """A copy of the program in a second folder with the same settings, both started: the
        second says which installation serves the machine and writes nothing; a copy for another
        machine number and folder runs beside the first."""
        first = self.start_running()
        first.pinned = True
        second = self.install("KORVAvsJVM.exe")
        second.pinned = True
        shutil.copyfile(first.file("APinfo.ini"), second.file("APinfo.ini"))
        second.start(env=self.hospital.env())
        second.click("SpeedButton3")
        box = second.message_box(15000)
        self.assertIn(big5(windows_path(first.path)), box["text"])
        self.assertEqual(second.text("Label5"), big5("執行 另一程式服務中"))  # not Running: it writes nothing
        self.hospital.copy(pending_rows(50))
        self.wait_for(lambda: self.hospital.pending() == 0, "the orders", 30)
        second.answer()
        self.assertTrue(second.no_message_box(2 * test_bridge.TICK * 1000))  # said once
        self.assertEqual([line[:len(big5("已由另一個程式服務: "))] for line in self.waiting_list_of(second)],
                         [big5("已由另一個程式服務: ")])
        self.assertEqual(self.in_flight(second), set())
        second.stop()
        self.assert_one_whole_file_per_order(None, 50)

        # Another machine, another folder: both run.
        other_export = os.path.join(self.work, "exchange2")
        os.mkdir(other_export)
        third = self.install("KORVAvsJVM.exe")
        third.pinned = True
        third.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=%s\nSNO=2\n" % (
            windows_path(other_export), self.hospital.socket))
        third.start(env=self.hospital.env())
        third.click("SpeedButton3")
        self.wait_for(lambda: third.text("Label5") == big5("執行狀態 機台:2"), "the third copy Running")
        self.hospital.insert(1000, "H", "N", "M2", "machine two", machine="2")
        self.hospital.insert(1001, "D", "N", "M2", "a drug", bsn=1000, machine="2")
        self.hospital.insert(1002, "H", "N", "M1", "machine one")
        self.hospital.insert(1003, "D", "N", "M1", "a drug", bsn=1002)
        self.wait_for(lambda: self.hospital.pending() == 0, "both orders", 30)
        self.assertEqual([n.split("_")[0] for n in os.listdir(other_export)], ["M2"])
        self.assertEqual(len([n for n in os.listdir(self.export) if n.startswith("M1_")]), 1)
        self.assertTrue(third.no_message_box())

    def waiting_list_of(self, program):
        out = Driver.run("list", MAIN, "ListBox1", program=os.path.basename(program.folder)).stdout
        return [unescape(line) for line in out.split(b"\n") if line]
