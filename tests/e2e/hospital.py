"""The hospital's side of the end-to-end tests: a MedicineBAG2 table in SQLite (reached by the
program through the data source tavoDSN) or in the private PostgreSQL server (reached through
the server kind), filled and read the way the hospital system does, in code page 950 bytes."""
import contextlib
import os
import shutil
import sqlite3
import subprocess
import tempfile
import time

import lane  # noqa: F401  (the lane's environment, before anything reads it)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ODBC_DIR = os.path.join(ROOT, "build", "servers", "odbc")

CREATE = ("CREATE TABLE MedicineBAG2 (SN integer, BSN integer, KIND char(1), ST char(1), flag2 char(1), "
          "FLAG3 varchar(10), DNO varchar(30), DATA1 varchar(4000))")


def big5(v):
    return v.encode("cp950") if isinstance(v, str) else v


def jvm_orders(orders, details, dno, header, detail):
    """Rows of pending JVM orders of machine 1, for copy() or an INSERT of many: each header
    (SN counted from 1), then its details, tied to it by both BSN and DNO. `dno(order)`,
    `header(order)` and `detail(order, n)` give the texts."""
    sn = 1
    for order in range(orders):
        first = sn
        yield (sn, None, "H", "1", "N", "1", dno(order), header(order))
        sn += 1
        for n in range(details):
            yield (sn, first, "D", "1", "N", "1", dno(order), detail(order, n))
            sn += 1


class Hospital:
    @classmethod
    def prepare(cls, testcase):
        """A fresh hospital and an export folder in a folder of the test's own, removed after
        it; the test skips (and so fails the run) when the database is not set up."""
        work = tempfile.mkdtemp(prefix="korva-%s-" % cls.name)
        testcase.addCleanup(shutil.rmtree, work, True)
        hospital = cls(work)
        reason = hospital.unavailable()
        if reason:
            testcase.skipTest(reason)
        hospital.reset()
        export = os.path.join(work, "exchange")
        os.mkdir(export)
        return hospital, work, export

    def reset(self):
        self.run("DROP TABLE IF EXISTS Refuse")
        self.run("DROP TABLE IF EXISTS MedicineBAG2")
        self.run(CREATE)

    def pending(self):
        """How many rows are still pending, headers and details together."""
        return int(self.query("SELECT count(*) FROM MedicineBAG2 WHERE ST='1'"))

    def st(self, sn):
        where = "SN IS NULL" if sn is None else "SN=%d" % sn
        return self.query("SELECT ST FROM MedicineBAG2 WHERE " + where)

    def refuse_updates_of(self, sn):
        """Every UPDATE of the row with this SN fails, as a hospital's trigger might make it."""
        self.run("CREATE TABLE Refuse (sn integer)")
        self.run("INSERT INTO Refuse VALUES (%d)" % sn)
        for statement in self.REFUSE_TRIGGER:
            self.run(statement)

    def allow_updates(self):
        self.run("DELETE FROM Refuse")


