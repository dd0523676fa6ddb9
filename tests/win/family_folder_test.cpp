// Family folders on the real file system: created when missing, an error when a file of the
// folder's name is in the way.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/error.h"
#include "app/family.h"
#include "win32/file_system_win32.h"
#include "temp_dir.h"

namespace {

TEST(FamilyFolderTest, CreatedBesideTheProgram) {
  TempDir dir;
  Family family;
  SelectFamily("KORVAVSTOSHO.EXE", dir.Path(), family, EnsureDirectory);
  EXPECT_TRUE(DirectoryExists(dir.Path() + "ToSho"));
  // A second start finds it there and leaves it.
  SelectFamily("KORVAVSTOSHO.EXE", dir.Path(), family, EnsureDirectory);
  EXPECT_TRUE(DirectoryExists(dir.Path() + "ToSho"));
}

TEST(FamilyFolderTest, AFileOfTheFolderNameGivesIoError183) {
  TempDir dir;
  dir.WriteFile("VITAL", "in the way");
  Family family;
  try {
    SelectFamily("KORVAVSVITAL.EXE", dir.Path(), family, EnsureDirectory);
    FAIL() << "expected an error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "I/O error 183");
  }
  EXPECT_EQ(family.label, "VITAL");
}

TEST(FamilyFolderTest, AMissingParentGivesItsCode) {
  TempDir dir;
  try {
    EnsureDirectory(dir.Path() + "no\\such");
    FAIL() << "expected an error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Invalid filename");  // code 3, path not found
  }
}

}  // namespace
