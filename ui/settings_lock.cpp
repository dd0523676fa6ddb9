// The service code check and the lock's panel.
#include "ui/settings_lock.h"

#include <string>

#include "app/service_code.h"
#include "ui/application.h"

void SettingsLock::Attach() {
  edit4Subclass_.Attach(controls_.Get(kEdit4), Edit4Proc, this);
  controls_.AddTooltip(kSpeedButton4, kServiceCodePattern);
  Place(kLockDesignPosition);
}

void SettingsLock::PlaceAtStart() { Place(kLockStartPosition); }

RECT SettingsLock::RectInGroup(ControlId id) const {
  RECT r;
  GetWindowRect(controls_.Get(id), &r);  // as shown: a combo box without its drop-down list
  MapWindowPoints(HWND_DESKTOP, controls_.Get(kSettingsGroup), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void SettingsLock::Place(POINT position) {
  controls_.Move(kPanel7, position);
  if (lifted_) return;
  for (ControlId id : covered_) controls_.Show(id, true);
  covered_.clear();
  // The panel as the group shows it: the group clips what lies beyond its edges.
  RECT group, lock;
  GetClientRect(controls_.Get(kSettingsGroup), &group);
  const RECT panel = RectInGroup(kPanel7);
  IntersectRect(&lock, &group, &panel);
  // Every field that takes input and lies even partly under the panel; labels only show text.
  for (size_t i = 0; i < kMainBagLayoutCount; ++i) {
    const ControlLayout& c = kMainBagLayout[i];
    if (c.parent != kSettingsGroup || c.id == kPanel7 || std::string(c.className) == "STATIC") continue;
    const RECT field = RectInGroup(c.id);
    RECT under;
    if (!IntersectRect(&under, &lock, &field)) continue;
    controls_.Show(c.id, false);
    covered_.push_back(c.id);
  }
}

LRESULT SettingsLock::Edit4Proc(void* self, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                WNDPROC original) {
  // Enter in the service code box confirms the code; without this the dialog navigation of the
  // message loop would take the key.
  if (message == WM_GETDLGCODE && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN) {
    ReportErrors([&] { static_cast<SettingsLock*>(self)->Edit4KeyDown(wParam); });
    if (wParam == VK_RETURN) return 0;
  }
  if (message == WM_CHAR && wParam == '\r') return 0;  // no beep for the Enter just handled
  return CallWindowProcA(original, hwnd, message, wParam, lParam);
}

void SettingsLock::Edit4KeyDown(WPARAM key) {
  if (key == VK_RETURN) run_([this] { SpeedButton4Click(); });
}

void SettingsLock::SpeedButton4Click() {
  switch (CheckServiceCode(controls_.Text(kEdit4), clock_.Now())) {
    case ServiceCodeVerdict::kReminder:
      controls_.SetText(kEdit4, kServiceCodeReminder);
      break;
    case ServiceCodeVerdict::kWrong:
      ShowMessageDialog("不正確!!!");
      SetFocus(controls_.Get(kEdit4));
      break;
    case ServiceCodeVerdict::kRight:
      Lift();
      break;
  }
}

void SettingsLock::Lift() {
  lifted_ = true;
  controls_.Show(kPanel7, false);
  controls_.Show(kPanel5, false);
  for (ControlId id : covered_) controls_.Show(id, true);
  covered_.clear();
}