class SqliteHospital(Hospital):
    name = "sqlite"
    REFUSE_TRIGGER = ["CREATE TRIGGER refuse BEFORE UPDATE ON MedicineBAG2 WHEN OLD.SN IN (SELECT sn FROM Refuse) "
                      "BEGIN SELECT RAISE(ABORT, 'update refused'); END"]

    def __init__(self, folder):
        self.path = os.path.join(folder, "hospital.db")
        self.odbc_ini = os.path.join(folder, "odbc.ini")
        # The driver waits this long for a lock the test itself holds for a moment.
        with open(self.odbc_ini, "w") as f:
            f.write("[tavoDSN]\nDriver=SQLite3\nDatabase=%s\nTimeout=10000\n" % self.path)
        self._holder = None

    def unavailable(self):
        if not os.path.exists(os.path.join(ODBC_DIR, "odbcinst.ini")):
            return "ODBC drivers not configured: run through scripts/test"
        return None

    def env(self):
        return {"ODBCSYSINI": ODBC_DIR, "ODBCINSTINI": "odbcinst.ini", "ODBCINI": self.odbc_ini}

    @contextlib.contextmanager
    def held(self):
        """The whole database held by another program's long transaction (BEGIN EXCLUSIVE): no
        other connection reads or writes it meanwhile. What the test does with the hospital in
        the block goes through that transaction, and is committed at its end."""
        db = sqlite3.connect(self.path, timeout=30, isolation_level=None)
        db.text_factory = bytes
        try:
            db.execute("BEGIN EXCLUSIVE")
            self._holder = db
            yield
            db.execute("COMMIT")
        finally:
            self._holder = None
            db.close()

    def _execute(self, sql, params=()):
        if self._holder is not None:
            return self._holder.execute(sql, params).fetchall()
        db = sqlite3.connect(self.path, timeout=30, isolation_level=None)
        db.text_factory = bytes
        try:
            return db.execute(sql, params).fetchall()
        finally:
            db.close()

    def run(self, sql):
        self._execute(sql)

    def query(self, sql):
        rows = self._execute(sql)
        return rows[0][0] if rows else None

    def copy(self, rows):
        """Many rows at once, as (SN, BSN, KIND, ST, flag2, FLAG3, DNO, DATA1) tuples."""
        db = sqlite3.connect(self.path, timeout=30)
        try:
            db.executemany("INSERT INTO MedicineBAG2 VALUES (?, ?, ?, ?, ?, ?, CAST(? AS TEXT), CAST(? AS TEXT))",
                           [(sn, bsn, kind, st, family, machine, big5(dno), big5(data1))
                            for sn, bsn, kind, st, family, machine, dno, data1 in rows])
            db.commit()
        finally:
            db.close()

    def insert(self, sn, kind, family, dno, data1, bsn=None, machine="1", st="1"):
        self.insert_together([dict(sn=sn, kind=kind, family=family, dno=dno, data1=data1, bsn=bsn, machine=machine,
                                   st=st)])

    def insert_together(self, rows):
        """Rows given as insert()'s arguments, in one transaction: an order's header and its
        details appear together, as the hospital's system writes them."""
        # Texts are bound as bytes and cast to TEXT, which stores every Big5 byte untouched.
        sql = "INSERT INTO MedicineBAG2 VALUES (?, ?, ?, ?, ?, ?, CAST(? AS TEXT), CAST(? AS TEXT))"
        values = [(r["sn"], r.get("bsn"), r["kind"], r.get("st", "1"), r["family"], r.get("machine", "1"),
                   big5(r["dno"]), big5(r["data1"])) for r in rows]
        if self._holder is not None:
            self._holder.executemany(sql, values)
            return
        db = sqlite3.connect(self.path, timeout=30)
        try:
            db.executemany(sql, values)
            db.commit()
        finally:
            db.close()


