"""The tray: the capsule icon for as long as the program runs, the window hidden there when
minimised and brought back, the icon's menu and mouse actions, ending from the tray, the log-off
query, the shell's taskbar re-created, boxes raised while in the tray, and one copy per
installation. The notification area's messages are posted to the icon's window as the shell
posts them; the menu is worked with the keyboard, as a user can."""
import os
import subprocess
import time
import unittest

from hospital import SqliteHospital
from korva import MAIN, Driver, Program, ProgramTestCase, big5, driver, windows_path

WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x201, 0x202, 0x203
WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK = 0x204, 0x205, 0x206
WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK = 0x207, 0x208, 0x209
VK_RETURN, VK_ESCAPE, VK_DOWN = 0x0D, 0x1B, 0x28

MENU_AT_START = ["KORVA vs 包藥機", "-", "狀態: 未啟用", "展開", "結束"]


def menu_items():
    return [line.decode("cp950") for line in driver("menuitems").split(b"\n") if line]


class TrayTestCase(ProgramTestCase):
    def tray(self, mouse_message):
        driver("tray", hex(mouse_message))

    def icon_shown(self):
        return driver("trayicon").strip() == b"1"

    def in_tray(self, program):
        return not program.dump()["window"].visible and driver("toplevels") == b""

    def minimise(self, program):
        driver("clickcaption", MAIN, "min")  # the caption's own button, clicked
        self.wait_for(lambda: self.in_tray(program), "the window in the tray")

    def choose(self, item):
        """Opens the menu with a right-button press and chooses an item with the keyboard."""
        self.tray(WM_RBUTTONDOWN)
        driver("menu", "5000")
        # The first Down selects the first item; the separator is stepped over.
        steps = {"展開": 3, "結束": 4}[item]
        driver("press", "-", *[str(VK_DOWN)] * steps, str(VK_RETURN))

    def shown_in_front(self, program):
        return program.dump()["window"].visible and driver("foreground").strip() == MAIN.encode()


class TrayTest(TrayTestCase):
    def test_minimise_and_back(self):
        program = self.install("KORVAvsJVM.exe").start()
        self.assertTrue(self.icon_shown())  # from the start, with the window shown
        # The 32-bit record, as the shipped program is 32-bit (a 64-bit build gives a larger one).
        self.assertEqual(driver("trayrecord").strip(), b"88")
        place = program.rect()
        program.show_page(1)
        program.click_at("Edit4")

        # Minimised: no window, no taskbar button (no visible top-level window), one icon.
        self.minimise(program)
        self.assertTrue(self.icon_shown())
        # A double-click brings it back where it was, in front, the focus where it was.
        self.tray(WM_LBUTTONDBLCLK)
        self.wait_for(lambda: self.shown_in_front(program), "the window shown")
        self.assertEqual(program.rect(), place)
        self.wait_for(lambda: program.focus() == "Edit4", "the focus back")

        # So does "展開"; while shown, it only brings the window to the front.
        self.minimise(program)
        self.choose("展開")
        self.wait_for(lambda: self.shown_in_front(program), "the window shown by 展開")
        self.assertEqual(program.rect(), place)
        self.choose("展開")
        self.wait_for(lambda: self.shown_in_front(program), "the window still in front")
        self.assertEqual(program.rect(), place)
        self.assertTrue(self.icon_shown())

    def test_mouse_actions_that_do_nothing_and_a_menu_closed_without_a_choice(self):
        program = self.install("KORVAvsJVM.exe").start()
        self.assertEqual(menu_items(), MENU_AT_START)
        for message in (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK,
                        WM_RBUTTONUP):
            self.tray(message)
        self.assertNotEqual(Driver.run("menu", "500", check=False).returncode, 0)
        self.assertTrue(program.no_message_box())
        self.minimise(program)
        self.tray(WM_LBUTTONDOWN)
        self.tray(WM_LBUTTONUP)
        time.sleep(0.5)
        self.assertTrue(self.in_tray(program))  # a single click does not bring it back

        # A right double-click counts by its first press only: the menu; Esc closes it.
        self.tray(WM_RBUTTONDOWN)
        self.tray(WM_RBUTTONDBLCLK)
        driver("menu", "5000")
        driver("press", "-", str(VK_ESCAPE))
        self.wait_for(lambda: Driver.run("menu", "200", check=False).returncode != 0, "the menu closed")
        self.assertTrue(self.in_tray(program))
        self.assertIsNone(program.proc.poll())

    def test_end_from_the_tray(self):
        program = self.install("KORVAvsJVM.exe").start()
        self.minimise(program)
        self.choose("結束")
        self.assertEqual(program.wait_exit(), 0)
        settings = program.read_settings()
        self.assertIn(b"vTOP=130\r\n", settings)  # the window's restored place, not the icon's
        self.assertIn(b"vLEFT=450\r\n", settings)
        self.assertNotEqual(Driver.run("trayicon", check=False).returncode, 0)  # no icon window left

    def test_end_from_the_tray_while_the_folder_chooser_is_open(self):
        program = self.install("KORVAvsJVM.exe")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=HOSP\nSNO=2\n")
        program.start()
        program.unlock()
        program.click("SpeedButton5")
        Driver.run("wait", "TSelect_DIR", "10000")
        self.choose("結束")
        self.assertEqual(program.wait_exit(), 0)
        # Saved by the close, from the window as it was; nothing written after it.
        settings = program.read_settings()
        self.assertIn(b"KORVASQL=HOSP\r\n", settings)
        self.assertIn(b"SNO=2\r\n", settings)

    def test_log_off_query_and_taskbar_re_created(self):
        program = self.install("KORVAvsJVM.exe").start()
        self.minimise(program)
        # Answered at once by both windows, and the settings are written.
        self.assertEqual(driver("endsession"), b"1\n1\n")
        self.assertIn(b"vHEIGHT=360\r\n", program.read_settings())

        # A shell that restarts has lost the icon and says "TaskbarCreated": it comes back.
        driver("traydelete")
        self.assertFalse(self.icon_shown())
        driver("broadcast", "TaskbarCreated")
        self.wait_for(self.icon_shown, "the icon added again")
        self.assertTrue(self.in_tray(program))


