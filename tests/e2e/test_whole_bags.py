"""Every bag whole and its own, worked as a hospital's system writes its rows: each row saved in a
transaction of its own (a header two seconds before its drugs, the drugs one every 300 ms), two
pending orders under one order number, an order withdrawn with its drugs left pending and sent
again under its number. The stand-in packaging machine takes every file; what it took is what a
patient would get."""
import os
import shutil
import threading
import time

import test_bridge
import test_one_bag
from hospital import PostgresHospital, SqliteHospital
from korva import big5

DRUGS = 5


def header(order):
    return "H" * 177 + "BAG%07d" % order


def drug(order, n):
    return "drug %d of %d;" % (n, order)


def bag(order, drugs):
    return ("|JVPHEAD|" + header(order) + "|JVPEND||JVMHEAD|" + "".join(drugs) + "|JVMEND|").encode()


class RowByRow(threading.Thread):
    """The hospital's system saving orders one row per transaction: each header, two seconds later
    its drugs one every 300 ms; a new order begun every 0.7 s, so that scans fall at every step."""

    def __init__(self, hospital, orders):
        super().__init__(daemon=True)
        self.events = []
        for order in range(orders):
            sn = 1 + order * 10
            start = order * 0.7
            self.events.append((start, (sn, "H", "R%03d" % order, header(order), None)))
            for n in range(DRUGS):
                self.events.append((start + 2 + 0.3 * n, (sn + 1 + n, "D", "R%03d" % order, drug(order, n), sn)))
        self.events.sort(key=lambda event: event[0])
        self.hospital = hospital
        self.error = None
        self.start()

    def run(self):
        began = time.time()
        try:
            for at, (sn, kind, dno, text, bsn) in self.events:
                time.sleep(max(0, began + at - time.time()))
                self.hospital.insert(sn, kind, "N", dno, text, bsn=bsn)
        except Exception as error:  # the test says so, rather than waiting in vain
            self.error = error


