"""Faults against the real program on the PostgreSQL server: the process killed at random
moments of a long scan and started again, and an order whose marking the database refuses
across restarts. Whatever happens, every order ends with exactly one complete exchange file and
its rows marked, and nothing else is left in the export folder.

KORVA_KILLS sets how many times the long scan is killed (3 by default; the reliability run
uses 20)."""
import os
import random
import time

import test_bridge
from hospital import PostgresHospital

ORDERS = 2000
DETAILS = 2
KILLS = int(os.environ.get("KORVA_KILLS", "3"))


def header_text(order):
    return "H" * 177 + "BAG%05d" % order


def detail_text(order, detail):
    return "detail %d of order %d;" % (detail, order)


def pending_rows():
    sn = 1
    for order in range(ORDERS):
        header = sn
        dno = "K%05d" % order
        yield (sn, None, "H", "1", "N", "1", dno, header_text(order))
        sn += 1
        for detail in range(DETAILS):
            yield (sn, header, "D", "1", "N", "1", dno, detail_text(order, detail))
            sn += 1


def expected_file(order):
    details = "".join(detail_text(order, d) for d in range(DETAILS))
    return ("|JVPHEAD|" + header_text(order) + "|JVPEND||JVMHEAD|" + details + "|JVMEND|").encode()


class FaultTest(test_bridge.BridgeTestCase):
    Hospital = PostgresHospital

    def pending(self):
        return int(self.hospital.query("SELECT count(*) FROM MedicineBAG2 WHERE ST='1'"))

    def restart(self, program):
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")

    def assert_each_order_once(self, orders):
        names = sorted(os.listdir(self.export))
        self.assertEqual([n.split("_")[0] for n in names], ["K%05d" % o for o in range(orders)],
                         "not one file per order, or something else in the folder")
        for order, name in enumerate(names):
            with open(os.path.join(self.export, name), "rb") as f:
                self.assertEqual(f.read(), expected_file(order), name)
        self.assertEqual(self.pending(), 0)

    def test_killed_at_random_moments_of_a_long_scan(self):
        self.hospital.copy(pending_rows())
        program = self.start_running()
        rng = random.Random(int(os.environ.get("KORVA_SEED", time.time())))
        for kill in range(KILLS):
            # Somewhere in what is left of the scan, files being written all the while, with
            # room left for the kills still to come.
            done = len(os.listdir(self.export))
            share = (ORDERS - done) // (KILLS - kill + 1)
            self.assertGreater(share, 1, "no room left for kill %d" % (kill + 1))
            target = done + rng.randint(1, 2 * share - 1)
            deadline = time.time() + 60
            while len(os.listdir(self.export)) < target:  # watched closely: the kill lands near it
                self.assertLess(time.time(), deadline, "the scan did not reach order %d" % target)
                time.sleep(0.002)
            time.sleep(rng.random() * 0.002)
            program.proc.kill()
            program.proc.wait()
            self.restart(program)
        self.wait_for(lambda: self.pending() == 0, "every order", 120)
        self.assert_each_order_once(ORDERS)
        self.assertEqual(self.in_flight(program), set())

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

    def test_an_order_whose_marking_is_refused_gets_one_file_across_restarts(self):
        self.insert_order(1, "N", "A1", "first order", ["d"])
        self.hospital.refuse_updates_of(1)
        program = self.start_running()
        for restart in range(3):
            self.assertEqual(program.message_box(15000)["icon"], b"stop")  # the marking refused
            program.stop()
            self.assertEqual(len(os.listdir(self.export)), 1)
            self.restart(program)
        self.assertEqual(program.message_box(15000)["icon"], b"stop")
        self.hospital.allow_updates()
        program.answer()
        self.wait_for(lambda: self.hospital.st(1) == b"2" and self.hospital.st(2) == b"2", "the marking", 20)
        self.assertEqual(len(os.listdir(self.export)), 1)
