#!/usr/bin/env python3
"""A stand-in for the hospital information system: keeps a SQLite MedicineBAG2 table and places
medicine-bag orders in it the way the hospital does (a header row "H" and its detail rows "D",
ST "1", flag2 = the machine family, FLAG3 = the machine number), all text in Big5.

    hospital_simulator.py DB --init             a fresh table with sample orders for every family
    hospital_simulator.py DB --every 4 --for 30  one more order every 4 s for 30 s (families in turn)
    hospital_simulator.py DB --place TOSHO --place TOSHO  two orders for a TOSHO machine, at once
    hospital_simulator.py DB --status           how many orders are pending and handled
    hospital_simulator.py DB --verify FOLDER JVM  every handled order of a JVM machine has exactly one
                                                exchange file in FOLDER, and no file is for
                                                anything else (exit status 1 when not)"""
import argparse
import collections
import itertools
import os
import sqlite3
import time

CREATE = ("CREATE TABLE MedicineBAG2 (SN integer PRIMARY KEY, BSN integer, KIND char(1), ST char(1), "
          "flag2 char(1), FLAG3 varchar(10), DNO varchar(30), DATA1 varchar(4000))")

PATIENTS = ["王小明", "陳美玲", "林志強", "許功蓋", "張淑芬"]
MEDICINES = [("普拿疼500mg", "1錠"), ("胃乳片", "2錠"), ("維他命B群", "1粒"), ("止咳糖漿10ml", "1包")]
FAMILIES = [("N", "JVM"), ("2", "TOSHO"), ("3", "VITAL")]
FAMILY_CODES = {name: code for code, name in FAMILIES}


def pad(text, width):
    """Left-aligned in a field of `width` bytes of Big5."""
    data = text.encode("cp950")
    return data + b" " * max(0, width - len(data))


def header_text(family, order_no, patient):
    bag = pad(patient + "藥袋", 10)
    if family == "N":
        # The JVM machine reads its fields by position; the bag's name starts at byte 178.
        return pad("%s 一日三次 飯後" % order_no, 177) + bag + pad(" 病床A12", 20)
    return pad(order_no[-6:], 6) + bag + pad(" 一日三次 飯後", 20)


def detail_text(medicine, dose):
    return pad(medicine, 16) + pad(dose, 6)


def next_sn(db):
    return (db.execute("SELECT COALESCE(MAX(SN), 0) FROM MedicineBAG2").fetchone()[0]) + 1


def place_order(db, family, machine, order_no, patient, medicines):
    sn = next_sn(db)
    rows = [(sn, None, "H", family, order_no, header_text(family, order_no, patient))]
    for i, (medicine, dose) in enumerate(medicines, 1):
        rows.append((sn + i, sn, "D", family, order_no, detail_text(medicine, dose)))
    db.execute("BEGIN IMMEDIATE")  # a header and its details appear together
    for sn_, bsn, kind, fam, dno, data in rows:
        db.execute("INSERT INTO MedicineBAG2 VALUES (?, ?, ?, '1', ?, ?, ?, CAST(? AS TEXT))",
                   (sn_, bsn, kind, fam, machine, dno, data))
    db.execute("COMMIT")
    return sn


def init(db):
    db.execute("DROP TABLE IF EXISTS MedicineBAG2")
    db.execute(CREATE)
    for number, (family, name) in enumerate(FAMILIES * 2, 1):
        patient = PATIENTS[number % len(PATIENTS)]
        place_order(db, family, "1", "R%05d" % number, patient, MEDICINES[:1 + number % 3])
    print("hospital: %d sample orders in MedicineBAG2, two per family" % (len(FAMILIES) * 2))


def run(db, every, seconds):
    deadline = time.time() + seconds
    for number in itertools.count(100):
        family, name = FAMILIES[number % 3]
        patient = PATIENTS[number % len(PATIENTS)]
        place_order(db, family, "1", "R%05d" % number, patient, MEDICINES[number % 4:number % 4 + 2])
        print("hospital: order R%05d for a %s machine (%s)" % (number, name, patient), flush=True)
        if time.time() + every > deadline:
            return
        time.sleep(every)


def status(db):
    for family, name in FAMILIES:
        counts = dict(db.execute("SELECT ST, COUNT(*) FROM MedicineBAG2 WHERE KIND='H' AND flag2=? GROUP BY ST",
                                 (family,)).fetchall())
        print("hospital: %-5s orders pending %d, handled %d" % (name, counts.get("1", 0), counts.get("2", 0)))


def verify(db, folder, family):
    """What the bridge promises: no order lost, none packed twice."""
    family = FAMILY_CODES[family]
    files = collections.Counter(name.rsplit("_", 1)[0] for name in os.listdir(folder) if name.endswith(".txt"))
    handled = [dno.decode("cp950") if isinstance(dno, bytes) else dno for (dno,) in db.execute(
        "SELECT DNO FROM MedicineBAG2 WHERE KIND='H' AND flag2=? AND FLAG3='1' AND ST='2'", (family,))]
    pending = db.execute("SELECT COUNT(*) FROM MedicineBAG2 WHERE KIND='H' AND flag2=? AND FLAG3='1' AND ST='1'",
                         (family,)).fetchone()[0]
    lost = [dno for dno in handled if files[dno] == 0]
    doubled = [dno for dno in handled if files[dno] > 1]
    stray = sorted(set(files) - set(handled))
    print("hospital: %d orders handled, %d files, %d pending; lost %s, doubled %s, stray %s" % (
        len(handled), sum(files.values()), pending, lost or "none", doubled or "none", stray or "none"))
    return not (lost or doubled or stray)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("db")
    parser.add_argument("--init", action="store_true")
    parser.add_argument("--every", type=float, default=4.0)
    parser.add_argument("--for", dest="seconds", type=float, default=0)
    parser.add_argument("--place", action="append", default=[], choices=list(FAMILY_CODES))
    parser.add_argument("--status", action="store_true")
    parser.add_argument("--verify", nargs=2, metavar=("FOLDER", "FAMILY"))  # FAMILY: JVM, TOSHO or VITAL
    args = parser.parse_args()
    db = sqlite3.connect(args.db, timeout=30, isolation_level=None)
    if args.init:
        init(db)
    if args.seconds:
        run(db, args.every, args.seconds)
    for number, name in enumerate(args.place, 200):
        place_order(db, FAMILY_CODES[name], "1", "R%05d" % number, PATIENTS[number % len(PATIENTS)], MEDICINES[1:3])
        print("hospital: order R%05d for a %s machine" % (number, name), flush=True)
    if args.status:
        status(db)
    if args.verify and not verify(db, *args.verify):
        raise SystemExit(1)


if __name__ == "__main__":
    main()
