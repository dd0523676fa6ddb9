// Control subclassing through the window procedure.
#include "ui/control_subclass.h"

namespace {

// Where a control keeps the subclass that sees its messages.
constexpr const char* kSubclassProperty = "KorvaControlSubclass";

}  // namespace

void ControlSubclass::Attach(HWND control, Handler handler, void* owner) {
  Detach();
  if (!control) return;
  control_ = control;
  handler_ = handler;
  owner_ = owner;
  SetPropA(control, kSubclassProperty, this);
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclass::Procedure)));
}

void ControlSubclass::Detach() {
  if (!control_) return;
  if (IsWindow(control_)) {
    SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    RemovePropA(control_, kSubclassProperty);
  }
  control_ = nullptr;
}

LRESULT CALLBACK ControlSubclass::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<ControlSubclass*>(GetPropA(hwnd, kSubclassProperty));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  const WNDPROC original = self->original_;
  if (message == WM_NCDESTROY) {
    // The control's last message: it leaves with its own procedure again.
    self->Detach();
    return CallWindowProcA(original, hwnd, message, wParam, lParam);
  }
  return self->handler_(self->owner_, hwnd, message, wParam, lParam, original);
}
