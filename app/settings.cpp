// Loading and saving the settings file.
#include "app/settings.h"

#include "app/connection_profile.h"
#include "app/setting_values.h"
#include "base/text.h"

namespace {

// The link-mode key is the Chinese name the settings file has always used (twelve Big5 bytes).
constexpr const char* kLinkModeKey = "藥品關連模式";
// Written as the kind's name, so the file reads plainly; any value but the data source's name
// (in any case) means the server kind.
constexpr const char* kConnectionKindKey = "KORVAKIND";

// LoadSettings reads kServerKind as false because it differs from the data source's name.
std::string ConnectionKindText(bool dataSourceKind) { return dataSourceKind ? kDataSourceName : kServerKind; }

class Reader {
 public:
  explicit Reader(const ProfileStore& store) : store_(store) {}
  std::string Text(const char* key, const std::string& fallback) const {
    return store_.Read(kSettingsSection, key, fallback);
  }
  int Integer(const char* key, int fallback) const {
    // The fallback serves twice: as the text a missing key yields, and as the result when the
    // stored text does not parse. A missing key and a garbled one both give the default.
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
  // A default-constructed Settings supplies each key's fallback, so the defaults live only in the
  // struct.
  const Settings defaults;
  Settings s;
  s.server = read.Text("KORVASQL", defaults.server);
  s.account = read.Text("KORVAACC", defaults.account);
  s.password = read.Text("KORVAPW", defaults.password);
  s.useDefaultAccount = read.Boolean("DEFACC", defaults.useDefaultAccount);
  s.machineNumber = read.Text("SNO", defaults.machineNumber);
  // With an empty family code, exportDir stays nullopt. The family's default folder is used only
  // when the key is missing.
  if (!family.code.empty()) s.exportDir = read.Text("exportDIR", family.defaultExportDir);
  s.linkModeIndex = read.Integer(kLinkModeKey, defaults.linkModeIndex);
  s.top = read.Integer("vTOP", defaults.top);
  s.left = read.Integer("vLEFT", defaults.left);
  s.width = read.Integer("vWIDTH", defaults.width);
  s.height = read.Integer("vHEIGHT", defaults.height);
  // Upper-casing both sides makes the match ignore ASCII case. A missing key yields the server
  // kind's text, which compares unequal and gives false.
  s.dataSourceKind = UpperAscii(read.Text(kConnectionKindKey, ConnectionKindText(defaults.dataSourceKind))) ==
                     UpperAscii(kDataSourceName);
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
  // A nullopt exportDir is written as an empty string, so the key is written on every save.
  write("exportDIR", s.exportDir.value_or(""));
  write(kLinkModeKey, IntegerSettingText(s.linkModeIndex));
  write("vTOP", IntegerSettingText(s.top));
  write("vLEFT", IntegerSettingText(s.left));
  write("vWIDTH", IntegerSettingText(s.width));
  write("vHEIGHT", IntegerSettingText(s.height));
  // The connection kind goes last, after the eleven keys the file has always held.
  write(kConnectionKindKey, ConnectionKindText(s.dataSourceKind));
}
