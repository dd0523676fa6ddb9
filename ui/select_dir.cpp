// The export folder chooser window.
#include "ui/select_dir.h"

void SelectDir::Create(HWND owner) {
  RegisterWindowClass(kSelectDirClass, nullptr);
  CreateHandle(kSelectDirClass, "Select_DIR", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, CW_USEDEFAULT,
               CW_USEDEFAULT, 244, 287, owner);
}

LRESULT SelectDir::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ShowWindow(Handle(), SW_HIDE);  // kept for the next opening
    return 0;
  }
  return Window::HandleMessage(message, wParam, lParam);
}
