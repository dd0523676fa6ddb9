// The settings lock: the red panel "請先驗證 授權碼!!!!" over the settings fields, lifted by the
// hourly service code typed into the unlock bar (confirmed by its button or Enter), or without
// a code on a first installation.
#pragma once

#include <windows.h>

#include "app/clock.h"
#include "ui/main_bag_controls.h"

class SettingsLock {
 public:
  SettingsLock(MainBagControls& controls, const Clock& clock) : controls_(controls), clock_(clock) {}

  // Wires the unlock bar once its controls exist.
  void Attach();
  // Where start-up moves the panel, over the settings fields.
  void PlaceAtStart();
  void SpeedButton4Click();  // the unlock button
  void Lift();

 private:
  void Edit4KeyDown(WPARAM key);
  static LRESULT CALLBACK Edit4Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);

  MainBagControls& controls_;
  const Clock& clock_;
};
