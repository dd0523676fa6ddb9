// A control's messages seen by a handler of ours first, the control's own procedure called for
// the rest. Done with SetWindowLongPtr rather than the common controls' SetWindowSubclass, which
// versions of that library loaded without a manifest offer by ordinal only: the program then
// imports nothing that an older console's common controls might lack by name.
#pragma once

#include <windows.h>

class ControlSubclass {
 public:
  // Sees each message first; what it leaves to the control it passes to
  // CallWindowProcA(original, ...).
  using Handler = LRESULT (*)(void* owner, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC original);

  ControlSubclass() = default;
  ControlSubclass(const ControlSubclass&) = delete;
  ControlSubclass& operator=(const ControlSubclass&) = delete;
  ~ControlSubclass() { Detach(); }

  void Attach(HWND control, Handler handler, void* owner);

 private:
  void Detach();
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND control_ = nullptr;
  Handler handler_ = nullptr;
  void* owner_ = nullptr;
  WNDPROC original_ = nullptr;
};
