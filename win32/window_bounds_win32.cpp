// Restored window bounds in screen coordinates.
#include "win32/window_bounds_win32.h"

RECT RestoredBounds(HWND window) {
  RECT bounds;
  WINDOWPLACEMENT placement{sizeof(placement)};
  // When the window is not minimised, or its placement cannot be read, its own rectangle is
  // already the restored one in screen coordinates.
  if (!IsIconic(window) || !GetWindowPlacement(window, &placement)) {
    GetWindowRect(window, &bounds);
    return bounds;
  }
  bounds = placement.rcNormalPosition;
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return bounds;  // already screen coordinates
  MONITORINFO monitor{sizeof(monitor)};
  if (!GetMonitorInfoA(MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &monitor)) return bounds;
  return WorkspaceToScreen(bounds, monitor);
}

RECT WorkspaceToScreen(const RECT& workspace, const MONITORINFO& monitor) {
  RECT screen = workspace;
  // With a 40-pixel taskbar at the top, rcWork.top minus rcMonitor.top is 40, so a workspace top
  // of 0 becomes a screen top of 40.
  OffsetRect(&screen, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  return screen;
}
