// Exchange files on the real file system: bytes, staging and placing, names, and failures.
#include "win32/exchange_file_win32.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "fakes/fake_clock.h"
#include "temp_dir.h"
#include "win32/file_system_win32.h"

namespace {

// Every name in the folder, hidden ones included.
std::vector<std::string> Files(const TempDir& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  UniqueFind find(FindFirstFileA((dir.Path() + "*").c_str(), &entry));
  if (find)
    do
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    while (FindNextFileA(find.get(), &entry));
  return names;
}

std::string Folder(const TempDir& dir) { return dir.Path().substr(0, dir.Path().size() - 1); }

TEST(ExchangeFileWin32Test, StagedHiddenThenPlacedByteForByte) {
  TempDir dir;
  FakeClock clock;
  clock.time = {2022, 1, 21, 9, 5, 7};
  Win32ExchangeFiles files(clock);
  std::string big(300, 'x');  // written whole, in one piece
  const ExchangeFilePaths jvm = files.PathsFor(Folder(dir), "A123", "41");
  EXPECT_EQ(jvm.staged, Folder(dir) + "\\.KORVA-41.part");
  EXPECT_EQ(jvm.final, Folder(dir) + "\\A123_090507.txt");
  files.StageJvmFile(jvm, JvmFileContent("許功蓋" + big, {"a", "b"}));
  // Staged: hidden, and nothing the machine reads yet.
  EXPECT_EQ(Files(dir), std::vector<std::string>{".KORVA-41.part"});
  EXPECT_TRUE(GetFileAttributesA(jvm.staged.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(files.Place(jvm.staged, jvm.final), jvm.final);
  EXPECT_EQ(Files(dir), std::vector<std::string>{"A123_090507.txt"});
  EXPECT_EQ(dir.ReadFile("A123_090507.txt"), "|JVPHEAD|許功蓋" + big + "|JVPEND||JVMHEAD|ab|JVMEND|");
  EXPECT_FALSE(GetFileAttributesA(jvm.final.c_str()) & FILE_ATTRIBUTE_HIDDEN);

  clock.time.second = 8;
  const ExchangeFilePaths line = files.PathsFor(Folder(dir), "B1", "42");
  files.StageLineFile(line, LineFileLines("H", {"a", "b"}));
  files.Place(line.staged, line.final);
  EXPECT_EQ(dir.ReadFile("B1_090508.txt"), "Ha\r\nHb\r\n");

  // A relative folder is made absolute, so the record names the same file wherever the working
  // directory goes later.
  SetCurrentDirectoryA(dir.Path().c_str());
  EXPECT_EQ(files.PathsFor("sub", "C1", "43").final, Folder(dir) + "\\sub\\C1_090508.txt");
}

TEST(ExchangeFileWin32Test, ATakenNameIsNeverReplacedAndTheOrderWaitsStaged) {
  TempDir dir;
  FakeClock clock;
  clock.time = {2022, 1, 21, 9, 5, 7};
  Win32ExchangeFiles files(clock);
  const ExchangeFilePaths paths = files.PathsFor(Folder(dir), "A1", "1");
  files.StageJvmFile(paths, "new order");
  dir.WriteFile("A1_090507.txt", "older order");  // the same order number within the second
  EXPECT_EQ(files.Place(paths.staged, paths.final), "");
  EXPECT_EQ(dir.ReadFile("A1_090507.txt"), "older order");
  EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kPresent);
  EXPECT_TRUE(GetFileAttributesA(paths.staged.c_str()) & FILE_ATTRIBUTE_HIDDEN);  // still out of sight
  clock.time.second = 8;  // a later scan: the name of its second
  EXPECT_EQ(files.Place(paths.staged, paths.final), Folder(dir) + "\\A1_090508.txt");
  EXPECT_EQ(dir.ReadFile("A1_090508.txt"), "new order");
  EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kAbsent);
}

TEST(ExchangeFileWin32Test, Failures) {
  TempDir dir;
  FakeClock clock;
  clock.time = {2022, 1, 21, 9, 5, 7};
  Win32ExchangeFiles files(clock);
  struct Case { std::string folder, dno; bool jvm; std::string message; } cases[] = {
      {Folder(dir) + "\\missing", "A1", true, "Invalid filename"},                       // 0: code 3
      {Folder(dir) + "\\missing", "A1", false, "Cannot create file " + Folder(dir) + "\\missing\\A1_090507.txt"},
      {Folder(dir), "..\\escape", true, "I/O error 123"},                                // 2: stays in the folder
      {Folder(dir), "a:b", false, "Cannot create file " + Folder(dir) + "\\a:b_090507.txt"},
      {Folder(dir), "CON.1", true, "I/O error 123"},                                     // 4: a device
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    try {
      const ExchangeFilePaths paths = files.PathsFor(cases[i].folder, cases[i].dno, "1");
      if (cases[i].jvm)
        files.StageJvmFile(paths, "x");
      else
        files.StageLineFile(paths, {"x"});
      ADD_FAILURE() << i << ": no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), cases[i].message) << i;
    }
  }
  EXPECT_TRUE(Files(dir).empty());
  // A file where the export folder should be.
  dir.WriteFile("notafolder", "x");
  try {
    files.StageJvmFile(files.PathsFor(Folder(dir) + "\\notafolder", "A1", "1"), "x");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid filename");
  }
  // The staged file gone from a folder that answers: renamed already (Wine can report a rename
  // that happened as failed), so its name is given and nothing is written again.
  const ExchangeFilePaths gone = files.PathsFor(Folder(dir), "A2", "2");
  files.StageJvmFile(gone, "x");
  DeleteFileA(gone.staged.c_str());
  EXPECT_EQ(files.Place(gone.staged, gone.final), gone.final);
  // The folder gone between staging and placing: an error, not a name taken.
  const ExchangeFilePaths paths = files.PathsFor(Folder(dir) + "\\sub", "A1", "1");
  CreateDirectoryA((dir.Path() + "sub").c_str(), nullptr);
  files.StageJvmFile(paths, "x");
  DeleteFileA(paths.staged.c_str());
  RemoveDirectoryA((dir.Path() + "sub").c_str());
  EXPECT_THROW(files.Place(paths.staged, paths.final), Error);
  EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kUnknown);
}

}  // namespace
