"""The calls a console's Windows would refuse or act on, and Wine lets pass unseen: read from Wine's
relay trace of the real program at work. A standard user may make a Global mutex but not a Global
section; Running must hold the console's sleep off, and Paused and the end let it go; no system
box may wait for a disk at the console."""
import os
import re
import unittest

from hospital import SqliteHospital
from korva import big5, wine_reg
from test_bridge import BridgeTestCase, JVM_HEADER

RELAY_KEY = "HKCU\\Software\\Wine\\Debug"
TRACED = "kernel32.SetErrorMode;kernel32.CreateMutexA;kernel32.CreateFileMappingA;kernel32.SetThreadExecutionState"


class ConsoleCallsTest(BridgeTestCase):
    Hospital = SqliteHospital

    def test_claims_need_no_privilege_and_only_running_keeps_the_console_awake(self):
        # Only the calls named are traced, and only in a process started with +relay.
        wine_reg("add", RELAY_KEY, "/v", "RelayInclude", "/t", "REG_SZ", "/d", TRACED)
        self.addCleanup(wine_reg, "delete", RELAY_KEY, "/v", "RelayInclude")
        self.hospital.insert(1, "H", "N", "A1", JVM_HEADER)
        self.hospital.insert(2, "D", "N", "A1", "one drug", bsn=1)
        trace = os.path.join(self.work, "relay.txt")
        with open(trace, "wb") as out:
            program = self.start_running(env={"WINEDEBUG": "+relay"}, stderr=out)
            self.wait_for(lambda: os.listdir(self.export), "the order's file", 30)
            program.click("SpeedButton6")  # "改變狀態": the buttons again
            program.click("SpeedButton3")
            self.wait_for(lambda: program.text("Label5") == big5("停滯狀態"), "Paused")
            program.close()
            self.assertEqual(program.wait_exit(), 0)
        with open(trace, "rb") as f:
            calls = [line.split(b":Call ", 1)[1] for line in f.read().split(b"\n") if b":Call KERNEL32." in line]

        self.assertEqual(calls[0], next(c for c in calls if c.startswith(b"KERNEL32.SetErrorMode")))
        self.assertTrue(calls[0].startswith(b"KERNEL32.SetErrorMode(00000001)"), calls[0])
        claims = [c for c in calls if b"KORVAvs-serves-" in c]
        self.assertTrue(claims, "no claim made")
        for call in claims:
            # A section in the Global namespace needs a privilege an everyday user lacks.
            global_name = re.search(rb'"Global\\+KORVAvs', call)
            self.assertFalse(call.startswith(b"KERNEL32.CreateFileMappingA") and global_name, call)
        self.assertTrue(any(c.startswith(b"KERNEL32.CreateMutexA") and re.search(rb'"Global\\+KORVAvs-serves-machine', c)
                            for c in claims), claims)
        awake = [c.split(b"(")[1].split(b")")[0] for c in calls if c.startswith(b"KERNEL32.SetThreadExecutionState")]
        # Running, then Paused, then the end: ES_CONTINUOUS | ES_SYSTEM_REQUIRED, then ES_CONTINUOUS.
        self.assertEqual(awake, [b"80000001", b"80000000", b"80000000"])


if __name__ == "__main__":
    unittest.main()
