"""Start-up and settings of the real program: the family picked by the installed name, the
family folder, the settings file read at start and written on close, and the failures of both."""
import os
import shutil
import subprocess
import tempfile
import unittest

from korva import ProgramTestCase, big5, driver, windows_path

DEFAULTS_AFTER = [
    "KORVASQL=", "KORVAACC=", "KORVAPW=", "DEFACC=1", "SNO=1", "exportDIR={export}",
    "藥品關連模式=0", "vTOP=130", "vLEFT=450", "vWIDTH=380", "vHEIGHT=360", "KORVAKIND=MSSQL",
]


def settings_file(lines, **values):
    return big5("[KORVAvsJVM]\r\n" + "".join(line.format(**values) + "\r\n" for line in lines))


class FirstStartTest(ProgramTestCase):
    def test_tosho_in_a_fresh_folder(self):
        program = self.install("KORVAvsTosho.exe").start()
        folder = windows_path(program.folder) + "\\"
        self.assertTrue(os.path.isdir(program.file("ToSho")))
        controls = program.dump()
        self.assertEqual(controls["window"].text, big5("Ornel資訊 (Build 2022.01.21)"))
        self.assertTrue(controls["window"].visible)
        self.assertEqual(controls["Label8"].text, b"ToSho")
        # No server yet: the help page and the hint to set one up.
        self.assertEqual(program.page(), 0)
        self.assertEqual(controls["Label5"].text, big5("請先設定存取KORVA參數"))
        self.assertEqual(controls["Edit5"].text, big5(folder + "ToSho"))
        self.assertIn(big5("\r\n在 %sToSho,產生  包藥機讀入檔.\r\n" % folder), controls["Memo1"].text)
        self.assertEqual(controls["Edit1"].text, b"")
        self.assertTrue(controls["CheckBox1"].checked)
        self.assertEqual(controls["ComboBox1"].text, b"1")
        self.assertTrue(controls["RadioGroup1.0"].checked)
        self.assertTrue(controls["RadioButton1"].checked)
        self.assertFalse(controls["SpeedButton1"].enabled)
        self.assertEqual(controls["Panel7"].rect[:2], (15, 9))  # the lock covers the fields
        self.assertEqual(program.rect(), (450, 130, 380, 360))
        self.assertFalse(os.path.exists(program.file("APinfo.ini")))

        program.close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.read_settings(), settings_file(DEFAULTS_AFTER, export=folder + "ToSho"))

    def test_second_start_with_odd_values(self):
        program = self.install("KORVAvsTosho.exe")
        program.write_settings("[KORVAvsJVM]\n"
                               'KORVASQL=  "db1"  \n'
                               "DEFACC=0\n"
                               "SNO=2\n"
                               "exportDIR=d:\\exchange\n"
                               "藥品關連模式=5\n"
                               "vTOP=0x1A\n"
                               "vLEFT= 7\n"
                               "vWIDTH=$1F4\n"
                               "vHEIGHT=1.5\n")
        program.start()
        controls = program.dump()
        self.assertEqual(program.rect(), (7, 26, 500, 360))  # 1.5 is no integer: the default
        self.assertEqual(controls["Edit1"].text, b"db1")
        self.assertFalse(controls["CheckBox1"].checked)
        self.assertTrue(controls["SpeedButton1"].enabled)  # loading changed the connection fields
        self.assertEqual(controls["ComboBox1"].text, b"2")
        self.assertTrue(controls["RadioGroup1.1"].checked)  # 5 is clamped to the last item
        self.assertIn(big5("在 d:\\exchange,產生"), controls["Memo1"].text)
        # A server is set: the status page, still disconnected.
        self.assertEqual(program.page(), 2)
        self.assertEqual(controls["Label5"].text, big5("斷線狀態"))

        program.close()
        self.assertEqual(program.wait_exit(), 0)
        # Keys already in the file are rewritten in place, the missing ones added at the end.
        self.assertEqual(program.read_settings(), settings_file([
            "KORVASQL=db1", "DEFACC=0", "SNO=2", "exportDIR=d:\\exchange", "藥品關連模式=1",
            "vTOP=26", "vLEFT=7", "vWIDTH=500", "vHEIGHT=360", "KORVAACC=", "KORVAPW=", "KORVAKIND=MSSQL"]))

    def test_family_by_name(self):
        cases = [
            # name, family label, export folder (None: beside the program), folders created
            ("KORVAvsJVM.exe", "JVM", "c:\\mps\\ocsdata", []),
            ("korvavsvital.exe", "VITAL", None, ["VITAL"]),
            ("KORVAvsTOSHO_VITAL.exe", "VITAL", None, ["ToSho", "VITAL"]),
            ("KORVA.exe", "JVM", "c:\\mps\\ocdata", []),  # no family: the box keeps its text
        ]
        for name, label, export, folders in cases:
            with self.subTest(name=name):
                program = self.install(name).start()
                controls = program.dump()
                self.assertEqual(controls["Label8"].text, big5(label))
                expected = export or windows_path(program.file(label))
                self.assertEqual(controls["Edit5"].text, big5(expected))
                self.assertEqual(sorted(f for f in os.listdir(program.folder)
                                        if os.path.isdir(program.file(f)) and f != "log"), folders)
                program.close()
                self.assertEqual(program.wait_exit(), 0)
                self.assertIn(big5("exportDIR=%s\r\n" % expected), program.read_settings())


