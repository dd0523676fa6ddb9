// The settings lock: the red panel "請先驗證 授權碼!!!!" over the settings fields, lifted by the
// hourly service code typed into the unlock bar (confirmed by its button or Enter), or without
// a code on a first installation.
//
// The panel only paints over the fields; what it covers is also hidden while it is in place, so
// no field can be reached behind it, by mouse, Tab, arrow keys or a mnemonic, until the lock is
// lifted. A field the panel leaves uncovered (at its design place, when start-up stopped early)
// stays reachable.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "app/clock.h"
#include "ui/control_subclass.h"
#include "ui/main_bag_controls.h"

class SettingsLock {
 public:
  SettingsLock(MainBagControls& controls, const Clock& clock) : controls_(controls), clock_(clock) {}

  // Wires the unlock bar once the controls exist, and locks what the panel covers at its design
  // place.
  void Attach();
  // Where start-up moves the panel, over all the settings fields.
  void PlaceAtStart();
  void SpeedButton4Click();  // the unlock button
  void Lift();
  // How the unlock bar's Enter is carried out: its box ("不正確!!!") must not open inside a scan.
  void RunCommandsBy(std::function<void(std::function<void()>)> run) { run_ = std::move(run); }

 private:
  void Place(POINT position);
  RECT RectInGroup(ControlId id) const;
  void Edit4KeyDown(WPARAM key);
  static LRESULT Edit4Proc(void* self, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC original);

  MainBagControls& controls_;
  const Clock& clock_;
  bool lifted_ = false;
  ControlSubclass edit4Subclass_;
  std::function<void(std::function<void()>)> run_ = [](std::function<void()> command) { command(); };
  std::vector<ControlId> covered_;  // hidden while the lock is in place
};
