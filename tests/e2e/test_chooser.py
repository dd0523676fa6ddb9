"""The export folder chooser through the real window: the drive box on Wine's drive letters (two
extra ones mapped in the test prefix: a fixed drive with a label over a Big5 folder tree, and one
whose folder is missing), the folder list with its pictures' order and the folders it leaves
out, opening by double-click and Enter, confirming, leaving without a choice, export folders it
cannot open, an error while navigating, and the poll timer going on while it is open."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from hospital import SqliteHospital
from korva import Driver, ProgramTestCase, big5, driver, unescape, windows_path, wine_reg

CHOOSER = "TSelect_DIR"
VK_RETURN, VK_ESCAPE, VK_DOWN, VK_HOME = 0x0D, 0x1B, 0x28, 0x24


def lines(raw):
    return [unescape(line).decode("cp950") for line in raw.split(b"\n") if line]


DRIVES_KEY = "HKLM\\Software\\Wine\\Drives"


def restart_wine_server():
    """The mount manager reads the drive letters when the Wine server starts."""
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "stdin": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-k"], **quiet)
    subprocess.run(["wineserver", "-p"], **quiet)
    Driver.run("gone", "NoSuchWindow", "1", check=False)  # starts the services, outside any test


class ChooserTest(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        prefix = os.environ.get("WINEPREFIX")
        if not prefix:
            return  # each test skips, and says why
        cls.dosdevices = os.path.join(prefix, "dosdevices")
        cls.tree = tempfile.mkdtemp(prefix="korva-drive-")
        with open(os.path.join(cls.tree, ".windows-label"), "w") as f:
            f.write("KORVADATA")
        # 許功蓋: every second byte is 5C, the byte of a backslash.
        for folder in ["許功蓋/功", "許功蓋/Zed", "許功蓋/apple", "許功蓋/.hidden", "許功蓋/system", "mps/ocsdata"]:
            os.makedirs(os.path.join(cls.tree, folder))
        os.symlink(cls.tree, os.path.join(cls.dosdevices, "m:"))
        os.symlink("/nonexistent/korva-drive", os.path.join(cls.dosdevices, "n:"))
        # A network drive, as Wine makes one: its label is there to be read, and must not be (a
        # share that does not answer would hold the window).
        cls.share = tempfile.mkdtemp(prefix="korva-share-")
        with open(os.path.join(cls.share, ".windows-label"), "w") as f:
            f.write("SHARELABEL")
        os.symlink(cls.share, os.path.join(cls.dosdevices, "o:"))
        wine_reg("add", DRIVES_KEY, "/v", "o:", "/t", "REG_SZ", "/d", "network")
        restart_wine_server()
        Driver.run("attrib", "M:\\許功蓋\\system", "+s")

    @classmethod
    def tearDownClass(cls):
        if not hasattr(cls, "tree"):
            return
        for letter in ("m:", "n:", "o:"):
            os.unlink(os.path.join(cls.dosdevices, letter))
        wine_reg("delete", DRIVES_KEY, "/v", "o:")
        shutil.rmtree(cls.tree, ignore_errors=True)
        shutil.rmtree(cls.share, ignore_errors=True)
        restart_wine_server()

    def start(self, export, env=None, settings=""):
        program = self.install("KORVAvsJVM.exe")
        program.write_settings("[KORVAvsJVM]\nexportDIR=%s\n%s" % (export, settings))
        program.start(env=env)
        program.unlock()
        return program

    def open_chooser(self, program):
        program.click("SpeedButton5")
        Driver.run("wait", CHOOSER, "10000")
        time.sleep(0.3)

    def folders(self):
        return lines(driver("list", CHOOSER, "DirectoryListBox1"))

    def drives(self):
        return lines(driver("combo", CHOOSER, "DriveComboBox1"))

    def rect_of(self, name):
        for line in driver("dump", CHOOSER).split(b"\n"):
            fields = line.split(b"\t")
            if fields[0] == name.encode():
                return tuple(int(v) for v in fields[7].split(b","))
        self.fail("no " + name)

    def chooser_open(self):
        return Driver.run("wait", CHOOSER, "300", check=False).returncode == 0

    def close_chooser(self, how):
        if how == "escape":
            driver("press", CHOOSER, str(VK_ESCAPE))
        elif how == "exit button":
            driver("click", CHOOSER, "DIR.BitBtn1")
        else:
            driver("clickcaption", CHOOSER, "close")
        Driver.run("hidden", CHOOSER, "5000")

    def test_drives_folders_and_confirming(self):
        program = self.start("m:\\許功蓋")
        self.open_chooser(program)
        # Centred over the main window.
        main, chooser = program.rect(), self.rect_of("window")
        self.assertLessEqual(abs((main[0] + main[2] // 2) - (chooser[0] + chooser[2] // 2)), 2)
        self.assertLessEqual(abs((main[1] + main[3] // 2) - (chooser[1] + chooser[3] // 2)), 2)
        drives = self.drives()
        self.assertIn("*m: [korvadata]", drives)  # the current drive, its label in lower case
        self.assertIn("c: []", drives)
        self.assertIn("o: []", drives)  # a network drive's label is never read
        self.assertFalse([d for d in drives if d.lstrip("*").startswith("n:")])  # its folder is gone
        # The root, the current folder, then its sub-folders without regard to case; hidden and
        # system folders are left out.
        self.assertEqual(self.folders(), ["m:\\", "許功蓋", "apple", "Zed", "功"])
        self.assertEqual(driver("text", CHOOSER, "DIR.Label1"), big5("m:\\許功蓋"))
        # The list grows with the window.
        driver("resize", CHOOSER, "400", "400")
        time.sleep(0.3)
        self.assertGreater(self.rect_of("DirectoryListBox1")[2], 380)
        self.assertGreater(self.rect_of("DirectoryListBox1")[3], 300)

        # A double-click on a sub-folder opens it; Enter on the root's item opens the root.
        driver("dblclickitem", CHOOSER, "DirectoryListBox1", "4")
        self.assertEqual(self.folders(), ["m:\\", "許功蓋", "功"])
        driver("clickat", CHOOSER, "DirectoryListBox1")
        driver("press", CHOOSER, str(VK_HOME), str(VK_RETURN))
        self.assertEqual(self.folders(), ["m:\\", "mps", "許功蓋"])

        # Confirmed at a root: with its backslash; elsewhere: without one.
        driver("click", CHOOSER, "DIR.SpeedButton1")
        Driver.run("hidden", CHOOSER, "5000")
        self.assertEqual(program.text("Edit5"), b"m:\\")
        self.assertIn(b"exportDIR=m:\\\r\n", program.read_settings())
        self.open_chooser(program)
        driver("dblclickitem", CHOOSER, "DirectoryListBox1", "1")
        driver("dblclickitem", CHOOSER, "DirectoryListBox1", "2")
        self.assertEqual(self.folders(), ["m:\\", "mps", "ocsdata"])
        driver("click", CHOOSER, "DIR.SpeedButton1")
        Driver.run("hidden", CHOOSER, "5000")
        self.assertEqual(program.text("Edit5"), b"m:\\mps\\ocsdata")

    def test_leaving_without_a_choice_saves_all_the_same(self):
        program = self.start("m:\\許功蓋")
        for how in ("escape", "exit button", "close box"):
            with self.subTest(how=how):
                os.remove(program.file("APinfo.ini"))
                self.open_chooser(program)
                driver("dblclickitem", CHOOSER, "DirectoryListBox1", "0")
                self.close_chooser(how)
                self.assertEqual(program.text("Edit5"), big5("m:\\許功蓋"))
                self.assertIn(big5("exportDIR=m:\\許功蓋\r\n"), program.read_settings())

    def test_export_folders_it_cannot_open_leave_the_lists(self):
        program = self.start("m:\\mps")
        self.open_chooser(program)
        self.assertEqual(self.folders(), ["m:\\", "mps", "ocsdata"])
        self.close_chooser("escape")
        cases = [
            ("\\\\server\\share\\x", ["m:\\", "mps", "ocsdata"]),  # a network path
            ("1:\\x", ["m:\\", "mps", "ocsdata"]),                 # no drive letter
            ("n:\\x", ["m:\\", "mps", "ocsdata"]),                 # a drive that is not there
            ("m:\\mps\\missing", ["m:\\", "mps", "ocsdata"]),      # the list's drive, no folder
            ("c:\\no\\such", ["c:\\", "users", "windows"]),        # another drive, no folder: its root
        ]
        for export, shown in cases:
            with self.subTest(export=export):
                program.set_text("Edit5", export)
                self.open_chooser(program)
                self.assertTrue(program.no_message_box())  # silently
                listed = [f.lower() for f in self.folders()]
                self.assertEqual([f for f in listed if f in shown], shown)
                self.close_chooser("escape")
                self.assertEqual(program.text("Edit5"), big5(export))

    def test_a_navigation_error_is_shown_and_the_chooser_stays(self):
        program = self.start("m:\\許功蓋")
        self.open_chooser(program)
        apple = os.path.join(self.tree, "許功蓋", "apple")
        shutil.rmtree(apple)  # gone since it was listed
        self.addCleanup(os.makedirs, apple)
        driver("dblclickitem", CHOOSER, "DirectoryListBox1", "2")
        box = program.message_box()
        self.assertEqual(box["icon"], b"stop")
        self.assertTrue(box["text"])
        program.answer()
        self.assertTrue(self.chooser_open())
        self.assertEqual(self.folders(), ["m:\\", "許功蓋", "apple", "Zed", "功"])  # as it was
        self.close_chooser("escape")


class ChooserWhileRunningTest(ProgramTestCase):
    def test_ticks_go_on_while_the_chooser_is_open(self):
        hospital, _, export = SqliteHospital.prepare(self)
        program = self.install("KORVAvsJVM.exe")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\nexportDIR=%s\n"
                               % windows_path(export))
        program.start(env=hospital.env())
        program.click("SpeedButton3")
        program.unlock()
        program.click("SpeedButton5")
        Driver.run("wait", CHOOSER, "10000")
        hospital.insert(1, "H", "N", "A1", "0123456789" * 20)
        hospital.insert(2, "D", "N", "A1", "one drug", bsn=1)
        self.wait_for(lambda: hospital.st(1) == b"2", "an order written while the chooser is open", 30)
        driver("press", CHOOSER, str(VK_ESCAPE))
        Driver.run("hidden", CHOOSER, "5000")


if __name__ == "__main__":
    unittest.main()
