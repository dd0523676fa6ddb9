"""The connection profile through the real window: the settings lock, "測試連線+儲存" with the data
source tavoDSN on SQLite (Wine's ODBC reaching the host's unixODBC), a broken data source, data
sources whose own database is not KORVA, and when the button is enabled."""
import os
import sqlite3
import tempfile
import time
import unittest

from hospital import PostgresHospital, SqliteHospital
from korva import MAIN, Driver, ProgramTestCase, big5, unescape, windows_path

VK_RETURN = 0x0D
VK_TAB = 0x09
VK_SPACE = 0x20
VK_X = 0x58
VK_ESCAPE = 0x1B

# What the lock covers at its start place: every field of the settings page.
COVERED = ["Edit1", "RadioButton1", "RadioButton2", "CheckBox1", "Edit2", "Edit3", "ComboBox1", "RadioGroup1.0",
           "RadioGroup1.1", "SpeedButton1", "SpeedButton5", "Edit5"]
ODBC_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                        "build", "servers", "odbc")


class ConnectionTestCase(ProgramTestCase):
    def odbc_env(self, database_path):
        """A data source tavoDSN of this test's own, on the SQLite file given."""
        folder = tempfile.mkdtemp(prefix="korva-odbc-")
        self.addCleanup(lambda: __import__("shutil").rmtree(folder, ignore_errors=True))
        with open(os.path.join(folder, "odbc.ini"), "w") as f:
            f.write("[tavoDSN]\nDriver=SQLite3\nDatabase=%s\n" % database_path)
        if not os.path.exists(os.path.join(ODBC_DIR, "odbcinst.ini")):
            self.skipTest("ODBC drivers not configured: run through scripts/test")
        return {"ODBCSYSINI": ODBC_DIR, "ODBCINSTINI": "odbcinst.ini", "ODBCINI": os.path.join(folder, "odbc.ini")}

    def wait_for_text(self, program, name, text):
        self.wait_for(lambda: program.text(name) == big5(text), "%s to read %s" % (name, text))

    def unlock(self, program):
        program.unlock()