class PostgresHospital(Hospital):
    name = "postgres"
    REFUSE_TRIGGER = [
        "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF OLD.SN IN (SELECT sn FROM Refuse) "
        "THEN RAISE EXCEPTION 'update refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
        "CREATE TRIGGER refuse BEFORE UPDATE ON MedicineBAG2 FOR EACH ROW EXECUTE FUNCTION refuse()"]

    def __init__(self, folder):
        self.socket = os.environ.get("KORVA_PG_SOCKET", "")
        self.servers = os.environ.get("KORVA_TEST_SERVERS", "")

    def unavailable(self):
        if not self.socket or not os.path.exists(os.path.join(self.socket, ".s.PGSQL.5432")):
            return "PostgreSQL test server not running: run through scripts/test"
        return None

    def env(self):
        return {}

    def _psql(self, sql):
        env = {**os.environ, "PGPASSWORD": "quillmar", "PGCLIENTENCODING": "BIG5"}
        result = subprocess.run(["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", self.socket,
                                 "-U", "turkey", "-d", "KORVA"], input=sql, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if result.returncode != 0:
            raise AssertionError("psql: " + result.stderr.decode(errors="replace"))
        return result.stdout

    def run(self, sql):
        self._psql(sql.encode() + b";\n")

    def session(self):
        """A session of its own (psql), fed its statements through its stdin."""
        return subprocess.Popen(["psql", "-X", "-q", "-h", self.socket, "-U", "turkey", "-d", "KORVA"],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env={**os.environ, "PGPASSWORD": "quillmar"})

    MARKINGS_WAITING = ("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                        "AND wait_event = 'advisory'")

    @contextlib.contextmanager
    def updates_held(self, condition, key):
        """Every UPDATE of a row for which `condition` (of OLD and NEW) holds waits, in a trigger,
        for advisory lock `key`, which another session holds until the block ends: the test picks
        the moment such a marking goes on. MARKINGS_WAITING counts the updates waiting."""
        self.run("CREATE OR REPLACE FUNCTION held%d() RETURNS trigger AS $$ BEGIN IF %s THEN "
                 "PERFORM pg_advisory_lock(%d); PERFORM pg_advisory_unlock(%d); END IF; "
                 "RETURN NEW; END $$ LANGUAGE plpgsql" % (key, condition, key, key))
        self.run("CREATE TRIGGER held%d BEFORE UPDATE ON MedicineBAG2 FOR EACH ROW EXECUTE FUNCTION held%d()"
                 % (key, key))
        holder = self.session()
        try:
            holder.stdin.write(b"SELECT pg_advisory_lock(%d);\n" % key)
            holder.stdin.flush()
            granted = "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted"
            for _ in range(300):
                if self.query(granted) == b"1":
                    break
                time.sleep(0.1)
            else:
                raise AssertionError("the advisory lock %d was never taken" % key)
            yield
        finally:
            holder.stdin.write(b"SELECT pg_advisory_unlock(%d);\n\\q\n" % key)
            holder.stdin.close()
            holder.wait(10)

    @contextlib.contextmanager
    def slow_markings(self, seconds, condition="OLD.KIND = 'H'"):
        """Every UPDATE of a row for which `condition` holds takes `seconds` longer, waiting on
        nothing: a hospital's trigger that does its own slow work."""
        self.run("CREATE OR REPLACE FUNCTION slow_marking() RETURNS trigger AS $$ BEGIN IF %s THEN "
                 "PERFORM pg_sleep(%s); END IF; RETURN NEW; END $$ LANGUAGE plpgsql" % (condition, seconds))
        self.run("CREATE TRIGGER slow_marking BEFORE UPDATE ON MedicineBAG2 FOR EACH ROW EXECUTE FUNCTION slow_marking()")
        try:
            yield
        finally:
            self.run("DROP TRIGGER slow_marking ON MedicineBAG2")

    @contextlib.contextmanager
    def slow_header_reads(self):
        """MedicineBAG2 becomes a view of its rows whose header query (the one that asks for
        kind='H') does not answer before the moment slow_reads_until() sets: a read over a busy
        network or of a big table without its index, holding no lock. Markings go through the
        view at once."""
        self.run("ALTER TABLE MedicineBAG2 RENAME TO medicinebag2_rows")
        self.run("CREATE TABLE slow_reads (until timestamptz)")
        self.run("INSERT INTO slow_reads VALUES (now())")
        self.run("CREATE FUNCTION slow_read() RETURNS boolean AS $$ DECLARE wait float; BEGIN "
                 "IF position($q$kind='H'$q$ in current_query()) > 0 THEN "
                 "SELECT extract(epoch FROM until - clock_timestamp()) INTO wait FROM slow_reads; "
                 "IF wait > 0 THEN PERFORM pg_sleep(wait); END IF; END IF; RETURN true; END $$ "
                 "LANGUAGE plpgsql VOLATILE")
        self.run("CREATE VIEW MedicineBAG2 AS SELECT * FROM medicinebag2_rows WHERE (SELECT slow_read())")
        try:
            yield
        finally:
            self.run("DROP VIEW MedicineBAG2")
            self.run("DROP FUNCTION slow_read()")
            self.run("DROP TABLE slow_reads")
            self.run("ALTER TABLE medicinebag2_rows RENAME TO MedicineBAG2")

    def slow_reads_until(self, seconds):
        """Header queries from now on wait until `seconds` from now (inside slow_header_reads)."""
        self.run("UPDATE slow_reads SET until = clock_timestamp() + interval '%s seconds'" % seconds)

    def query(self, sql):
        out = self._psql(sql.encode() + b";\n")
        return out.rstrip(b"\n") if out else None

    def insert(self, sn, kind, family, dno, data1, bsn=None, machine="1", st="1"):
        self.insert_together([dict(sn=sn, kind=kind, family=family, dno=dno, data1=data1, bsn=bsn, machine=machine,
                                   st=st)])

    def insert_together(self, rows):
        """Rows given as insert()'s arguments, in one transaction: an order's header and its
        details appear together, as the hospital's system writes them."""
        def literal(v):
            if v is None:
                return b"NULL"
            if isinstance(v, int):
                return str(v).encode()
            return b"'" + big5(v).replace(b"'", b"''") + b"'"
        self._psql(b"BEGIN;\n" + b"".join(b"INSERT INTO MedicineBAG2 VALUES (" + b", ".join(
            literal(v) for v in (r["sn"], r.get("bsn"), r["kind"], r.get("st", "1"), r["family"], r.get("machine", "1"),
                                 r["dno"], r["data1"])) + b");\n" for r in rows) + b"COMMIT;\n")

    def copy(self, rows):
        """Many rows at once, as (SN, BSN, KIND, ST, flag2, FLAG3, DNO, DATA1) tuples of plain
        ASCII texts."""
        def field(v):
            return "\\N" if v is None else str(v)
        data = "".join("\t".join(field(v) for v in row) + "\n" for row in rows)
        self._psql(("COPY MedicineBAG2 FROM STDIN;\n" + data + "\\.\n").encode())

    def stop_server(self):
        subprocess.run([self.servers, "stop"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start_server(self):
        subprocess.run([self.servers, "start"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
