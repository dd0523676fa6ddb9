"""Start-up and settings of the real program: the family picked by the installed name, the
family folder, the settings file read at start and written on close, and the failures of both."""
import os
import unittest

from korva import ProgramTestCase, big5, windows_path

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

    def test_refused_save_keeps_the_program_open_until_a_save_works(self):
        program = self.install("KORVAvsJVM.exe")
        os.mkdir(program.file("APinfo.ini"))  # a folder where the file must go
        program.start()
        for attempt in range(2):
            program.close()
            box = program.message_box()
            self.assertEqual(box["text"], big5("Unable to write to %s." % windows_path(program.file("APinfo.ini"))))
            self.assertEqual(box["icon"], b"stop")
            program.answer()
            self.assertIsNone(program.proc.poll(), "the close must be abandoned (attempt %d)" % attempt)
            program.wait_window()

        os.rmdir(program.file("APinfo.ini"))
        program.close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertIn(b"vHEIGHT=360\r\n", program.read_settings())


if __name__ == "__main__":
    unittest.main()
