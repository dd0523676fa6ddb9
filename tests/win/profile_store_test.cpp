// Settings through the platform's real private-profile functions: what a hand-edited or old
// APinfo.ini reads as, and what a save writes.
#include "win32/profile_store_win32.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "app/settings.h"
#include "temp_dir.h"

namespace {

Family Tosho(const std::string& dir) {
  Family f;
  f.code = "2";
  f.label = "ToSho";
  f.defaultExportDir = dir + "ToSho";
  return f;
}

TEST(ProfileStoreTest, NoFileGivesTheDefaults) {
  TempDir dir;
  PrivateProfileStore store(dir.Path() + "APinfo.ini");
  Settings s = LoadSettings(store, Tosho(dir.Path()));
  EXPECT_EQ(s.server, "");
  EXPECT_TRUE(s.useDefaultAccount);
  EXPECT_EQ(s.machineNumber, "1");
  EXPECT_EQ(s.exportDir, dir.Path() + "ToSho");
  EXPECT_EQ(s.linkModeIndex, 0);
  EXPECT_EQ(s.left, 450);
  EXPECT_EQ(s.top, 130);
  EXPECT_EQ(s.width, 380);
  EXPECT_EQ(s.height, 360);
}

TEST(ProfileStoreTest, OddValuesBlanksQuotesAndTheBig5Key) {
  TempDir dir;
  std::string longValue(3000, 'v');
  dir.WriteFile("APinfo.ini",
                "[KORVAvsJVM]\r\n"
                "korvasql=  \"db 1\"  \r\n"       // case of the key, blanks and quotes
                "KORVAACC=\"quoted\" tail\r\n"     // quotes that do not enclose the value stay
                "KORVAPW=" + longValue + "\r\n"   // cut by the read buffer
                "DEFACC=5\r\n"
                "SNO=\r\n"                         // present and empty: not the default
                "exportDIR=d:\\exchange\\\r\n"
                "藥品關連模式=1\r\n"
                "vTOP=0x1A\r\n"
                "vLEFT=1.5\r\n"
                "vWIDTH= 7\r\n"
                "vHEIGHT=$FFFFFFFF\r\n");
  PrivateProfileStore store(dir.Path() + "APinfo.ini");
  Settings s = LoadSettings(store, Tosho(dir.Path()));
  EXPECT_EQ(s.server, "db 1");
  EXPECT_EQ(s.account, "\"quoted\" tail");
  EXPECT_EQ(s.password, std::string(2047, 'v'));
  EXPECT_TRUE(s.useDefaultAccount);
  EXPECT_EQ(s.machineNumber, "");
  EXPECT_EQ(s.exportDir, "d:\\exchange\\");
  EXPECT_EQ(s.linkModeIndex, 1);
  EXPECT_EQ(s.top, 26);
  EXPECT_EQ(s.left, 450);  // 1.5 is no integer: the default
  EXPECT_EQ(s.width, 7);
  EXPECT_EQ(s.height, -1);
}

TEST(ProfileStoreTest, SaveWritesEveryKeyInOrderAndReadsBack) {
  TempDir dir;
  PrivateProfileStore store(dir.Path() + "APinfo.ini");
  Settings s;
  s.server = "許功蓋";  // trail bytes 5C must survive the round trip
  s.account = "acc";
  s.password = "pw";
  s.useDefaultAccount = false;
  s.machineNumber = "2";
  s.exportDir = "c:\\mps\\ocsdata";
  s.linkModeIndex = 1;
  s.top = -4;
  s.left = 10;
  s.width = 400;
  s.height = 300;
  s.dataSourceKind = true;
  SaveSettings(store, s);
  EXPECT_EQ(dir.ReadFile("APinfo.ini"),
            "[KORVAvsJVM]\r\n"
            "KORVASQL=許功蓋\r\n"
            "KORVAACC=acc\r\n"
            "KORVAPW=pw\r\n"
            "DEFACC=0\r\n"
            "SNO=2\r\n"
            "exportDIR=c:\\mps\\ocsdata\r\n"
            "藥品關連模式=1\r\n"
            "vTOP=-4\r\n"
            "vLEFT=10\r\n"
            "vWIDTH=400\r\n"
            "vHEIGHT=300\r\n"
            "KORVAKIND=tavoDSN\r\n");
  Settings back = LoadSettings(store, Tosho(dir.Path()));
  EXPECT_EQ(back.server, "許功蓋");
  EXPECT_FALSE(back.useDefaultAccount);
  EXPECT_EQ(back.linkModeIndex, 1);
  EXPECT_EQ(back.top, -4);
  EXPECT_TRUE(back.dataSourceKind);
}

TEST(ProfileStoreTest, ARefusedWriteRaisesUnableToWrite) {
  TempDir dir;
  // A directory where the file should be: the platform refuses the write.
  CreateDirectoryA((dir.Path() + "APinfo.ini").c_str(), nullptr);
  PrivateProfileStore store(dir.Path() + "APinfo.ini");
  try {
    SaveSettings(store, Settings{});
    FAIL() << "expected an error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + dir.Path() + "APinfo.ini");
  }
}

}  // namespace