class ConnectAndSaveTest(ConnectionTestCase):
    def test_lock_then_connect_and_save_with_the_data_source(self):
        program = self.install("KORVAvsJVM.exe")
        program.start(env=self.odbc_env(program.file("hospital.db")))

        # Locked: the reminder keyword, then a wrong code.
        program.show_page(1)
        program.set_text("Edit4", "wend")
        program.click("SpeedButton4")
        time.sleep(0.3)
        self.assertEqual(program.text("Edit4"), b"MDH")
        program.click("SpeedButton4")
        box = program.message_box()
        self.assertEqual(box["text"], big5("不正確!!!"))
        self.assertEqual(box["icon"], b"none")
        self.assertEqual(box["caption"], b"Korvavsjvm")
        program.answer()
        self.assertTrue(program.dump()["Panel7"].shown)

        self.unlock(program)
        controls = program.dump()
        self.assertFalse(controls["Panel7"].shown)
        self.assertFalse(controls["Panel5"].shown)
        self.assertFalse(controls["SpeedButton1"].enabled)

        program.set_text("Edit1", "HOSP-SQL")
        program.click("RadioButton2")
        time.sleep(0.3)
        controls = program.dump()
        self.assertTrue(controls["SpeedButton1"].enabled)
        self.assertTrue(controls["Label10"].shown)
        self.assertEqual(controls["Label10"].text, big5("請手動建立以tavoDSN 為名的 ODBC DSN"))

        program.click("SpeedButton1")
        box = program.message_box()
        self.assertEqual(box["text"], big5("連線成功!!!\r\n簽入帳密已記錄!"))
        self.assertEqual(box["icon"], b"none")
        program.answer()
        settings = program.read_settings()
        self.assertIn(b"KORVASQL=HOSP-SQL\r\n", settings)
        self.assertIn(b"vHEIGHT=360\r\n", settings)

        # Back to the server kind hides the hint again.
        program.click("RadioButton1")
        time.sleep(0.3)
        self.assertFalse(program.dump()["Label10"].shown)

    def test_the_data_source_kind_comes_back_after_a_restart(self):
        program = self.install("KORVAvsJVM.exe")
        database = program.file("hospital.db")
        with sqlite3.connect(database) as db:
            db.execute("CREATE TABLE MedicineBAG2 (SN integer, BSN integer, KIND char(1), ST char(1), "
                       "flag2 char(1), FLAG3 varchar(10), DNO varchar(30), DATA1 varchar(4000))")
        env = self.odbc_env(database)
        os.mkdir(program.file("exchange"))
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\n" % windows_path(program.file("exchange")))
        program.start(env=env)
        # Set up as on a new console: "啟用" opens the settings, the data source is chosen.
        program.show_page(2)
        program.click("SpeedButton3")
        self.wait_for(lambda: program.page() == 1, "the settings page")
        program.set_text("Edit1", "HOSPITAL")
        program.click("RadioButton2")
        program.show_page(2)
        program.click("SpeedButton3")
        self.wait_for_text(program, "Label5", "執行狀態 機台:1")
        # Connected by the start button: every key is in the file.
        keys = [line.split(b"=")[0] for line in program.read_settings().split(b"\r\n")[1:] if line]
        self.assertEqual(sorted(keys), sorted(big5(k) for k in ("KORVASQL", "KORVAACC", "KORVAPW", "DEFACC", "SNO", "exportDIR",
                                                  "藥品關連模式", "vTOP", "vLEFT", "vWIDTH", "vHEIGHT", "KORVAKIND")))
        program.close()
        program.wait_exit()
        self.assertIn(b"KORVAKIND=tavoDSN\r\n", program.read_settings())

        # After a power cut: the kind and its hint as set up, and "啟用" runs without the code.
        program.start(env=env)
        controls = program.dump()
        self.assertTrue(controls["RadioButton2"].checked)
        self.assertFalse(controls["RadioButton1"].checked)
        self.assertTrue(controls["Label10"].shown)
        self.assertTrue(controls["Panel7"].shown)
        self.assertEqual(program.page(), 2)
        program.click("SpeedButton3")
        self.wait_for_text(program, "Label5", "執行狀態 機台:1")
        self.assertTrue(program.no_message_box())

        # While Running: the server kind chosen changes nothing until the next connect, and the
        # ticks go on over the data source.
        self.unlock(program)
        program.click("RadioButton1")
        before = program.text("Label7")
        self.wait_for(lambda: program.text("Label7") != before, "a tick", seconds=12)
        self.assertEqual(program.text("Label5"), big5("執行狀態 機台:1"))
        self.assertTrue(program.no_message_box())
        # Back to the data source, "測試連線+儲存" reconnects and says so; still Running.
        program.click("RadioButton2")
        program.click("SpeedButton1")
        self.assertEqual(program.message_box()["text"], big5("連線成功!!!\r\n簽入帳密已記錄!"))
        program.answer()
        self.assertEqual(program.text("Label5"), big5("執行狀態 機台:1"))
        before = program.text("Label7")
        self.wait_for(lambda: program.text("Label7") != before, "a tick after the reconnect", seconds=12)
        self.assertTrue(program.no_message_box())

    def test_the_data_source_kind_needs_a_server_name_all_the_same(self):
        program = self.install("KORVAvsJVM.exe")
        program.start(env=self.odbc_env(program.file("hospital.db")))
        self.unlock(program)
        program.click("RadioButton2")
        program.set_text("Edit2", "someone")  # enables "測試連線+儲存"; the server field stays empty
        program.show_page(0)
        program.show_page(1)
        program.click("SpeedButton1")
        self.wait_for_text(program, "Label5", "請先設定存取KORVA參數")
        self.assertEqual(program.page(), 1)
        self.assertTrue(program.no_message_box())
        self.assertFalse(os.path.exists(program.file("APinfo.ini")))

    def test_broken_data_source_shows_the_driver_text_and_saves_nothing(self):
        program = self.install("KORVAvsJVM.exe")
        program.start(env=self.odbc_env("/nonexistent/folder/hospital.db"))
        self.unlock(program)
        program.set_text("Edit1", "HOSP-SQL")
        program.click("RadioButton2")
        before = program.dump()
        program.click("SpeedButton1")
        box = program.message_box()
        program.answer()
        self.assertNotIn(big5("連線成功"), box["text"])
        self.assertTrue(box["text"], "the driver's message must be shown")
        self.assertEqual(box["icon"], b"none")
        print("broken data source:", box["text"].decode("cp950"))
        self.assertFalse(os.path.exists(program.file("APinfo.ini")))
        after = program.dump()
        self.assertEqual(after["Label5"].text, before["Label5"].text)

    def test_server_kind_without_a_sql_server_driver(self):
        # Only SQLite and PostgreSQL drivers under their own names here: the server kind has none.
        program = self.install("KORVAvsJVM.exe")
        env = self.odbc_env(program.file("hospital.db"))
        with open(os.path.join(os.path.dirname(env["ODBCINI"]), "odbcinst.ini"), "w") as f:
            f.write("[SQLite3]\nDriver=/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so\n")
        env["ODBCSYSINI"] = os.path.dirname(env["ODBCINI"])
        program.start(env=env)
        self.unlock(program)
        program.set_text("Edit1", "HOSP-SQL")
        program.click("SpeedButton1")
        box = program.message_box()
        program.answer()
        self.assertEqual(box["text"], b"No SQL Server ODBC driver is installed")
        self.assertFalse(os.path.exists(program.file("APinfo.ini")))


