// The settings page and the settings file: the window's fields to settings and back, the
// window's place and size, the page's own reactions to editing, and connect and save.
#pragma once

#include <functional>

#include <string>

#include "app/connection_profile.h"
#include "app/family.h"
#include "app/settings.h"
#include "ui/main_bag_controls.h"
#include "ui/settings_lock.h"
#include "ui/window.h"

class SettingsBinding {
 public:
  // `connect` connects the bridge with the fields given and returns what its site check would
  // have IT act on ("" when nothing), or throws why it could not connect.
  SettingsBinding(const Window& window, MainBagControls& controls, SettingsLock& lock,
                  std::function<std::string(const ConnectionFields&)> connect)
      : window_(window), controls_(controls), lock_(lock), connect_(std::move(connect)) {}

  // The settings file in use; until start-up names it, the bare file name.
  void UseFile(const std::string& path) { path_ = path; }
  Settings Load(const Family& family) const;
  // The fields, checks and radio buttons as the settings say (the window's place is the
  // caller's).
  void Show(const Settings& settings);
  Settings FromWindow() const;
  // Writes the window's settings to the file; throws when the file refuses them.
  void Save() const;

  ConnectionFields Connection() const;
  // 0 for "批價序號", 1 for "系統流水號", -1 for neither.
  int LinkModeIndex() const;

  // Connect and save: from "測試連線+儲存", or as the first step of the start button.
  enum class Origin { kTestButton, kStartButton };
  // True when it connected and saved.
  bool ConnectAndSave(Origin origin, std::string* why = nullptr);

  // The settings page's notifications; false for a control that is not the page's.
  bool OnCommand(int id, int code);
  // How the test button is carried out: its connect and its boxes must not run inside a scan.
  void RunCommandsBy(std::function<void(std::function<void()>)> run) { run_ = std::move(run); }

 private:
  void CheckBox1Click();

  const Window& window_;
  MainBagControls& controls_;
  SettingsLock& lock_;
  std::function<std::string(const ConnectionFields&)> connect_;
  std::string path_ = kSettingsFileName;
  std::function<void(std::function<void()>)> run_ = [](std::function<void()> command) { command(); };
};
