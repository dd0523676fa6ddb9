"""Harness for end-to-end tests: installs the real program under a chosen name in a fresh
folder, starts it under Wine, and works it through korva-driver the way a user would.

Texts are compared as code page 950 bytes, exactly as the program holds them."""
import os
import shutil
import sys
import subprocess
import tempfile
import time
import unittest

import lane  # noqa: F401  (the lane's environment, before anything reads it)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXE = os.environ.get("KORVA_EXE", os.path.join(ROOT, "build", "win", "KORVAvsJVM.exe"))
DRIVER = os.environ.get("KORVA_DRIVER", os.path.join(ROOT, "build", "win", "korva-driver.exe"))
MAIN = "Tmain_BAG"


def big5(text):
    return text.encode("cp950")


def windows_path(path):
    """How a Unix path looks to the program under Wine (drive Z: is the Unix root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unescape(raw):
    """Undoes the driver's escaping of \\, CR, LF and tab; two-byte characters pass whole."""
    out = bytearray()
    i = 0
    while i < len(raw):
        b = raw[i]
        if 0x81 <= b <= 0xFE and i + 1 < len(raw):
            out += raw[i:i + 2]
            i += 2
        elif b == 0x5C and i + 1 < len(raw):
            out += {ord("\\"): b"\\", ord("r"): b"\r", ord("n"): b"\n", ord("t"): b"\t"}[raw[i + 1]]
            i += 2
        else:
            out.append(b)
            i += 1
    return bytes(out)


class Control:
    def __init__(self, fields):
        self.name = fields[0].decode()
        self.cls = fields[1].decode()
        self.id = int(fields[2])
        self.shown = fields[3] == b"1"      # its own visible style
        self.visible = fields[4] == b"1"    # really on screen (its parents shown too)
        self.enabled = fields[5] == b"1"
        self.checked = {b"1": True, b"0": False}.get(fields[6])
        self.rect = tuple(int(v) for v in fields[7].split(b","))
        self.text = unescape(fields[8])


class Driver:
    # Commands that only look: one whose process ended without a word (not a refusal, which
    # always says why) is asked once more. Under a loaded machine a Wine process now and then
    # fails to start; a command that acts is never repeated, lest it act twice.
    LOOKING = {"text", "dump", "list", "combo", "focus", "tab", "rect", "boxes", "msgbox", "trayicon",
               "menuitems", "menu", "foreground", "toplevels", "wait", "hidden", "gone"}

    @staticmethod
    def run(*args, check=True, timeout=60, program=None, env=None):
        """`program`: with two copies running, the folder of the one whose windows are meant;
        `env`: what the driver's environment differs in (another Wine prefix: another console)."""
        for attempt in range(2):
            result = Driver._run_once(args, timeout, program, env)
            unexplained = result.returncode != 0 and not result.stderr.strip()
            if not (unexplained and args and args[0] in Driver.LOOKING and attempt == 0):
                break
            time.sleep(0.2)
        if check and result.returncode != 0:
            raise AssertionError("korva-driver %s failed (exit code %d): %s" % (
                " ".join(map(str, args)), result.returncode, result.stderr.decode(errors="replace")))
        return result

    @staticmethod
    def _run_once(args, timeout, program=None, env=None):
        # Output goes through files, not pipes: a Wine process may start the Wine server and
        # its services, which inherit the pipes and would keep them open long after.
        argv = ["wine", DRIVER, *[a if isinstance(a, str) else a.decode("cp950") for a in args]]
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            env = {**os.environ, **(env or {}), **({"KORVA_DRIVER_PROGRAM": program} if program else {})}
            code = subprocess.run(argv, stdout=out, stderr=err, timeout=timeout, env=env).returncode
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(argv, code, out.read(), err.read())


