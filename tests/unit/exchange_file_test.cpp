// Exchange file names and contents, byte for byte.
#include "app/exchange_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/scan.h"

namespace {

TEST(ExchangeFileTest, Names) {
  LocalTime t{2022, 1, 21, 9, 5, 7};
  EXPECT_EQ(ExchangeFileName("c:\\mps\\ocsdata", "A123", t), "c:\\mps\\ocsdata\\A123_090507.txt");
  EXPECT_EQ(ExchangeFileName("d:\\x\\", "A1", {2022, 1, 21, 23, 59, 0}), "d:\\x\\\\A1_235900.txt");
}

TEST(ExchangeFileTest, TheOrderNumberAFileWasNamedAfter) {
  struct Case {
    const char* path;
    const char* dno;
  } cases[] = {
      {"c:\\mps\\ocsdata\\A123_090507.txt", "A123"},
      {"A_1_235900.txt", "A_1"},
      // 許 is B3 5C: its trail byte is a backslash, and part of the order number.
      {"c:\\o\\\xB3\x5C" "1_120000.txt", "\xB3\x5C" "1"},
      {"c:\\o\\A1.txt", ""},
      {"c:\\o\\_120000.txt", ""},
      {"c:\\o\\.KORVA-1.part", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderNumberOfExchangeFile(c.path), c.dno) << c.path;
  EXPECT_EQ(OrderNumberOfExchangeFile(ExchangeFileName("c:\\o", "B7", {2022, 1, 21, 9, 5, 7})), "B7");
}

TEST(ExchangeFileTest, JvmContent) {
  EXPECT_EQ(JvmFileContent("H", {"a", "b"}), "|JVPHEAD|H|JVPEND||JVMHEAD|ab|JVMEND|");
  EXPECT_EQ(JvmFileContent("H", {}), "|JVPHEAD|H|JVPEND||JVMHEAD||JVMEND|");
  EXPECT_EQ(JvmFileContent("許功蓋 ", {"藥 ", "\r\n"}), "|JVPHEAD|許功蓋 |JVPEND||JVMHEAD|藥 \r\n|JVMEND|");
}

TEST(ExchangeFileTest, LineContent) {
  EXPECT_EQ(LineFileContent(LineFileLines("H", {"a", "b"})), "Ha\r\nHb\r\n");
  EXPECT_TRUE(LineFileLines("H", {}).empty());
  EXPECT_EQ(LineFileContent(LineFileLines("許 ", {"功"})), "許 功\r\n");
}

TEST(ExchangeFileTest, OrderNumbersThatCannotNameAFileInTheFolder) {
  // The name checked is the file's, "<DNO>_HHNNSS.txt", as Windows reads it.
  struct Case { std::string dno; bool safe; } cases[] = {
      {"A123", true},        {"", true},          {"許功蓋", true},  // 2: trail bytes 5C are no separators
      {"碁|", false},        {"a\\b", false},     {"..\\x", false},   {"a/b", false},  {"c:x", false},
      {"a*", false},         {"a?", false},       {"a\"", false},     {"a<b>", false}, {"a|b", false},
      {"a\tb", false},       {"con.txt", false},  {"COM9.x", false},  {"NUL .1", false},  // 16: blanks, then a dot
      {"CON", true},         {"NUL", true},       {"LPT1", true},     // 19: CON_HHNNSS.txt is a file
      {"COM0", true},        {"CONX", true},      {"NUL1", true},
      {"\xA4/x", false},     {"\xA4:x", false},   {"\xA4\tx", false},  // 25: a lead byte hides nothing
      {"a\xA4", true},       // 28: the lead byte and the "_" after it are one character
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(IsSafeFileNamePart(cases[i].dno), cases[i].safe) << i << " " << cases[i].dno;
}

TEST(ExchangeFileTest, OrderNumbersThatCannotNameAFile) {
  const std::string folder = "c:\\mps\\ocsdata";  // 14 bytes
  const std::string deep = "d:\\" + std::string(215, 'f');  // no room for a usual 30-byte number
  struct Case { std::string folder, dno; bool names; } cases[] = {
      {folder, "A123", true},                          // 0
      {folder, "a\\b", false},                          // 1: a separator
      {folder, "LPT1.x", false},                       // 2: a device
      {folder, "許功蓋", true},                         // 3: 5C trail bytes
      {folder, std::string(244, 'x'), false},          // 4: fits the name, not the path
      {folder, std::string(300, 'x'), false},          // 5: too long for a name
      {folder, std::string(233, 'x'), true},           // 6: 14 + 1 + 233 + 11 = 259, the longest path
      {folder, std::string(234, 'x'), false},          // 7: one more
      {deep, std::string(30, 'x'), true},              // 8: the folder's fault, not the order's
      {deep, std::string(300, 'x'), false},            // 9: still too long for any name
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(OrderNumberNamesAFile(cases[i].folder, cases[i].dno), cases[i].names) << i;
}

TEST(ExchangeFileTest, BagNamesCutByBytes) {
  std::string jvm(177, '.');
  struct Case { std::string family, data1, name; } cases[] = {
      {"N", jvm + "0123456789XYZ", "0123456789"},   // 0
      {"N", jvm + "01234", "01234"},                 // 1: the text ends inside the window
      {"N", jvm, ""},                                // 2: 177 bytes: nothing at 178
      {"2", "123456許功蓋藥品包裝機", "許功蓋藥品"},  // 3
      {"3", "12345許功蓋藥品包裝", "\x5C功蓋藥品\xA5"},  // 4: cut inside characters at both ends
      {"2", "short", ""},                            // 5
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(BagName(cases[i].family, cases[i].data1), cases[i].name) << i;
}

// The files as the packaging machine must receive them, kept as code page 950 bytes beside the
// tests; the end-to-end tests compare the files the program writes with the same ones.
std::string Golden(const std::string& name) {
  std::ifstream file(std::string(KORVA_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ExchangeFileTest, GoldenFiles) {
  const std::string jvmHeader = "0123456789012345678901234567890123456789012345678901234567890123456789"
                                "0123456789012345678901234567890123456789012345678901234567890123456789"
                                "012345678901234567890123456789ABCDEFG許功蓋藥品包裝機台 床號05";
  const std::vector<std::string> details = {"許功蓋 1錠 ", "乙兀 2包\\"};
  EXPECT_EQ(JvmFileContent(jvmHeader, details), Golden("jvm_with_details.txt"));
  EXPECT_EQ(JvmFileContent(jvmHeader, {}), Golden("jvm_without_details.txt"));
  EXPECT_EQ(LineFileContent(LineFileLines("A00017許功蓋藥品包裝 王小明", details)), Golden("line_file.txt"));
  EXPECT_EQ(BagName("N", jvmHeader), "許功蓋藥品");
}

TEST(ExchangeFileTest, LastCheckText) {
  EXPECT_EQ(LastCheckText({2022, 1, 21, 14, 3, 9}, ":"), "上次檢查: 2022-01-21 14:03:09");
  EXPECT_EQ(LastCheckText({2022, 1, 21, 4, 3, 9}, "."), "上次檢查: 2022-01-21 04.03.09");
}

}  // namespace
