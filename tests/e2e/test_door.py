"""The last step of an order's file, from its staging name to the machine's: placed means seen
placed. A staged file gone before its rename (a virus scanner's quarantine, the export folder
recreated empty, with or without the program killed meanwhile) never counts as delivered: the
order stays pending and is written again. A drug's text changed while its order is being marked
gives a bag of the new text. Each with a stand-in machine that takes every file the moment it
appears: every order ends with one whole file taken by the machine, and none is marked without
it."""
import collections
import ctypes
import glob
import os
import re
import select
import shutil
import struct
import tempfile
import threading

import test_bridge
import test_faults
import test_held_files
import test_one_bag
from hospital import PostgresHospital
from korva import big5, windows_path

DETAILS = test_faults.DETAILS
STAGED = re.compile(rb"\.KORVA-(\d+)-[0-9a-f]+\.part$")
VANISHED = big5("暫存檔消失,未交給包藥機,待下次重新輸出")
MARKED = big5("已輸出並標記")
IN_CLOSE_WRITE, IN_CREATE = 0x8, 0x100


def header_sn(order):
    """The SN of an order's header among test_one_bag.pending_rows."""
    return 1 + order * (1 + DETAILS)


def order_of(sn):
    return (sn - 1) // (1 + DETAILS)


class VirusScanner(threading.Thread):
    """An on-access virus scanner that quarantines every `every`th staged file it sees, the
    moment the program has closed it (when a scanner looks at a new file; the program shares it
    with no one until then, so on Windows nothing could move it sooner). Told by inotify: the
    program renames each file within milliseconds, which a poll of the folder would mostly miss.
    `taken` is the SN of each file quarantined, in order."""

    def __init__(self, folder, every=3):
        super().__init__(daemon=True)
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, os.fsencode(folder), IN_CREATE | IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.folder = os.fsencode(folder)
        self.every = every
        self.quarantine = tempfile.mkdtemp(prefix="korva-quarantine-")
        self.seen = 0
        self.taken = []
        self.missed = 0  # renamed by the program before the scanner could take it
        self.halt = threading.Event()
        self.start()

    def run(self):
        made = set()  # created and not yet closed by the program: its first close is when it is whole
        while not self.halt.is_set():
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            events = os.read(self.fd, 65536)
            at = 0
            while at < len(events):
                _, mask, _, length = struct.unpack_from("iIII", events, at)
                name = events[at + 16:at + 16 + length].rstrip(b"\0")
                at += 16 + length
                staged = STAGED.match(name)
                if not staged:
                    continue
                if mask & IN_CREATE:
                    made.add(name)
                    continue
                if not mask & IN_CLOSE_WRITE or name not in made:
                    continue
                made.discard(name)
                self.seen += 1
                if self.seen % self.every:
                    continue
                try:
                    os.rename(os.path.join(self.folder, name),
                              os.path.join(os.fsencode(self.quarantine), b"%03d-" % len(self.taken) + name))
                    self.taken.append(int(staged.group(1)))
                except FileNotFoundError:
                    self.missed += 1  # renamed by the program first: the machine has it

    def stop(self):
        if not self.halt.is_set():
            self.halt.set()
            self.join()
            os.close(self.fd)


class DoorTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital
    restart = test_faults.FaultTest.restart
    in_flight = test_faults.FaultTest.in_flight
    assert_one_whole_file_per_order = test_one_bag.OneBagTest.assert_one_whole_file_per_order
    hold_next_staged_file = test_held_files.HeldFileTest.hold_next_staged_file
    held_order = test_held_files.HeldFileTest.held_order
    log = test_held_files.HeldFileTest.log
    log_lines = test_held_files.HeldFileTest.log_lines

    def machine(self):
        """A stand-in machine that takes every file the moment it appears, until the test ends."""
        machine = test_one_bag.StandInMachine(self.export, 0)
        self.addCleanup(shutil.rmtree, machine.taken, True)
        self.addCleanup(machine.stop)
        return machine

    def wait_for_the_machine(self):
        self.wait_for(lambda: not glob.glob(os.path.join(self.export, "*.txt")), "the machine to take the last file",
                      10)

    def taken_name(self, machine, order):
        """The name of the one file the machine took for `order`."""
        return [name for name, _ in machine.files() if name.startswith("K%05d_" % order)][0]

    def record_tags(self, program, sn):
        """The record's lines about order `sn`, by their tags, in order."""
        with open(program.file("KORVAvsJVM.pending"), "rb") as f:
            lines = [line.split(b"\t") for line in f.read().split(b"\r\n") if line]
        return [line[0] for line in lines if line[1] == b"%d" % sn]

    def test_a_virus_scanner_that_quarantines_every_third_staged_file(self):
        """Every third staged file quarantined the moment it is whole, a written-again one too:
        each such order is written again by the next scan, until its file reaches the machine."""
        orders = 30
        scanner = VirusScanner(self.export)
        self.addCleanup(shutil.rmtree, scanner.quarantine, True)
        self.addCleanup(scanner.stop)
        machine = self.machine()
        program = self.start_running()
        self.hospital.copy(test_one_bag.pending_rows(orders))
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 90)
        self.wait_for_the_machine()
        machine.stop()
        scanner.stop()
        self.assertGreaterEqual(len(scanner.taken), orders // 6, "the scanner took too few staged files to show "
                                "anything (%d missed)" % scanner.missed)
        # The machine took one whole file per order and nothing else; every row is marked.
        self.assert_one_whole_file_per_order(machine, orders)
        self.assertEqual(self.in_flight(program), set())
        # What the scanner took was each a whole bag too, one the machine never had.
        for name in sorted(os.listdir(scanner.quarantine)):
            with open(os.path.join(scanner.quarantine, name), "rb") as f:
                sn = int(STAGED.match(name.split("-", 1)[1].encode()).group(1))
                self.assertEqual(f.read(), test_faults.expected_file(order_of(sn)), name)
        # Each take is in the log before the order's one marking, which names the file the machine took.
        times = collections.Counter(scanner.taken)
        for order in range(orders):
            lines = self.log_lines(program, header_sn(order))
            self.assertEqual(len(lines), times[header_sn(order)] + 1, lines)
            for line in lines[:-1]:
                self.assertIn(VANISHED, line)
            self.assertIn(MARKED, lines[-1])
            self.assertIn(big5("\\" + self.taken_name(machine, order)), lines[-1])
        # An order taken again and again is told in one box, by the first order taken a third time.
        so_far = collections.Counter()
        thrice = [sn for sn in scanner.taken if so_far.update([sn]) or so_far[sn] == 3]
        if thrice:
            box = program.message_box(10000)
            self.assertIn(big5("一再被拿走(例如訂單 K%05d 已 3 次): %s\\.KORVA-%d-" % (
                order_of(thrice[0]), windows_path(self.export), thrice[0])), box["text"])
            program.answer()
        self.assertTrue(program.no_message_box())

    def recreate_the_folder_while_a_staged_file_waits(self, killed):
        """The first staged file held open by another program until the orders behind it have
        gone through; the export folder then renamed away and made again, empty, with the
        program killed meanwhile or not: that order is written again, and the log says why."""
        orders = 10
        release = os.path.join(self.work, "let-go")
        holder = self.hold_next_staged_file(0, release)
        machine = self.machine()
        program = self.start_running()
        self.hospital.copy(test_one_bag.pending_rows(orders))
        sn = self.held_order(holder)
        self.wait_for(lambda: self.hospital.pending() == 1 + DETAILS, "the orders behind it", 60)
        self.wait_for_the_machine()
        # Recorded written, and each rename tried refused (the file held): never placed.
        self.assertIn(self.record_tags(program, sn)[-1:], ([b"W"], [b"U"]))
        staged = glob.glob(os.path.join(self.export, ".KORVA-%d-*.part" % sn))
        self.assertEqual(len(staged), 1)
        if killed:
            program.proc.kill()
            program.proc.wait()
        away = self.export + ".away"
        os.rename(self.export, away)
        os.mkdir(self.export)
        open(release, "wb").close()
        self.wait_for(lambda: b"released" in holder(), "the holder to let go")
        if killed:
            before = len(self.log(program))
            self.restart(program)
        self.wait_for(lambda: self.hospital.pending() == 0, "the order written again", 60)
        self.wait_for_the_machine()
        machine.stop()
        # The staged file went with the old folder, never to the machine, which took one file of
        # each order, that order's from the new folder.
        self.assertEqual(os.listdir(away), [os.path.basename(staged[0])])
        self.assert_one_whole_file_per_order(machine, orders)
        self.assertEqual(self.in_flight(program), set())
        lines = self.log_lines(program, sn)
        self.assertIn(MARKED, lines[-1])
        self.assertIn(big5("\\" + self.taken_name(machine, order_of(sn))), lines[-1])
        if killed:
            # The restart found its staged file gone and never placed: said as the record is read.
            after = self.log(program)[before:]
            self.assertTrue(any(big5(windows_path(staged[0])) in line for line in after),
                            b"\n".join(after).decode("cp950", "replace"))
        else:
            self.assertIn(VANISHED, lines[-2])

    def test_the_export_folder_recreated_empty_while_a_staged_file_waits(self):
        self.recreate_the_folder_while_a_staged_file_waits(killed=False)

    def test_the_export_folder_recreated_empty_while_the_program_is_down(self):
        self.recreate_the_folder_while_a_staged_file_waits(killed=True)

    def test_a_drugs_text_changed_while_its_order_is_marked(self):
        """The header's marking waits in a trigger (on an advisory lock the test holds, so the
        moment is the test's) with the bag staged; meanwhile a drug's text is changed and
        committed: the rows read back inside the marking differ from the bag, which goes; the
        machine gets one bag of the new text, and the order is marked."""
        self.insert_order(1, "N", "K00000", test_faults.header_text(0), ["old dose", "second drug"])
        machine = self.machine()
        with self.hospital.updates_held("OLD.KIND = 'H' AND OLD.ST = '1' AND NEW.ST = '2'", 43):
            program = self.start_running()
            self.wait_for(lambda: self.hospital.query(self.hospital.MARKINGS_WAITING) == b"1", "the marking to wait",
                          30)
            self.assertEqual(len(glob.glob(os.path.join(self.export, ".KORVA-1-*.part"))), 1)
            self.hospital.run("UPDATE MedicineBAG2 SET DATA1 = 'new dose' WHERE SN = 2")
        self.wait_for(lambda: self.hospital.pending() == 0, "the order packed", 60)
        self.wait_for_the_machine()
        machine.stop()
        self.assertEqual([name.split("_")[0] for name, _ in machine.files()], ["K00000"])
        self.assertEqual(self.read(machine.files()[0][1]),
                         b"|JVPHEAD|" + big5(test_faults.header_text(0)) + b"|JVPEND||JVMHEAD|new dosesecond drug|JVMEND|")
        self.assertEqual(os.listdir(self.export), [])
        self.assertEqual(self.in_flight(program), set())
        self.assertTrue(program.no_message_box())
        lines = self.log_lines(program, 1)
        self.assertIn(big5("暫不包藥: 處方或藥品內容在標記前變動,重新讀取"), lines[0])
        self.assertEqual([line for line in lines if MARKED in line], lines[-1:])
        # It stayed pending all the while: no line may say it left the machine's pending orders.
        self.assertEqual([line.decode("cp950") for line in lines if big5("已不在本機台的待處理訂單中") in line], [])