def wine_reg(*args):
    """`wine reg` in the prefix of the tests, forcing, quiet; fails the test when it fails."""
    subprocess.run(["wine", "reg"] + list(args) + ["/f"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def driver(*args):
    """A driver command's output, the command having succeeded."""
    return Driver.run(*args).stdout


class Program:
    """One installed copy of the program in a folder of its own."""

    def __init__(self, name, folder=None):
        self.folder = folder or tempfile.mkdtemp(prefix="korva-e2e-")
        self.name = name
        self.path = os.path.join(self.folder, name)
        shutil.copyfile(EXE, self.path)
        self.proc = None
        # Set when another copy runs beside this one: the driver then works this one's windows.
        self.pinned = False
        # The environment of another console (a Wine prefix of its own) it runs on, if it does.
        self.console = None

    def _driver(self, *args, **kwargs):
        return Driver.run(*args, program=os.path.basename(self.folder) if self.pinned else None, env=self.console,
                          **kwargs)

    # Files beside the program.
    def file(self, name):
        return os.path.join(self.folder, name)

    def write_settings(self, text):
        with open(self.file("APinfo.ini"), "wb") as f:
            f.write(big5(text.replace("\n", "\r\n")))

    def read_settings(self):
        with open(self.file("APinfo.ini"), "rb") as f:
            return f.read()

    def start(self, wait_window=True, env=None, stderr=None):
        """`stderr`, a file, takes what Wine writes of the program (its relay trace, say)."""
        # The driver finds windows by class: another copy still open would answer instead.
        self._driver("gone", MAIN, "10000")
        self.proc = subprocess.Popen(["wine", self.path], cwd=self.folder,
                                     env={**os.environ, **(self.console or {}), **(env or {})},
                                     stdout=subprocess.DEVNULL, stderr=stderr or subprocess.DEVNULL)
        if wait_window:
            self.wait_window()
        return self

    def wait_window(self, ms=20000):
        self._driver("wait", MAIN, str(ms))

    def dump(self):
        out = self._driver("dump", MAIN).stdout
        controls = {}
        for line in out.split(b"\n"):
            if line:
                control = Control(line.split(b"\t"))
                controls.setdefault(control.name, control)
        return controls

    def rect(self):
        return tuple(int(v) for v in self._driver("rect", MAIN).stdout.split())

    def page(self):
        return int(self._driver("tab", MAIN).stdout)

    def message_box(self, ms=10000):
        out = self._driver("msgbox", str(ms)).stdout
        box = {}
        for line in out.split(b"\n"):
            if line:
                key, _, value = line.partition(b"\t")
                box[key.decode()] = unescape(value)
        return box

    def no_message_box(self, ms=500):
        return self._driver("msgbox", str(ms), check=False).returncode != 0

    def answer(self, button=None):
        self._driver("answer", "10000", *([button] if button else []))

    def show_page(self, index):
        """Clicks a page's tab, as a user does."""
        self._driver("page", MAIN, str(index))
        for _ in range(40):
            if self.page() == index:
                return
            time.sleep(0.05)
        raise AssertionError("page %d not shown" % index)

    def text(self, name):
        return self._driver("text", MAIN, name).stdout

    def set_text(self, name, text):
        self._driver("settext", MAIN, name, text)

    def click(self, name):
        self._driver("click", MAIN, name)

    def key(self, name, code):
        self._driver("key", MAIN, name, str(code))

    # Input as a user gives it, through the system: a click lands on whatever is on top at that
    # point, keys go to the control with the focus.
    def click_at(self, name):
        self._driver("clickat", MAIN, name)

    def press(self, *codes):
        self._driver("press", MAIN, *[str(c) for c in codes])

    def focus(self):
        return self._driver("focus", MAIN).stdout.strip().decode()

    def unlock(self):
        """Lifts the settings lock with the service code of the hour, as service staff do."""
        self.show_page(1)
        for attempt in range(2):  # a code typed as the hour turns is refused: once more
            self.set_text("Edit4", time.strftime("%m%d%H"))
            self.key("Edit4", 0x0D)
            if not self.no_message_box(800):
                self.answer()
                continue
            return
        raise AssertionError("the service code was refused")

    def close(self):
        self._driver("close", MAIN)

    def wait_exit(self, seconds=20):
        return self.proc.wait(timeout=seconds)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self._driver("close", MAIN, check=False)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def log_text(self):
        """The program's daily logs, day after day, as the bytes it wrote."""
        folder = os.path.join(self.folder, "log")
        text = b""
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as f:
                text += f.read()
        return text

    def print_log_tail(self, lines=60):
        """The last lines of the program's daily logs, to the test's output."""
        folder = os.path.join(self.folder, "log")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as f:
                tail = f.read().decode("cp950", "replace").splitlines()[-lines:]
            sys.stderr.write("\n== %s, last %d lines\n%s\n" % (os.path.join(folder, name), len(tail), "\n".join(tail)))


class Unanswered:
    """The driver sends the main window WM_NULL every 100 ms from a process of its own, until
    the block ends; `longest` is the longest it waited for an answer (ms), `answers` how many."""

    def __init__(self, work):
        self.stop = os.path.join(work, "stop-probe")
        self.longest = None
        self.answers = 0

    def __enter__(self):
        self._out = tempfile.TemporaryFile()
        self._proc = subprocess.Popen(["wine", DRIVER, "responsive", windows_path(self.stop), "900000"],
                                      stdout=self._out, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while b"probing" not in self._read() and time.time() < deadline:
            time.sleep(0.1)
        return self

    def _read(self):
        self._out.seek(0)
        return self._out.read()

    def __exit__(self, *exc):
        open(self.stop, "w").close()
        self._proc.wait(60)
        os.remove(self.stop)
        for word in self._read().split():
            if word.startswith(b"longest="):
                self.longest = int(word.split(b"=")[1])
            if word.startswith(b"answers="):
                self.answers = int(word.split(b"=")[1])


class ProgramTestCase(unittest.TestCase):
    """Skips, with the reason, when the display and Wine prefix of scripts/test are missing."""

    def setUp(self):
        if not os.environ.get("DISPLAY") or not os.environ.get("WINEPREFIX"):
            self.skipTest("needs DISPLAY and WINEPREFIX: run through scripts/test")
        self.programs = []

    def tearDown(self):
        failed = self._failed()
        for program in self.programs:
            program.stop()
            if failed:
                program.print_log_tail()
            program.remove()

    def _failed(self):
        """The test body failed or raised: its programs' daily logs say what they saw."""
        result = self._outcome.result
        return any(test is self for test, _ in result.failures + result.errors)

    def wait_for(self, condition, what, seconds=15):
        deadline = time.time() + seconds
        while not condition():
            if time.time() > deadline:
                self.fail("gave up waiting for " + what)
            time.sleep(0.2)

    def small_disk(self, folder, size):
        """A disk of `size` (tmpfs: "16k", "64k") mounted on the existing `folder` until the test
        ends: a full disk made real (the tests run as root)."""
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.fail("cannot mount a small tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", folder], stderr=subprocess.DEVNULL)

    @staticmethod
    def fill_disk(path):
        """Another program's file at `path` takes every byte its disk has left."""
        with open(path, "ab", buffering=0) as f:
            try:
                while True:
                    f.write(b"x" * 512)
            except OSError:
                pass

    def install(self, name, folder=None):
        program = Program(name, folder)
        self.programs.append(program)
        return program
