// The machine family chosen from the executable's name, and the folders it asks for.
#include "app/family.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/error.h"
#include "base/text.h"

namespace {

// The base folder handed to SelectFamily; it ends in a backslash, so kDir + "ToSho" gives
// "C:\KORVA\ToSho" in the expected values.
const std::string kDir = "C:\\KORVA\\";

// What one SelectFamily call leaves behind: the family it set, and each folder path it asked for,
// in the order asked.
struct Chosen {
  Family family;
  std::vector<std::string> folders;
};

// The name is upper-cased first, so "korvavstosho.exe" reaches SelectFamily as "KORVAVSTOSHO.EXE";
// the callback only records each path, so no folder is made.
Chosen Choose(const std::string& fileName) {
  Chosen chosen;
  SelectFamily(UpperAscii(fileName), kDir, chosen.family,
               [&](const std::string& path) { chosen.folders.push_back(path); });
  return chosen;
}

// Cases 5 to 7 expect the later matching table row to set the family while every matching row
// still asks for its folder, ToSho's first.
TEST(FamilyTest, ChosenByTheExecutableName) {
  struct Case {
    const char* fileName;
    const char* code;
    const char* label;
    std::string exportDir;
    std::vector<std::string> folders;
  } cases[] = {
      {"KORVAvsJVM.exe", "N", "JVM", "c:\\mps\\ocsdata", {}},                         // 0
      {"KORVAvsTOSHO.exe", "2", "ToSho", kDir + "ToSho", {kDir + "ToSho"}},           // 1
      {"KORVAvsVITAL.exe", "3", "VITAL", kDir + "VITAL", {kDir + "VITAL"}},           // 2
      {"korvavstosho.exe", "2", "ToSho", kDir + "ToSho", {kDir + "ToSho"}},           // 3: any case
      {"KORVAvsTosho.exe", "2", "ToSho", kDir + "ToSho", {kDir + "ToSho"}},           // 4
      {"JVM_VITAL.exe", "3", "VITAL", kDir + "VITAL", {kDir + "VITAL"}},              // 5: later wins
      {"TOSHO_VITAL.exe", "3", "VITAL", kDir + "VITAL", {kDir + "ToSho", kDir + "VITAL"}},  // 6
      {"VITAL_TOSHO.exe", "3", "VITAL", kDir + "VITAL", {kDir + "ToSho", kDir + "VITAL"}},  // 7: table order
      {"KORVA.exe", "", "JVM", "", {}},                                               // 8: no family
      {"J V M.exe", "", "JVM", "", {}},                                               // 9
  };
  // Streaming i names the failing case, since one loop checks them all.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Chosen chosen = Choose(cases[i].fileName);
    EXPECT_EQ(chosen.family.code, cases[i].code) << i;
    EXPECT_EQ(chosen.family.label, cases[i].label) << i;
    EXPECT_EQ(chosen.family.defaultExportDir, cases[i].exportDir) << i;
    EXPECT_EQ(chosen.folders, cases[i].folders) << i;
  }
}

// The callback throws on the ToSho path, so SelectFamily must pass the error on after the ToSho
// row has set the family.
TEST(FamilyTest, AFolderFailureKeepsWhatEarlierRowsSet) {
  Family family;
  auto failOnToSho = [](const std::string& path) {
    if (path == kDir + "ToSho") throw IoError(183);
  };
  try {
    SelectFamily("TOSHO_VITAL.EXE", kDir, family, failOnToSho);
    FAIL() << "the folder error must reach the caller";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "I/O error 183");
  }
  // The TOSHO row was taken before its folder failed; the VITAL row never ran.
  EXPECT_EQ(family.code, "2");
  EXPECT_EQ(family.label, "ToSho");
}

// Only index 0 gives DNO; every other index tried, negative or past 1, gives BSN.
TEST(FamilyTest, LinkField) {
  struct Case { int index; const char* field; } cases[] = {{0, "DNO"}, {1, "BSN"}, {-1, "BSN"}, {5, "BSN"}, {-3, "BSN"}};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(LinkFieldFor(cases[i].index), cases[i].field) << i;
}

// Codes without a message of their own, such as 34, 183, 112 and 0, fall back to "I/O error " and
// the number.
TEST(FamilyTest, IoErrorMessagesByCode) {
  struct Case { unsigned long code; const char* message; } cases[] = {
      {2, "File not found"}, {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {32, "Sharing violation"}, {33, "Lock violation"},
      {34, "I/O error 34"}, {183, "I/O error 183"}, {112, "I/O error 112"}, {0, "I/O error 0"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(IoErrorMessage(cases[i].code), cases[i].message) << i;
}

}  // namespace
