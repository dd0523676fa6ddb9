// Loading and saving the settings against an in-memory store that records every call.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/error.h"

namespace {

// Stands in for ProfileStore: reads are recorded by key in call order, writes as key-value pairs,
// and each call checks the section.
class MemoryStore : public ProfileStore {
 public:
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) const override {
    // Recorded before the lookup, so missing keys still show in the read order.
    reads.push_back(key);
    EXPECT_EQ(section, "KORVAvsJVM");
    auto found = values.find(key);
    // An absent key yields the fallback; a present key yields its text even when empty, so a
    // stored empty password stays empty.
    return found == values.end() ? fallback : found->second;
  }
  void Write(const std::string& section, const std::string& key, const std::string& value) override {
    EXPECT_EQ(section, "KORVAvsJVM");
    // Checked before the push: with refuseFrom 3 the first three writes are kept and the fourth
    // throws unrecorded.
    if (refuseFrom && writes.size() >= *refuseFrom) throw Error("Unable to write to C:\\x\\APinfo.ini");
    writes.emplace_back(key, value);
  }

  std::map<std::string, std::string> values;
  mutable std::vector<std::string> reads;
  std::vector<std::pair<std::string, std::string>> writes;
  std::optional<size_t> refuseFrom;
};

// LoadSettings reads and SaveSettings writes the keys in this sequence; tests compare whole
// vectors, so any reordering fails.
const std::vector<std::string> kKeyOrder = {"KORVASQL", "KORVAACC", "KORVAPW", "DEFACC", "SNO",
                                            "exportDIR", "藥品關連模式", "vTOP", "vLEFT", "vWIDTH",
                                            "vHEIGHT", "KORVAKIND"};

Family Jvm() {
  Family f;
  f.code = "N";
  f.defaultExportDir = "c:\\mps\\ocsdata";
  return f;
}

TEST(SettingsTest, TheLinkModeKeyIsTwelveBig5Bytes) {
  // Pins the key to explicit bytes, so a change in the source literal's encoding shows here.
  EXPECT_EQ(kKeyOrder[6], "\xC3\xC4\xAB\x7E\xC3\xF6\xB3\x73\xBC\xD2\xA6\xA1");
}

TEST(SettingsTest, MissingFileGivesEveryDefault) {
  MemoryStore store;
  Settings s = LoadSettings(store, Jvm());
  EXPECT_EQ(store.reads, kKeyOrder);
  EXPECT_EQ(s.server, "");
  EXPECT_EQ(s.account, "");
  EXPECT_EQ(s.password, "");
  EXPECT_TRUE(s.useDefaultAccount);
  EXPECT_EQ(s.machineNumber, "1");
  EXPECT_EQ(s.exportDir, "c:\\mps\\ocsdata");
  EXPECT_EQ(s.linkModeIndex, 0);
  EXPECT_EQ(s.top, 130);
  EXPECT_EQ(s.left, 450);
  EXPECT_EQ(s.width, 380);
  EXPECT_EQ(s.height, 360);
}

TEST(SettingsTest, StoredValuesAndOddOnes) {
  MemoryStore store;
  // Traced below: DEFACC 0 gives false, $1A reads as hexadecimal 26, 1.5 is no whole number so
  // vLEFT keeps 450, a leading blank before 500 is accepted, and -20 stays negative.
  store.values = {{"KORVASQL", "db1"}, {"KORVAACC", "u"}, {"KORVAPW", ""},  // present but empty
                  {"DEFACC", "0"}, {"SNO", "3"}, {"exportDIR", "d:\\x"}, {kKeyOrder[6], "5"},
                  {"vTOP", "$1A"}, {"vLEFT", "1.5"}, {"vWIDTH", " 500"}, {"vHEIGHT", "-20"}};
  Settings s = LoadSettings(store, Jvm());
  EXPECT_EQ(s.server, "db1");
  EXPECT_EQ(s.account, "u");
  EXPECT_EQ(s.password, "");
  EXPECT_FALSE(s.useDefaultAccount);
  EXPECT_EQ(s.machineNumber, "3");
  EXPECT_EQ(s.exportDir, "d:\\x");
  EXPECT_EQ(s.linkModeIndex, 5);  // clamped by the radio group, not here
  EXPECT_EQ(s.top, 26);
  EXPECT_EQ(s.left, 450);
  EXPECT_EQ(s.width, 500);
  EXPECT_EQ(s.height, -20);
}

TEST(SettingsTest, NoFamilyReadsNoExportFolder) {
  MemoryStore store;
  store.values = {{"exportDIR", "d:\\x"}};
  // An empty Family has no default export folder, so exportDIR (index 5) is not read and exportDir
  // stays unset despite the stored value.
  Settings s = LoadSettings(store, Family{});
  EXPECT_FALSE(s.exportDir.has_value());
  std::vector<std::string> expected = kKeyOrder;
  expected.erase(expected.begin() + 5);
  EXPECT_EQ(store.reads, expected);
}

TEST(SettingsTest, SaveWritesEveryKeyInOrder) {
  MemoryStore store;
  Settings s;
  s.server = "db1";
  s.useDefaultAccount = false;
  s.exportDir = "c:\\out";
  s.linkModeIndex = -1;
  s.top = -5;
  // Unset fields go out as the load defaults, false as 0 and negative numbers as signed decimal
  // text.
  SaveSettings(store, s);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"KORVASQL", "db1"}, {"KORVAACC", ""}, {"KORVAPW", ""}, {"DEFACC", "0"}, {"SNO", "1"},
      {"exportDIR", "c:\\out"}, {kKeyOrder[6], "-1"}, {"vTOP", "-5"}, {"vLEFT", "450"},
      {"vWIDTH", "380"}, {"vHEIGHT", "360"}, {"KORVAKIND", "MSSQL"}};
  EXPECT_EQ(store.writes, expected);
  s.dataSourceKind = true;
  store.writes.clear();
  SaveSettings(store, s);
  EXPECT_EQ(store.writes.back(), std::make_pair(std::string("KORVAKIND"), std::string("tavoDSN")));
}

TEST(SettingsTest, TheConnectionKindComesBackAsItWasSaved) {
  // KORVAKIND is matched against tavoDSN ignoring case; anything else, or no key, means the server
  // kind.
  struct Case { std::optional<std::string> stored; bool dataSource; } cases[] = {
      {std::nullopt, false},  // 0: a file of an earlier version: the server kind
      {"MSSQL", false},       // 1
      {"tavoDSN", true},      // 2
      {"TAVODSN", true},      // 3: any case
      {"", false},            // 4
      {"odbc", false},        // 5: anything else
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    MemoryStore store;
    if (cases[i].stored) store.values["KORVAKIND"] = *cases[i].stored;
    EXPECT_EQ(LoadSettings(store, Jvm()).dataSourceKind, cases[i].dataSource) << i;
  }
}

TEST(SettingsTest, ARefusedWriteAbandonsTheRestOfTheSave) {
  MemoryStore store;
  // KORVASQL, KORVAACC and KORVAPW land and the DEFACC write throws; SaveSettings passes the Error
  // on and writes no later key.
  store.refuseFrom = 3;
  EXPECT_THROW(SaveSettings(store, Settings{}), Error);
  ASSERT_EQ(store.writes.size(), 3u);
  EXPECT_EQ(store.writes.back().first, "KORVAPW");
}

}  // namespace
