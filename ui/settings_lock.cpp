// The service code check and the lock's panel.
#include "ui/settings_lock.h"

#include <commctrl.h>

#include "app/service_code.h"
#include "ui/application.h"

void SettingsLock::Attach() {
  SetWindowSubclass(controls_.Get(kEdit4), Edit4Proc, 0, reinterpret_cast<DWORD_PTR>(this));
  controls_.AddTooltip(kSpeedButton4, kServiceCodePattern);
}

void SettingsLock::PlaceAtStart() { controls_.Move(kPanel7, kLockStartPosition); }

LRESULT CALLBACK SettingsLock::Edit4Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR self) {
  // Enter in the service code box confirms the code; without this the dialog navigation of the
  // message loop would take the key.
  if (message == WM_GETDLGCODE && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN) {
    ReportErrors([&] { reinterpret_cast<SettingsLock*>(self)->Edit4KeyDown(wParam); });
    if (wParam == VK_RETURN) return 0;
  }
  if (message == WM_CHAR && wParam == '\r') return 0;  // no beep for the Enter just handled
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void SettingsLock::Edit4KeyDown(WPARAM key) {
  if (key == VK_RETURN) SpeedButton4Click();
}

void SettingsLock::SpeedButton4Click() {
  std::string typed = controls_.Text(kEdit4);
  if (typed == kServiceCodeReminderKeyword) {
    controls_.SetText(kEdit4, kServiceCodeReminder);
    return;
  }
  if (typed != ServiceCode(clock_.Now())) {
    ShowMessageDialog("不正確!!!");
    SetFocus(controls_.Get(kEdit4));
    return;
  }
  Lift();
}

void SettingsLock::Lift() {
  controls_.Show(kPanel7, false);
  controls_.Show(kPanel5, false);
}