class DataSourceDatabaseTest(ConnectionTestCase):
    """The data source kind works on KORVA, the database its parameters name, whatever database
    the data source opens by default; a SQLite data source keeps the file it names. Through a
    driver that cannot be told the database, a scan that fails says which one it reached."""

    HEADER = "許功蓋藥品 床號05"
    DETAIL = "乙兀 2包\\"

    def start_running(self, hospital, export, env):
        hospital.insert(1, "H", "N", "A1", self.HEADER)
        hospital.insert(2, "D", "N", "A1", self.DETAIL, bsn=1)
        program = self.install("KORVAvsJVM.exe")
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\n" % windows_path(export))
        program.start(env=env)
        program.show_page(2)
        program.click("SpeedButton3")
        self.wait_for_text(program, "Label5", "執行狀態 機台:1")
        return program

    def postgres_data_source(self, driver):
        """A PostgreSQL hospital and a data source tavoDSN on `driver` whose own database is the
        empty OTHER, as the ODBC administrator makes a SQL Server data source by default: it opens
        the login's default database. No SQL Server runs here: the PostgreSQL driver stands in
        under the SQL Server driver's name (scripts/test-servers), or under a name of no driver
        known to the program."""
        hospital, work, export = PostgresHospital.prepare(self)
        hospital.run("GRANT ALL ON MedicineBAG2 TO xiiyxw")  # the data source kind's own account
        env = {"ODBCSYSINI": ODBC_DIR, "ODBCINSTINI": "odbcinst.ini", "ODBCINI": os.path.join(work, "odbc.ini"),
               "PGCLIENTENCODING": "BIG5"}
        with open(env["ODBCINI"], "w") as f:
            f.write("[tavoDSN]\nDriver=%s\nServername=%s\nPort=5432\nDatabase=OTHER\n" % (driver, hospital.socket))
        if driver != "ODBC Driver 17 for SQL Server":
            with open(os.path.join(work, "odbcinst.ini"), "w") as f:
                f.write("[%s]\nDriver=/usr/lib/i386-linux-gnu/odbc/psqlodbca.so\n" % driver)
            env["ODBCSYSINI"] = work
        return hospital, work, export, env

    def waiting_list(self):
        out = Driver.run("list", MAIN, "ListBox1").stdout
        return [unescape(line) for line in out.split(b"\n") if line]

    def assert_order_done(self, program, hospital, export):
        self.wait_for(lambda: hospital.st(1) == b"2" and hospital.st(2) == b"2", "the order marked")
        files = os.listdir(export)
        self.assertEqual(len(files), 1, files)
        self.assertTrue(files[0].startswith("A1_"), files)
        with open(os.path.join(export, files[0]), "rb") as f:
            self.assertIn(big5(self.DETAIL), f.read())
        self.assertTrue(program.no_message_box())

    def test_sqlite_data_source_uses_its_file(self):
        hospital, work, export = SqliteHospital.prepare(self)
        program = self.start_running(hospital, export, hospital.env())
        self.assert_order_done(program, hospital, export)
        program.stop()
        # The SQLite driver takes a DATABASE keyword for a file's path and makes that file where
        # the program runs: the hospital's file must be the only one.
        for folder in (program.folder, work):
            self.assertEqual([name for name in os.listdir(folder) if name.upper() == "KORVA"], [], folder)

    def test_sql_server_data_source_whose_own_database_is_another(self):
        hospital, work, export, env = self.postgres_data_source("ODBC Driver 17 for SQL Server")
        program = self.start_running(hospital, export, env)
        self.assert_order_done(program, hospital, export)

    def test_a_driver_not_known_keeps_its_database_and_the_scan_says_which(self):
        hospital, work, export, env = self.postgres_data_source("Hospital SQL")
        program = self.start_running(hospital, export, env)
        said = big5("連線的資料庫是 OTHER,不是 KORVA")
        self.wait_for(lambda: any(said in line for line in self.waiting_list()), "the scan's message")
        self.assertEqual(hospital.st(1), b"1")
        self.assertEqual(os.listdir(export), [])


