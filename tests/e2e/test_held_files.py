"""Another program holding a new file open for a moment, as antivirus, indexers and backup agents
do on Windows: an order's staged file is opened without sharing the moment the program has closed
it, before its rename. Under Wine, as on Windows, the rename then fails with a sharing violation
(32) until it is let go. The order waits, or goes out after the program's tries; the orders
behind it go through in the same scan; every order gets one whole file and is marked once; no box
is shown."""
import glob
import os
import re
import subprocess
import tempfile

import test_bridge
import test_faults
import test_one_bag
from hospital import PostgresHospital
from korva import DRIVER, big5, windows_path

ORDERS = 40
HELD_MARKER = big5("   檔案被其他程式占用,稍後再處理")


class HeldFileTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital
    in_flight = test_faults.FaultTest.in_flight
    assert_one_whole_file_per_order = test_one_bag.OneBagTest.assert_one_whole_file_per_order

    def hold_next_staged_file(self, ms, release=None):
        """A driver that holds the first staged file it can catch for `ms` milliseconds, or until
        the file `release` exists; returns a function that gives its output so far. Started
        before the orders come, so that it watches from the first."""
        out = tempfile.TemporaryFile()
        self.addCleanup(out.close)
        holder = subprocess.Popen(["wine", DRIVER, "holdnew", windows_path(self.export) + "\\.KORVA-*.part", str(ms)]
                                  + ([windows_path(release)] if release else []),
                                  stdout=out, stderr=subprocess.DEVNULL)

        def let_go():
            if release:
                open(release, "ab").close()
            try:
                holder.wait(30)
            except subprocess.TimeoutExpired:
                holder.kill()
                holder.wait()
        self.addCleanup(let_go)

        def output():
            out.seek(0)
            return out.read()
        self.wait_for(lambda: output().startswith(b"watching"), "the holder to watch")
        return output

    def held_order(self, output):
        """The SN of the order whose staged file the holder caught."""
        self.wait_for(lambda: b"held " in output(), "the holder to catch a staged file", 60)
        return int(re.search(rb"held \.KORVA-(\d+)-[0-9a-f]+\.part", output()).group(1))

    def log(self, program):
        """The daily logs' lines, in order."""
        lines = []
        for name in sorted(os.listdir(program.file("log"))):
            with open(os.path.join(program.file("log"), name), "rb") as f:
                lines += f.read().split(b"\r\n")
        return lines

    def log_lines(self, program, sn):
        """The daily log's lines about order `sn`, in order."""
        return [line for line in self.log(program) if b" SN=%d " % sn in line]

    def assert_marked_once_without_a_box(self, program, sn):
        self.assert_one_whole_file_per_order(None, ORDERS)
        self.assertEqual(self.in_flight(program), set())
        self.assertTrue(program.no_message_box())
        lines = self.log_lines(program, sn)
        self.assertEqual([line for line in lines if big5("已輸出並標記") in line], lines[-1:])
        for line in lines[:-1]:
            self.assertIn(big5("已輸出,檔案被其他程式占用,待下次處理"), line)

    def test_a_staged_file_held_for_a_second(self):
        program = self.start_running()
        holder = self.hold_next_staged_file(1000)
        self.hospital.copy(test_one_bag.pending_rows(ORDERS))
        sn = self.held_order(holder)
        self.wait_for(lambda: self.hospital.pending() == 0, "every order", 60)
        self.wait_for(lambda: b"released" in holder(), "the holder to let go")
        # Placed by the program's own tries, or waiting for the next scan: either way once.
        self.assert_marked_once_without_a_box(program, sn)

    def test_a_staged_file_held_until_let_go(self):
        program = self.start_running()
        release = os.path.join(self.work, "let-go")
        holder = self.hold_next_staged_file(0, release)
        self.hospital.copy(test_one_bag.pending_rows(ORDERS))
        sn = self.held_order(holder)
        order_rows = 1 + test_faults.DETAILS
        # Every other order goes through while the held one waits, scan after scan.
        self.wait_for(lambda: self.hospital.pending() == order_rows, "the orders behind it", 60)
        self.wait_tick()
        self.wait_tick()
        self.assertEqual(self.hospital.st(sn), b"1")
        # Its wait is written once, when it began, not again by every scan that tries it.
        self.assertEqual(len(self.log_lines(program, sn)), 1)
        # (Read as the list stands between scans: each scan lists it anew, this order after its tries.)
        self.wait_for(lambda: HELD_MARKER in [line[-len(HELD_MARKER):] for line in self.waiting_list()],
                      "the order listed as held")
        self.assertEqual(len(glob.glob(os.path.join(self.export, ".KORVA-%d-*.part" % sn))), 1)
        self.assertTrue(program.no_message_box())
        open(release, "wb").close()
        self.wait_for(lambda: self.hospital.pending() == 0, "the held order", 30)
        self.assert_marked_once_without_a_box(program, sn)
        # ... all of them while it waited: each one's line before the line that ends its wait,
        # which says how many scans that was.
        log = self.log(program)
        last = self.log_lines(program, sn)[-1]
        before = log[:log.index(last)]
        self.assertEqual(sum(big5("已輸出並標記") in line for line in before), ORDERS - 1)
        self.assertRegex(last, re.escape(big5("(之前等候被占用的檔案 ")) + rb"\d+ " + re.escape(big5("次掃描")))