class WholeBags:
    def machine(self):
        machine = test_one_bag.StandInMachine(self.export, 0)
        self.addCleanup(shutil.rmtree, machine.taken, True)
        return machine

    def bags(self, machine):
        """What the machine took, by order number: the contents of every file under it."""
        taken = {}
        for name, path in machine.files():
            with open(path, "rb") as f:
                taken.setdefault(name.split("_")[0], []).append(f.read())
        return taken

    def test_orders_saved_row_by_row_get_whole_bags(self):
        """Also after the program has learnt from orders saved whole to pack at a second look soon
        after their first sight: the rows saved one by one are told apart at that look."""
        orders = 10
        whole = range(500, 520)  # as many as the program learns from
        for link_mode in (0, 1):  # drugs found by order number, by their header's SN
            with self.subTest(link_mode=link_mode):
                self.hospital.reset()
                machine = self.machine()
                program = None
                try:
                    program = self.start_running(link_mode=link_mode)
                    self.hospital.insert_together([row for o in whole for row in (
                        [dict(sn=1000 + 10 * o, kind="H", family="N", dno="R%03d" % o, data1=header(o))] +
                        [dict(sn=1000 + 10 * o + 1 + n, kind="D", family="N", dno="R%03d" % o, data1=drug(o, n),
                              bsn=1000 + 10 * o) for n in range(DRUGS)])])
                    self.wait_for(lambda: self.hospital.pending() == 0, "the orders saved whole", 30)
                    self.wait_for(lambda: big5("醫院系統是整筆儲存處方的") in program.log_text(), "the second look earned")
                    writer = RowByRow(self.hospital, orders)
                    writer.join()
                    self.assertIsNone(writer.error)
                    self.wait_for(lambda: self.hospital.pending() == 0, "every order packed", 60)
                    self.wait_for(lambda: not os.listdir(self.export), "the machine to take the files", 10)
                    self.assertTrue(program.no_message_box())
                except Exception:
                    if program:
                        program.print_log_tail()
                    raise
                finally:
                    machine.stop()
                    if program:
                        program.stop()
                expected = {"R%03d" % o: [bag(o, [drug(o, n) for n in range(DRUGS)])]
                            for o in list(range(orders)) + list(whole)}
                self.assertEqual(self.bags(machine), expected)

    def test_two_pending_orders_under_one_number_are_held_until_one_is_withdrawn(self):
        # Their drugs do not name their headers (BSN empty): which are whose cannot be told.
        for sn, order in ((1, 1), (10, 2)):
            self.hospital.insert(sn, "H", "N", "DUP", header(order))
            for n in range(2):
                self.hospital.insert(sn + 1 + n, "D", "N", "DUP", drug(order, n))
        machine = self.machine()
        try:
            program = self.start_running()
            box = program.message_box()
            self.assertIn(big5("批價序號 DUP 有 2 筆待處理的處方"), box["text"])
            program.answer()
            self.wait_tick()
            self.wait_tick()
            self.assertEqual(self.waiting_list(), [big5("BAG0000001   批價序號重複,暫不包藥"),
                                                   big5("BAG0000002   批價序號重複,暫不包藥")])
            self.assertTrue(program.no_message_box(), "one box for the number, not one per scan")
            self.assertEqual(machine.count, 0)
            self.hospital.run("UPDATE MedicineBAG2 SET ST='9' WHERE SN IN (1, 2, 3)")  # with its drugs
            self.wait_for(lambda: self.hospital.st(10) == b"2", "the other order packed", 30)
            self.wait_for(lambda: machine.count == 1, "the machine to take its file", 10)
        finally:
            machine.stop()
        self.assertEqual(self.bags(machine), {"DUP": [bag(2, [drug(2, 0), drug(2, 1)])]})
        self.assertIn(big5("訂單 SN=1 DNO=DUP 機台=1 暫不包藥: 批價序號重複"), program.log_text())

    def test_a_withdrawn_orders_drugs_stay_out_and_are_told_once(self):
        # Withdrawn with its drugs left pending, then sent again under the same number.
        self.hospital.insert(1, "H", "N", "W1", header(1), st="9")
        for n in range(2):
            self.hospital.insert(2 + n, "D", "N", "W1", drug(1, n), bsn=1)
        self.hospital.insert(20, "H", "N", "W1", header(2))
        self.hospital.insert(21, "D", "N", "W1", drug(2, 0), bsn=20)
        machine = self.machine()
        try:
            program = self.start_running()
            self.wait_for(lambda: self.hospital.st(20) == b"2", "the new order packed", 30)
            self.wait_for(lambda: machine.count == 1, "the machine to take its file", 10)
            self.assertEqual(self.bags(machine), {"W1": [bag(2, [drug(2, 0)])]})
            # The withdrawn order's drugs: nothing packs or marks them; after 15 s one box says so.
            box = program.message_box(30000)
            self.assertIn(big5("有 2 筆藥品資料仍是待處理"), box["text"])
            self.assertIn(b"DNO W1", box["text"])
            program.answer()
            self.wait_tick()
            self.assertEqual(self.waiting_list(), [big5("DNO W1 SN 2   處方已不是待處理,藥品未包未標記"),
                                                   big5("DNO W1 SN 3   處方已不是待處理,藥品未包未標記")])
            self.wait_tick()
            self.assertTrue(program.no_message_box())
        finally:
            machine.stop()
        self.assertEqual(self.hospital.pending(), 2)
        self.assertEqual(machine.count, 1)
        log = program.log_text()
        for sn, n in ((2, 0), (3, 1)):
            self.assertEqual(log.count(big5("藥品資料 SN=%d DNO=W1 機台=1 的處方已不是待處理" % sn)), 1)
            self.assertIn(drug(1, n).encode(), log)


class PostgresWholeBagsTest(WholeBags, test_bridge.BridgeTestCase):
    Hospital = PostgresHospital


class SqliteWholeBagsTest(WholeBags, test_bridge.BridgeTestCase):
    Hospital = SqliteHospital
