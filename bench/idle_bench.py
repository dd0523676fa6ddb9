"""The program left alone on an empty table, as on a pharmacy's console at night: Running for
MINUTES, then Paused for MINUTES, ticking every 5 seconds against SQLite (the data source kind).
Prints the CPU time per tick, its own and the Wine server's, and the program's resident memory
as it goes, from the kernel's accounting (/proc).

Run through scripts/bench idle [MINUTES] (default 10), which starts Wine and the display.
"""
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from hospital import SqliteHospital  # noqa: E402
from korva import Program, big5, windows_path  # noqa: E402

TICK = 5
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def processes(fragment):
    """Pids whose command line holds `fragment`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if fragment.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def our_wine_server():
    """The Wine server of this prefix: other prefixes on the machine have servers of their own."""
    wanted = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()
    for pid in processes("wineserver"):
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                if wanted in f.read().split(b"\0"):
                    return pid
        except OSError:
            pass
    raise SystemExit("no Wine server of this prefix is running")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def watch(program, state, minutes):
    pid = processes(program.path)[0]
    server = our_wine_server()
    print("%s for %d min" % (state, minutes), flush=True)
    samples = []
    start = (time.time(), cpu_seconds(pid), cpu_seconds(server))
    memory = [resident_kb(pid)]
    print("  start: %d kB resident" % memory[0], flush=True)
    step = 60
    for minute in range(1, minutes + 1):
        before = (time.time(), cpu_seconds(pid), cpu_seconds(server))
        time.sleep(step)
        after = (time.time(), cpu_seconds(pid), cpu_seconds(server))
        ticks = (after[0] - before[0]) / TICK
        samples.append(((after[1] - before[1]) / ticks * 1e3, (after[2] - before[2]) / ticks * 1e3))
        memory.append(resident_kb(pid))
        if minute % 5 == 0 or minute == minutes:
            print("  %3d min: %d kB resident, this minute %.3f ms CPU per tick (Wine server %.3f)" % (
                minute, memory[-1], samples[-1][0], samples[-1][1]), flush=True)
    end = (time.time(), cpu_seconds(pid), cpu_seconds(server))
    ticks = (end[0] - start[0]) / TICK
    own = [s[0] for s in samples]
    print("  %s: CPU per tick %.3f ms (minutes: min %.3f / median %.3f / max %.3f), Wine server %.3f ms; "
          "resident %d kB at start, %d kB at the end, %d kB at most" % (
              state, (end[1] - start[1]) / ticks * 1e3, min(own), statistics.median(own), max(own),
              (end[2] - start[2]) / ticks * 1e3, memory[0], memory[-1], max(memory)), flush=True)


def main():
    minutes = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    work = tempfile.mkdtemp(prefix="korva-idle-")
    hospital = SqliteHospital(work)
    reason = hospital.unavailable()
    if reason:
        raise SystemExit(reason)
    hospital.reset()
    export = os.path.join(work, "exchange")
    os.mkdir(export)
    os.mkdir(os.path.join(work, "program"))
    program = Program("KORVAvsJVM.exe", os.path.join(work, "program"))
    program.write_settings("[KORVAvsJVM]\nKORVASQL=HOSPITAL\nKORVAKIND=tavoDSN\nexportDIR=%s\n" % windows_path(export))
    try:
        program.start(env=hospital.env())
        program.click("SpeedButton3")
        if program.text("Label5") != big5("執行狀態 機台:1"):
            raise SystemExit("the program did not start running")
        time.sleep(TICK * 2)  # the first scans connect and settle
        watch(program, "Running", minutes)
        program.click("SpeedButton6")  # the lower panel with the start/pause button
        program.click("SpeedButton3")
        if program.text("Label5") != big5("停滯狀態"):
            raise SystemExit("the program did not pause")
        watch(program, "Paused", minutes)
    finally:
        program.stop()
        program.remove()


if __name__ == "__main__":
    main()
