// Where a top-level window is when it is not minimised, in screen coordinates.
#pragma once

#include <windows.h>

// The window's restored place and size, also while it is minimised (its own rectangle is then
// the icon's). This is what the settings keep, and what MoveWindow takes back at the next start.
RECT RestoredBounds(HWND window);

// GetWindowPlacement gives a top-level window's restored rectangle in workspace coordinates,
// which count from the work area of its monitor: with the taskbar at the top or left they are
// off from screen coordinates by the taskbar's size.
RECT WorkspaceToScreen(const RECT& workspace, const MONITORINFO& monitor);
