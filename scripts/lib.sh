# Shared environment of the project's scripts: paths, the Wine prefix of our own, and a private X
# display. Sourced, never run.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ROOT
# A 32-bit prefix, as the program is 32-bit: its programs load the host's 32-bit ODBC. The
# tests run the end-to-end groups in lanes side by side, each with a prefix, a display and a
# database server of its own; KORVA_LANE picks one (1, the default, is the one of everything else).
export KORVA_LANE=${KORVA_LANE:-1}
LanePrefix() { if [ "$1" = 1 ]; then echo "$ROOT/build/wineprefix32"; else echo "$ROOT/build/wineprefix32-lane$1"; fi; }
export WINEPREFIX
WINEPREFIX=$(LanePrefix "$KORVA_LANE")
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono/Gecko installer dialogs when a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The program lives in code page 950; under Wine the ANSI code page follows LANG.
export LANG=zh_TW.UTF-8
export LC_ALL=zh_TW.UTF-8

# Starts Xvfb on a free display, exports DISPLAY and remembers the pid so StopServers ends only
# what we started. KORVA_SCREEN sets its size (1024x768x24 unless given).
XVFB_PID=
StartXvfb() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${KORVA_SCREEN:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "could not start Xvfb" >&2
  return 1
}

# A Wine server of our prefix on a private display, kept up for the whole run, with Wine's services
# started by a first program of no consequence, so that none of them holds a later program's
# output open. A server left from an earlier run may have no display, so it is ended first. Needs
# the build's test driver.
StartWine() {
  wineserver -k >/dev/null 2>&1 || true
  StartXvfb
  wineserver -p >/dev/null 2>&1
  wine "$ROOT/build/win/korva-driver.exe" gone NoSuchWindow 1 >/dev/null 2>&1 </dev/null || true
}

StopServers() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
