// Loading and saving the settings file.
#include "app/settings.h"

#include "app/setting_values.h"

namespace {

// The link-mode key is the Chinese name the settings file has always used (twelve Big5 bytes).
constexpr const char* kLinkModeKey = "藥品關連模式";

class Reader {
 public:
  explicit Reader(const ProfileStore& store) : store_(store) {}
  std::string Text(const char* key, const std::string& fallback) const {
    return store_.Read(kSettingsSection, key, fallback);
  }
  int Integer(const char* key, int fallback) const {
    return ParseIntegerSetting(Text(key, IntegerSettingText(fallback)), fallback);
  }
  bool Boolean(const char* key, bool fallback) const {
    return ParseBooleanSetting(Text(key, BooleanSettingText(fallback)), fallback);
  }

 private:
  const ProfileStore& store_;
};

}  // namespace

Settings LoadSettings(const ProfileStore& store, const Family& family) {
  Reader read(store);
  Settings s;
  s.server = read.Text("KORVASQL", "");
  s.account = read.Text("KORVAACC", "");
  s.password = read.Text("KORVAPW", "");
  s.useDefaultAccount = read.Boolean("DEFACC", true);
  s.machineNumber = read.Text("SNO", "1");
  if (!family.code.empty()) s.exportDir = read.Text("exportDIR", family.defaultExportDir);
  s.linkModeIndex = read.Integer(kLinkModeKey, 0);
  s.top = read.Integer("vTOP", 130);
  s.left = read.Integer("vLEFT", 450);
  s.width = read.Integer("vWIDTH", 380);
  s.height = read.Integer("vHEIGHT", 360);
  return s;
}

void SaveSettings(ProfileStore& store, const Settings& s) {
  auto write = [&store](const char* key, const std::string& value) {
    store.Write(kSettingsSection, key, value);
  };
  write("KORVASQL", s.server);
  write("KORVAACC", s.account);
  write("KORVAPW", s.password);
  write("DEFACC", BooleanSettingText(s.useDefaultAccount));
  write("SNO", s.machineNumber);
  write("exportDIR", s.exportDir.value_or(""));
  write(kLinkModeKey, IntegerSettingText(s.linkModeIndex));
  write("vTOP", IntegerSettingText(s.top));
  write("vLEFT", IntegerSettingText(s.left));
  write("vWIDTH", IntegerSettingText(s.width));
  write("vHEIGHT", IntegerSettingText(s.height));
}