class StartFailureTest(ProgramTestCase):
    def test_family_folder_blocked_by_a_file(self):
        program = self.install("KORVAvsVITAL.exe")
        with open(program.file("VITAL"), "w") as f:
            f.write("in the way")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=db1\nvLEFT=10\n")
        program.start(wait_window=False)
        box = program.message_box(20000)
        self.assertEqual(box["caption"], b"Korvavsvital")
        self.assertEqual(box["text"], b"I/O error 183.")
        self.assertEqual(box["icon"], b"stop")
        self.assertNotIn(b",", box["buttons"])  # one button, the platform's OK
        program.answer()

        # The window opens all the same, as designed: no settings loaded, no help text.
        program.wait_window()
        controls = program.dump()
        self.assertEqual(controls["Label8"].text, b"VITAL")
        self.assertEqual(program.rect(), (465, 168, 380, 358))
        self.assertEqual(controls["Panel7"].rect[:2], (239, 49))
        self.assertEqual(controls["Edit1"].text, b"")
        self.assertEqual(controls["Edit5"].text, b"c:\\mps\\ocdata")
        self.assertEqual(controls["Memo1"].text, b"")
        self.assertEqual(program.page(), 0)
        self.assertTrue(program.no_message_box())

        # The lock at its design place covers the right of the fields; what it leaves uncovered
        # (the server field, the kind buttons, the default-account box) can be used.
        program.show_page(1)
        for name, reachable in [("Edit1", True), ("RadioButton2", True), ("CheckBox1", True),
                                ("Edit3", False), ("SpeedButton1", False), ("Edit5", False)]:
            program.click_at(name)
            self.assertEqual(program.focus() == name, reachable, name)

        program.close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertIn(b"KORVASQL=\r\n", program.read_settings())
        self.assertIn(b"vLEFT=465\r\n", program.read_settings())

    def test_a_refused_save_is_said_and_never_keeps_the_program_open(self):
        program = self.install("KORVAvsJVM.exe")
        settings = windows_path(program.file("APinfo.ini"))
        os.mkdir(program.file("APinfo.ini"))  # a folder where the file must go
        program.start(wait_window=False)
        # Said at start, naming the file: nothing the program saves would reach it.
        box = program.message_box(20000)
        self.assertIn(big5("本程式無法寫入自己的資料夾, 所以不會啟用") + b"", box["text"])
        self.assertIn(big5(settings + "\r\n(File access denied)"), box["text"])
        program.answer()
        program.wait_window()

        # A log-off has nobody to answer a box: the log hears of it, and the answer is yes.
        self.assertEqual(driver("logoff"), b"1\n")
        self.assertTrue(program.no_message_box())
        self.assertIsNone(program.proc.poll())  # Windows ends it after the answer; here it stays

        # A person closing is told once what was not saved, and the program closes.
        program.close()
        box = program.message_box()
        self.assertTrue(box["text"].startswith(big5("設定未能儲存到\r\n" + settings + "\r\n(Unable to write to ")),
                        box["text"])
        program.answer()
        self.assertEqual(program.wait_exit(), 0)
        self.assertTrue(os.path.isdir(program.file("APinfo.ini")))
        self.assertIn(big5("設定未能儲存到 / " + settings), program.log_text())


