// Window objects and the catch around every event.
#include "ui/window.h"

#include "ui/application.h"

Window::~Window() {
  if (hwnd_) {
    // Unlinked before the window is destroyed, so the messages DestroyWindow sends go to
    // DefWindowProcA rather than to an object already being torn down.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Window::RegisterWindowClass(const char* className, HICON icon) {
  WNDCLASSEXA existing{sizeof(existing)};
  // Returns early when the class is already registered, so each object of a kind can call this.
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &existing)) return;
  WNDCLASSEXA wc{sizeof(wc)};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  wc.hIcon = icon;
  RegisterClassExA(&wc);
}

HWND Window::CreateHandle(const char* className, const char* caption, DWORD style, DWORD exStyle,
                          int x, int y, int width, int height, HWND owner) {
  // `this` travels as the creation parameter and is picked up at WM_NCCREATE.
  return CreateWindowExA(exStyle, className, caption, style, x, y, width, height, owner, nullptr,
                         GetModuleHandleA(nullptr), this);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE find no object in the user data and get default
  // handling.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  // After this last message, hwnd_ is null, so the destructor does not destroy the window a second
  // time.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  LRESULT result = 0;
  // If the handler throws, result keeps its 0.
  ReportErrors([&] { result = self->HandleMessage(message, wParam, lParam); });
  return result;
}
