// A window handled by a C++ object: the window procedure finds the object through the window's
// user data and passes every message to HandleMessage. An error escaping a handler is shown in
// the error box and the message loop goes on, so no event can bring the program down.
#pragma once

#include <windows.h>

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND Handle() const { return hwnd_; }

 protected:
  // Registers `className` once, for windows handled by objects of this kind. (Not named
  // RegisterClass: <windows.h> would silently rename that to RegisterClassA.)
  static void RegisterWindowClass(const char* className, HICON icon);
  HWND CreateHandle(const char* className, const char* caption, DWORD style, DWORD exStyle, int x,
                    int y, int width, int height, HWND owner);

  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};