class ConsoleRulesTest(ProgramTestCase):
    """What Windows enforces on a console and Wine does not, made to bite where Wine can."""

    def test_another_ansi_code_page_is_named_and_nothing_starts(self):
        program = self.install("KORVAvsJVM.exe")
        # Under Wine the ANSI code page follows the locale of the process: 1252 here.
        program.start(wait_window=False, env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        box = program.message_box(20000)
        self.assertEqual(box["caption"], b"KORVAvs")
        self.assertIn(big5("系統地區設定不是「中文(繁體，台灣)」"), box["text"])
        self.assertIn(b"system locale is not Chinese (Traditional, Taiwan)", box["text"])
        self.assertIn(b"ANSI code page: 1252", box["text"])
        self.assertEqual(box["icon"], b"stop")
        program.answer()
        self.assertEqual(program.wait_exit(), 1)
        self.assertEqual(sorted(os.listdir(program.folder)), ["KORVAvsJVM.exe"])  # nothing touched

    def test_a_program_folder_it_cannot_write_is_named_and_nothing_starts_or_is_lost(self):
        # As under Program Files for a standard user: neither the folder nor the settings file
        # takes a write. (Tests run as root, whom chmod does not stop; an immutable file does.)
        export = tempfile.mkdtemp(prefix="korva-export-")
        self.addCleanup(shutil.rmtree, export, True)
        program = self.install("KORVAvsTOSHO.exe")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=db1\nexportDIR=%s\n" % windows_path(export))
        before = program.read_settings()
        locked = [program.file("APinfo.ini"), program.folder]
        subprocess.run(["chattr", "+i"] + locked, check=True)
        try:
            program.start(wait_window=False)
            box = program.message_box(20000)
            folder = windows_path(program.folder) + "\\"
            self.assertIn(big5("所以不會啟用, 也不會處理任何訂單:\r\n" + folder + "\r\n(File access denied)"),
                          box["text"])
            self.assertIn(big5("「修改」權限"), box["text"])
            program.answer()
            program.wait_window()
            # The settings were read all the same, and the window says what they are.
            self.assertEqual(program.dump()["Edit5"].text, big5(windows_path(export)))

            # The start button says it again and does not connect.
            program.click("SpeedButton3")
            self.assertIn(big5(folder + "\r\n(File access denied)"), program.message_box()["text"])
            program.answer()
            self.assertEqual(program.dump()["Label5"].text, big5("斷線狀態"))

            program.close()
            self.assertIn(big5("設定未能儲存到"), program.message_box()["text"])
            program.answer()
            self.assertEqual(program.wait_exit(), 0)
        finally:
            subprocess.run(["chattr", "-i"] + locked, check=True)
        self.assertEqual(program.read_settings(), before)
        self.assertEqual(sorted(os.listdir(program.folder)), ["APinfo.ini", "KORVAvsTOSHO.exe"])
        self.assertEqual(os.listdir(export), [])

if __name__ == "__main__":
    unittest.main()