class TrayWithTheBridgeTest(TrayTestCase):
    """A program at work on the demo's kind of hospital: SQLite behind the data source."""

    def setUp(self):
        super().setUp()
        self.hospital, _, self.export = SqliteHospital.prepare(self)

    def start_running(self):
        program = self.install("KORVAvsJVM.exe")
        program.write_settings("[KORVAvsJVM]\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\nexportDIR=%s\n"
                               % windows_path(self.export))
        program.start(env=self.hospital.env())
        program.click("SpeedButton3")
        self.wait_for(lambda: program.text("Label5") == big5("執行狀態 機台:1"), "Running")
        return program

    def test_the_status_item_and_polling_in_the_tray(self):
        program = self.start_running()
        self.assertEqual(menu_items()[2], "執行狀態 機台:1")
        program.click("SpeedButton6")
        self.wait_for(lambda: program.dump()["SpeedButton3"].visible, "the lower panel")
        program.click("SpeedButton3")
        self.wait_for(lambda: menu_items()[2] == "停滯狀態", "Paused in the menu")
        program.click("SpeedButton3")
        self.wait_for(lambda: menu_items()[2] == "執行狀態 機台:1", "Running again in the menu")

        # In the tray the bridge goes on: an order placed now is written.
        self.minimise(program)
        self.hospital.insert(1, "H", "N", "A1", "0123456789" * 20)
        self.hospital.insert(2, "D", "N", "A1", "one drug", bsn=1)
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the order written from the tray", seconds=30)
        self.assertEqual(len([f for f in os.listdir(self.export) if f.startswith("A1_")]), 1)
        self.assertTrue(self.in_tray(program))

    def test_an_error_box_raised_in_the_tray_is_seen(self):
        program = self.start_running()
        self.minimise(program)
        self.hospital.insert(1, "H", "N", "A1", "0123456789" * 20)
        self.hospital.insert(2, "D", "N", "A1", "one drug", bsn=1)
        self.hospital.refuse_updates_of(1)
        box = program.message_box(30000)
        self.assertIn(b"update refused", box["text"])
        # On screen, in front of everything, although its program is in the tray.
        self.assertEqual(driver("foreground").strip(), b"#32770")
        self.assertIn(b"#32770", driver("toplevels"))
        self.assertFalse(program.dump()["window"].visible)
        self.hospital.allow_updates()
        program.answer()
        self.wait_for(lambda: self.hospital.st(1) == b"2", "the order marked")


class OneCopyTest(TrayTestCase):
    def start_again(self, program):
        """Starts the same installed file again, as from its shortcut; returns the new process."""
        return subprocess.Popen(["wine", program.path], cwd=program.folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def test_a_second_start_shows_the_running_copy_and_ends(self):
        program = self.install("KORVAvsJVM.exe").start()
        program.write_settings("[KORVAvsJVM]\nSNO=2\n")  # what a second copy would load and rewrite
        self.minimise(program)
        before = program.read_settings()
        second = self.start_again(program)
        self.assertEqual(second.wait(timeout=30), 0)
        self.wait_for(lambda: self.shown_in_front(program), "the running copy in front")
        self.assertEqual(program.read_settings(), before)  # the second copy touched nothing
        self.assertIsNone(program.proc.poll())

        # Another installation (another family, another folder) runs beside it.
        other = Program("KORVAvsTOSHO.exe")
        self.addCleanup(other.remove)
        process = subprocess.Popen(["wine", other.path], cwd=other.folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            self.wait_for(lambda: os.path.isdir(other.file("ToSho")), "the other installation started")
            time.sleep(2)
            self.assertIsNone(process.poll(), "the other installation must keep running")
        finally:
            process.kill()
            process.wait()


if __name__ == "__main__":
    unittest.main()
