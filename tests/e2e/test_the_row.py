"""The row decides who packs an order, whoever else touches it: the hospital withdrawing orders
(ST='9') or deleting them while a long scan is at the orders before them, and a second console set
up for the same machine and export folder (another Wine prefix: a Windows of its own, whose claims
this one cannot see), both copies racing for every order of a burst with the header's marking
slowed. Every order ends with exactly one whole file, or none when withdrawn, counting the files
the stand-in packaging machine took."""
import os
import shutil
import subprocess
import tempfile

import test_bridge
import test_faults
import test_one_bag
from hospital import PostgresHospital, SqliteHospital
from korva import big5, windows_path

ORDERS = 1500
WITHDRAWN = range(1000, 1020)  # set to ST='9' ahead of the scan
DELETED = range(1020, 1040)    # their headers deleted ahead of the scan


class WithdrawnDuringTheScan:
    def test_orders_withdrawn_ahead_of_the_scan_get_no_bag(self):
        self.hospital.copy(test_one_bag.pending_rows(ORDERS))
        machine = test_one_bag.StandInMachine(self.export, 0)
        self.addCleanup(shutil.rmtree, machine.taken, True)
        try:
            program = self.start_running()
            # The scan has read every header and is at the first orders: the hospital withdraws
            # some ahead of it.
            self.wait_for(lambda: machine.count >= 20, "the scan under way", 60)
            dnos = ", ".join("'K%05d'" % o for o in WITHDRAWN)
            self.hospital.run("UPDATE MedicineBAG2 SET ST='9' WHERE KIND='H' AND DNO IN (%s)" % dnos)
            dnos = ", ".join("'K%05d'" % o for o in DELETED)
            self.hospital.run("DELETE FROM MedicineBAG2 WHERE KIND='H' AND DNO IN (%s)" % dnos)
            self.assertLess(machine.count, WITHDRAWN[0], "the scan was past them already")
            # Their details stay pending: no header of theirs is pending for the scan to find.
            left = (len(WITHDRAWN) + len(DELETED)) * test_faults.DETAILS
            self.wait_for(lambda: self.hospital.pending() == left, "every other order", 120)
            self.wait_tick()
            self.wait_for(lambda: not os.listdir(self.export), "the machine to take the rest", 10)
        finally:
            machine.stop()
        made = sorted(name.split("_")[0] for name, _ in machine.files())
        gone = set(WITHDRAWN) | set(DELETED)
        self.assertEqual(made, ["K%05d" % o for o in range(ORDERS) if o not in gone])
        for name, path in machine.files():
            with open(path, "rb") as f:
                self.assertEqual(f.read(), test_faults.expected_file(int(name[1:6])), name)
        self.assertEqual(self.hospital.query("SELECT count(*) FROM MedicineBAG2 WHERE ST='9'"), b"20"
                         if isinstance(self.hospital, PostgresHospital) else 20)
        self.assertEqual(os.listdir(self.export), [])  # nothing staged left
        self.assertEqual(test_faults.FaultTest.in_flight(self, program), set())
        log = program.log_text()
        self.assertEqual(log.count(big5("已不在待處理(撤回或已由他處處理),未交給包藥機")), len(gone))
        self.assertTrue(program.no_message_box())


class PostgresTheRowTest(WithdrawnDuringTheScan, test_bridge.BridgeTestCase):
    Hospital = PostgresHospital

    def test_two_consoles_for_one_machine_pack_each_order_once(self):
        # The second console: a copy of this lane's Wine prefix, with a Wine server of its own.
        prefix = tempfile.mkdtemp(prefix="korva-console2-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cp", "-a", os.environ["WINEPREFIX"] + "/.", prefix], check=True)
        console = {"WINEPREFIX": prefix}
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "stdin": subprocess.DEVNULL}
        subprocess.run(["wineserver", "-p"], env={**os.environ, **console}, **quiet)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env={**os.environ, **console}, **quiet)

        # Each header's marking takes a while (the burst lasts longer than a tick), so the two
        # copies' scans overlap and race for the same rows.
        self.hospital.run("CREATE OR REPLACE FUNCTION slow() RETURNS trigger AS $$ BEGIN "
                          "IF NEW.KIND = 'H' THEN PERFORM pg_sleep(0.05); END IF; RETURN NEW; END $$ "
                          "LANGUAGE plpgsql")
        self.hospital.run("CREATE TRIGGER slow BEFORE UPDATE ON MedicineBAG2 FOR EACH ROW EXECUTE FUNCTION slow()")
        machine = test_one_bag.StandInMachine(self.export, 0)
        self.addCleanup(shutil.rmtree, machine.taken, True)
        try:
            first = self.start_running()
            first.pinned = True
            second = self.install("KORVAvsJVM.exe")
            second.pinned = True
            second.console = console
            shutil.copyfile(first.file("APinfo.ini"), second.file("APinfo.ini"))
            second.start(env=self.hospital.env())
            second.click("SpeedButton3")
            self.wait_for(lambda: second.text("Label5") == big5("執行狀態 機台:1"), "the second console Running")
            orders = 200
            self.hospital.copy(test_one_bag.pending_rows(orders))
            self.wait_for(lambda: self.hospital.pending() == 0, "every order", 120)
            self.wait_for(lambda: not os.listdir(self.export), "the machine to take the rest", 10)
            for program in (first, second):
                self.assertTrue(program.no_message_box())
                self.assertEqual(test_faults.FaultTest.in_flight(self, program), set())
            # Both packed some: the race was run.
            for program in (first, second):
                self.assertIn(big5("已輸出並標記"), program.log_text())
        finally:
            machine.stop()
        test_one_bag.OneBagTest.assert_one_whole_file_per_order(self, machine, orders)


class SqliteTheRowTest(WithdrawnDuringTheScan, test_bridge.BridgeTestCase):
    Hospital = SqliteHospital
