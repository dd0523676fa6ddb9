// The restored place of a window, as the settings keep it: in screen coordinates, whichever
// side of which monitor the taskbar is on, and also while the window is minimised.
#include "win32/window_bounds_win32.h"

#include <gtest/gtest.h>

namespace {

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(WindowBoundsTest, WorkspaceCoordinatesCountFromTheWorkArea) {
  const RECT restored = {450, 90, 830, 450};  // as GetWindowPlacement reports it
  struct Case { RECT monitor, work, screen; } cases[] = {
      {{0, 0, 1024, 768}, {0, 0, 1024, 728}, {450, 90, 830, 450}},              // 0: taskbar at the bottom
      {{0, 0, 1024, 768}, {0, 40, 1024, 768}, {450, 130, 830, 490}},            // 1: at the top
      {{0, 0, 1024, 768}, {60, 0, 1024, 768}, {510, 90, 890, 450}},             // 2: at the left
      {{1920, 0, 3200, 1024}, {1980, 0, 3200, 1024}, {510, 90, 890, 450}},      // 3: left of a second monitor
      {{-1280, 0, 0, 1024}, {-1280, 30, 0, 1024}, {450, 120, 830, 480}},        // 4: top of one on the left
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    MONITORINFO monitor{sizeof(monitor)};
    monitor.rcMonitor = cases[i].monitor;
    monitor.rcWork = cases[i].work;
    RECT got = WorkspaceToScreen(restored, monitor);
    EXPECT_TRUE(got == cases[i].screen) << i << ": " << got.left << "," << got.top;
  }
}

TEST(WindowBoundsTest, AMinimisedWindowKeepsItsRestoredPlace) {
  HWND window = CreateWindowExA(0, "STATIC", "bounds", WS_OVERLAPPEDWINDOW, 450, 130, 380, 360, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(window);
  ShowWindow(window, SW_SHOWNORMAL);
  const RECT shown = RestoredBounds(window);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  RECT icon;
  GetWindowRect(window, &icon);
  EXPECT_FALSE(icon == shown);  // the window's own rectangle is now the icon's
  EXPECT_TRUE(RestoredBounds(window) == shown);
  EXPECT_EQ(shown.left, 450);
  EXPECT_EQ(shown.top, 130);
  DestroyWindow(window);
}

}  // namespace
