// Code page 950 text helpers: case, path splitting, the application title and the error-box
// '.' rule. Several cases put a Big5 character whose second byte is '\\' or a letter where a
// byte-wise scan would go wrong.
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

// 許 is B3 5C: its second byte is a backslash. 功 is A5 5C. 兀 is A4 61: second byte 'a'.
// 乙 is A4 41: second byte 'A'.
const std::string kXu = "許";
const std::string kWu = "兀";
const std::string kYi = "乙";

TEST(TextTest, SourceLiteralsAreCodePage950) {
  EXPECT_EQ(kXu, "\xB3\x5C");
  EXPECT_EQ(kWu, std::string("\xA4") + "a");
  EXPECT_EQ(kYi, std::string("\xA4") + "A");
}

TEST(TextTest, NextCharacterStepsOverWholeCharacters) {
  const std::string lone = "a" + kXu.substr(0, 1);  // a lead byte with nothing after it counts alone
  struct Case { std::string text; size_t at, next; } cases[] = {
      {"ab", 0, 1},              // 0
      {kXu + "a", 0, 2},         // 1: 許 is two bytes, its 5C included
      {kXu + "a", 2, 3},         // 2
      {"a" + kWu, 1, 3},         // 3
      {lone, 1, 2},              // 4
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(NextCharacter(cases[i].text, cases[i].at), cases[i].next) << i;
}

TEST(TextTest, FixedFieldsAreCutAndZeroFilled) {
  const std::string tip = "KORVAvs包藥機";  // 13 bytes
  struct Case { std::string text; size_t size; std::string field; } cases[] = {
      {tip, 64, tip + std::string(51, '\0')},                       // 0: the tray tip
      {std::string(70, 'a'), 64, std::string(63, 'a') + '\0'},      // 1: cut to 63 and a zero
      {"", 4, std::string(4, '\0')},                                // 2
      {"abcd", 4, std::string("abc") + '\0'},                        // 3
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(FixedField(cases[i].text, cases[i].size), cases[i].field) << i;
}

TEST(TextTest, UpperAsciiChangesOnlySingleByteLetters) {
  struct Case { std::string in, out; } cases[] = {
      {"korvavsjvm.exe", "KORVAVSJVM.EXE"},   // 0
      {"KorvaVsTosho.Exe", "KORVAVSTOSHO.EXE"},  // 1
      {kWu + "vital.exe", kWu + "VITAL.EXE"},  // 2: the 'a' inside 兀 stays
      {"a1_z-", "A1_Z-"},                     // 3
      {"", ""},                               // 4
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(UpperAscii(cases[i].in), cases[i].out) << i;
}

TEST(TextTest, SplitPathFindsTheLastRealBackslash) {
  struct Case { std::string path, directory, fileName; } cases[] = {
      {"C:\\KORVA\\KORVAvsJVM.exe", "C:\\KORVA\\", "KORVAvsJVM.exe"},  // 0
      {"C:\\" + kXu + "\\a.exe", "C:\\" + kXu + "\\", "a.exe"},       // 1: 許's 5C is no separator
      {"C:\\dir\\" + kXu + ".exe", "C:\\dir\\", kXu + ".exe"},         // 2
      {"C:a.exe", "C:", "a.exe"},                                     // 3
      {"a.exe", "", "a.exe"},                                         // 4
      {"Z:\\tmp\\", "Z:\\tmp\\", ""},                                 // 5
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    PathParts parts = SplitPath(cases[i].path);
    EXPECT_EQ(parts.directory, cases[i].directory) << i;
    EXPECT_EQ(parts.fileName, cases[i].fileName) << i;
  }
}

TEST(TextTest, ApplicationTitle) {
  struct Case { std::string exe, title; } cases[] = {
      {"KORVAVSJVM.EXE", "Korvavsjvm"},      // 0
      {"KORVAvsTosho.exe", "Korvavstosho"},  // 1
      {"korva.vs.exe", "korva"},             // 2: up to the first '.'
      {"NODOT", "Nodot"},                    // 3
      {kXu + "ABC.exe", kXu + "abc"},        // 4: a two-byte first character stays whole
      {"A" + kYi + "B.exe", "A" + kYi + "b"},  // 5: 乙's trail byte 'A' is not lowered
      {"", ""},                              // 6
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ApplicationTitle(cases[i].exe), cases[i].title) << i;
}

TEST(TextTest, ErrorBoxTextAppendsAPeriodAfterCharactersAboveIt) {
  struct Case { std::string message, shown; } cases[] = {
      {"File access denied", "File access denied."},  // 0: letter
      {"I/O error 183", "I/O error 183."},            // 1: digit
      {"斷線", "斷線."},                              // 2: Big5 character
      {"連線成功!!!", "連線成功!!!"},                 // 3: '!' is below '.'
      {"done.", "done."},                             // 4
      {"(x)", "(x)"},                                 // 5
      {"ends with blank ", "ends with blank "},       // 6
      {"line\r\n", "line\r\n"},                       // 7
      {"", ""},                                       // 8: nothing added to an empty text
      {"a/", "a/."},                                  // 9: '/' is just above '.'
      {"a-", "a-"},                                   // 10: '-' is just below
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ErrorBoxText(cases[i].message), cases[i].shown) << i;
}

}  // namespace