class SettingsLockTest(ConnectionTestCase):
    """Every way into a field behind the lock, refused while it is in place and open once it is
    lifted. The server is stored and the data source reachable, so "測試連線+儲存" is enabled and
    connect and save would succeed if it could be pressed."""

    def start(self):
        program = self.install("KORVAvsJVM.exe")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=HOSP\nKORVAKIND=tavoDSN\n")
        program.start(env=self.odbc_env(program.file("hospital.db")))
        program.show_page(1)
        return program

    def tab_walk(self, program, steps=14):
        """The controls Tab visits from the service-code entry (or the server field)."""
        program.click_at("Edit4" if program.dump()["Edit4"].visible else "Edit1")
        visited = []
        for _ in range(steps):
            program.press(VK_TAB)
            visited.append(program.focus())
        return visited

    def test_tab_and_space(self):
        program = self.start()
        settings = program.read_settings()
        visited = self.tab_walk(program)
        self.assertEqual([name for name in visited if name in COVERED], [], visited)
        for _ in range(3):  # Space on each control Tab reaches: never connect and save
            program.press(VK_TAB, VK_SPACE)
            if not program.no_message_box():
                self.assertEqual(program.message_box()["text"], big5("不正確!!!"))  # the unlock button
                program.answer()
        self.assertEqual(program.read_settings(), settings)

        self.unlock(program)
        visited = self.tab_walk(program)
        for name in ("Edit1", "CheckBox1", "Edit2", "Edit3", "ComboBox1", "SpeedButton1", "Edit5"):
            self.assertIn(name, visited)
        program.click_at("Edit1")
        while program.focus() != "SpeedButton1":
            program.press(VK_TAB)
        program.press(VK_SPACE)
        self.assertEqual(program.message_box()["text"], big5("連線成功!!!\r\n簽入帳密已記錄!"))
        program.answer()

    def test_clicks_at_each_covered_field(self):
        program = self.start()
        before = program.dump()
        for name in COVERED:
            program.click_at(name)
            self.assertNotEqual(program.focus(), name)
        self.assertTrue(program.no_message_box())  # "測試連線+儲存" was not pressed
        after = program.dump()
        for name in COVERED:
            self.assertEqual(after[name].checked, before[name].checked, name)
            self.assertEqual(after[name].text, before[name].text, name)

        self.unlock(program)
        for name in COVERED:
            program.click_at(name)
            if name == "SpeedButton1":
                self.assertEqual(program.message_box()["text"], big5("連線成功!!!\r\n簽入帳密已記錄!"))
                program.answer()
            elif name == "SpeedButton5":  # the folder chooser opens; Esc leaves it
                Driver.run("wait", "TSelect_DIR", "10000")
                Driver.run("press", "TSelect_DIR", str(VK_ESCAPE))
                Driver.run("hidden", "TSelect_DIR", "5000")
            else:
                self.assertEqual(program.focus(), name)
        self.assertFalse(program.dump()["CheckBox1"].checked)  # the click went through

    def test_typing_into_a_covered_field(self):
        program = self.start()
        program.click_at("Edit1")
        program.press(VK_X)
        self.assertEqual(program.text("Edit1"), b"HOSP")
        self.unlock(program)
        program.click_at("Edit1")
        program.press(VK_X)
        self.assertEqual(program.text("Edit1"), b"HOSPx")

    def test_the_start_button_without_a_server_lifts_the_lock(self):
        program = self.install("KORVAvsJVM.exe")
        os.mkdir(program.file("exchange"))
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\n" % windows_path(program.file("exchange")))
        program.start()
        program.show_page(2)
        program.click("SpeedButton3")
        self.wait_for(lambda: program.page() == 1, "the settings page")
        controls = program.dump()
        self.assertFalse(controls["Panel7"].shown)
        self.assertFalse(controls["Panel5"].shown)
        program.click_at("Edit1")
        self.assertEqual(program.focus(), "Edit1")


class TestButtonEnabledTest(ConnectionTestCase):
    def test_enabled_by_loaded_connection_fields(self):
        cases = [
            ("", False),
            ("SNO=3\nexportDIR=c:\\x\nvTOP=10\n", False),
            ("DEFACC=1\n", False),
            ("KORVASQL=db\n", True),
            ("KORVAACC=me\n", True),
            ("KORVAPW=pw\n", True),
            ("DEFACC=0\n", True),
        ]
        for ini, enabled in cases:
            with self.subTest(ini=ini):
                program = self.install("KORVAvsJVM.exe")
                program.write_settings("[KORVAvsJVM]\n" + ini)
                program.start()
                self.assertEqual(program.dump()["SpeedButton1"].enabled, enabled)
                program.stop()

    def test_enabled_by_edits_and_the_default_account_box(self):
        for change in ("Edit2", "Edit3", "CheckBox1"):
            with self.subTest(change=change):
                program = self.install("KORVAvsJVM.exe")
                program.start()
                self.unlock(program)
                if change == "CheckBox1":
                    program.click("CheckBox1")
                else:
                    program.set_text(change, "x")
                time.sleep(0.3)
                self.assertTrue(program.dump()["SpeedButton1"].enabled)
                program.stop()


if __name__ == "__main__":
    unittest.main()
