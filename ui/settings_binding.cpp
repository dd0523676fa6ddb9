// Settings between the window, the file and the connection.
#include "ui/settings_binding.h"

#include "app/setting_values.h"
#include "ui/application.h"
#include "win32/profile_store_win32.h"
#include "win32/window_bounds_win32.h"

Settings SettingsBinding::Load(const Family& family) const {
  return LoadSettings(PrivateProfileStore(path_), family);
}

void SettingsBinding::Show(const Settings& s) {
  controls_.SetText(kEdit1, s.server);
  controls_.SetText(kEdit2, s.account);
  controls_.SetText(kEdit3, s.password);
  if (controls_.SetChecked(kCheckBox1, s.useDefaultAccount)) CheckBox1Click();  // as a click would
  controls_.SetText(kComboBox1, s.machineNumber);
  if (s.exportDir) controls_.SetText(kEdit5, *s.exportDir);
  int index = ClampRadioIndex(s.linkModeIndex, 2);
  controls_.SetChecked(kRadioGroup1Item0, index == 0);
  controls_.SetChecked(kRadioGroup1Item1, index == 1);
  controls_.SetChecked(kRadioButton1, !s.dataSourceKind);
  controls_.SetChecked(kRadioButton2, s.dataSourceKind);
  controls_.Show(kLabel10, s.dataSourceKind);
}

Settings SettingsBinding::FromWindow() const {
  Settings s;
  s.server = controls_.Text(kEdit1);
  s.account = controls_.Text(kEdit2);
  s.password = controls_.Text(kEdit3);
  s.useDefaultAccount = controls_.Checked(kCheckBox1);
  s.machineNumber = controls_.Text(kComboBox1);
  s.exportDir = controls_.Text(kEdit5);
  s.linkModeIndex = LinkModeIndex();
  s.dataSourceKind = controls_.Checked(kRadioButton2);
  // A minimised window reports the icon's place; the settings keep the window's own.
  const RECT bounds = RestoredBounds(window_.Handle());
  s.top = bounds.top;
  s.left = bounds.left;
  s.width = bounds.right - bounds.left;
  s.height = bounds.bottom - bounds.top;
  return s;
}

void SettingsBinding::Save() const {
  PrivateProfileStore store(path_);
  SaveSettings(store, FromWindow());
}

ConnectionFields SettingsBinding::Connection() const {
  return {controls_.Checked(kRadioButton1), controls_.Text(kEdit1), controls_.Checked(kCheckBox1),
          controls_.Text(kEdit2), controls_.Text(kEdit3)};
}

int SettingsBinding::LinkModeIndex() const {
  if (controls_.Checked(kRadioGroup1Item0)) return 0;
  if (controls_.Checked(kRadioGroup1Item1)) return 1;
  return -1;
}

bool SettingsBinding::ConnectAndSave(Origin origin, std::string* why) {
  if (controls_.Text(kEdit1).empty()) {
    // A first installation: the settings can be entered without the service code.
    lock_.Lift();
    controls_.SetText(kLabel5, "請先設定存取KORVA參數");
    controls_.ShowPage(Page::kSettings);
    if (why) *why = "未設定KORVA SQL資料主機";
    return false;
  }
  std::string findings;
  try {
    findings = connect_(Connection());
  } catch (const Error& error) {
    if (why) *why = error.what();
    ShowMessageDialog(error.what());  // nothing saved, the state as it was
    return false;
  }
  Save();
  if (origin == Origin::kTestButton) ShowMessageDialog("連線成功!!!\r\n簽入帳密已記錄!");
  // After the connection's own word: what IT must act on before orders can be packed right.
  if (!findings.empty()) ShowMessageDialog(findings);
  return true;  // the start button goes on to Paused
}

bool SettingsBinding::OnCommand(int id, int code) {
  switch (id) {
    case kEdit1:
    case kEdit2:
    case kEdit3:
      if (code == EN_CHANGE) controls_.Enable(kSpeedButton1, true);
      return true;
    case kCheckBox1:
      if (code == BN_CLICKED) CheckBox1Click();
      return true;
    case kRadioButton1:
    case kRadioButton2:
      // The hint on creating the data source shows while the data-source kind is chosen.
      if (code == BN_CLICKED) controls_.Show(kLabel10, id == kRadioButton2);
      return true;
    case kSpeedButton1:
      if (code == BN_CLICKED) run_([this] { ConnectAndSave(Origin::kTestButton); });
      return true;
  }
  return false;
}

void SettingsBinding::CheckBox1Click() { controls_.Enable(kSpeedButton1, true); }
