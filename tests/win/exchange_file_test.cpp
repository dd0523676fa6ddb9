// Exchange files on the real file system: bytes, staging and placing, names, and failures.
#include "win32/exchange_file_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>

#include "base/error.h"
#include "base/retry.h"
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
  // The staging name is this copy's own: another copy, on this console or another one set up for
  // the same folder, never makes it.
  ASSERT_EQ(jvm.staged.rfind(Folder(dir) + "\\.KORVA-41-", 0), 0u) << jvm.staged;
  EXPECT_EQ(jvm.staged.size(), Folder(dir).size() + std::string("\\.KORVA-41-01234567.part").size());
  EXPECT_NE(Win32ExchangeFiles(clock).PathsFor(Folder(dir), "A123", "41").staged, jvm.staged);
  const std::string stagedName = jvm.staged.substr(Folder(dir).size() + 1);
  EXPECT_EQ(jvm.final, Folder(dir) + "\\A123_090507.txt");
  files.StageJvmFile(jvm, JvmFileContent("許功蓋" + big, {"a", "b"}));
  // Staged: hidden, and nothing the machine reads yet.
  EXPECT_EQ(Files(dir), std::vector<std::string>{stagedName});
  EXPECT_TRUE(GetFileAttributesA(jvm.staged.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(files.Place(jvm.staged, jvm.final).name, jvm.final);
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
  EXPECT_EQ(files.Place(paths.staged, paths.final).kind, Placement::Kind::kNameTaken);
  EXPECT_EQ(dir.ReadFile("A1_090507.txt"), "older order");
  EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kPresent);
  EXPECT_TRUE(GetFileAttributesA(paths.staged.c_str()) & FILE_ATTRIBUTE_HIDDEN);  // still out of sight
  clock.time.second = 8;  // a later scan: the name of its second
  EXPECT_EQ(files.Place(paths.staged, paths.final).name, Folder(dir) + "\\A1_090508.txt");
  EXPECT_EQ(dir.ReadFile("A1_090508.txt"), "new order");
  EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kAbsent);
}

// Another program (a virus scanner) opens a staged file without sharing the moment it is closed:
// the rename is tried again with growing pauses; held past them, the order is left to wait, its
// file staged and out of the machine's sight; let go between two tries, the file is placed.
TEST(ExchangeFileWin32Test, AStagedFileHeldOpenIsTriedAgainThenLeftToWait) {
  TempDir dir;
  FakeClock clock;
  clock.time = {2022, 1, 21, 9, 5, 7};
  UniqueFile holder;
  std::vector<unsigned> pauses;
  size_t letGoAfter = 0;  // the pause after which the holder closes the file; 0: never
  Win32ExchangeFiles files(clock, [&](unsigned ms) {
    pauses.push_back(ms);
    if (pauses.size() == letGoAfter) holder.reset();
  });
  struct Case {
    const char* dno;
    size_t letGoAfter;
    Placement::Kind kind;
    size_t pauses;
  } cases[] = {
      {"A1", 0, Placement::Kind::kHeld, std::size(kHeldPausesMs)},  // 0: held throughout
      {"A2", 2, Placement::Kind::kPlaced, 2},                       // 1: let go after the second pause
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dno);
    const ExchangeFilePaths paths = files.PathsFor(Folder(dir), c.dno, c.dno);
    files.StageJvmFile(paths, std::string("order ") + c.dno);
    holder.reset(CreateFileA(paths.staged.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder) << "the staged file is still open: " << GetLastError();
    pauses.clear();
    letGoAfter = c.letGoAfter;
    const Placement placement = files.Place(paths.staged, paths.final);
    EXPECT_EQ(placement.kind, c.kind);
    EXPECT_EQ(pauses.size(), c.pauses);
    if (c.kind == Placement::Kind::kHeld) {
      EXPECT_EQ(GetFileAttributesA(paths.final.c_str()), INVALID_FILE_ATTRIBUTES);
      EXPECT_TRUE(GetFileAttributesA(paths.staged.c_str()) & FILE_ATTRIBUTE_HIDDEN);  // still out of sight
      holder.reset();
      EXPECT_EQ(files.Place(paths.staged, paths.final).name, paths.final);  // a later scan's try
    } else {
      EXPECT_EQ(placement.name, paths.final);
    }
    EXPECT_EQ(dir.ReadFile(c.dno + std::string("_090507.txt")), std::string("order ") + c.dno);
    EXPECT_FALSE(GetFileAttributesA(paths.final.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kAbsent);
  }
}

// Staged with no sharing: while the writer has it open, no other program opens it, to read it
// half written or at all. A reader tries all the while, asking to share everything, until it has
// been refused at least once (with the file shared for reading it never would be).
TEST(ExchangeFileWin32Test, NoOtherProgramOpensAFileBeingStaged) {
  TempDir dir;
  FakeClock clock;
  clock.time = {2022, 1, 21, 9, 5, 7};
  Win32ExchangeFiles files(clock);
  const std::string big(1 << 20, 'x');  // written long enough for the reader to come by
  for (bool jvm : {true, false}) {
    SCOPED_TRACE(jvm ? "JVM" : "line file");
    std::atomic<bool> refused{false};
    for (int i = 0; i < 50 && !refused; ++i) {
      const std::string sn = (jvm ? "J" : "L") + std::to_string(i);
      const ExchangeFilePaths paths = files.PathsFor(Folder(dir), sn, sn);
      std::atomic<bool> staged{false};
      std::thread reader([&] {
        while (!staged) {
          UniqueFile file(CreateFileA(paths.staged.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
          if (!file && GetLastError() == ERROR_SHARING_VIOLATION) refused = true;
        }
      });
      if (jvm)
        files.StageJvmFile(paths, big);
      else
        files.StageLineFile(paths, {big});
      staged = true;
      reader.join();
      DeleteFileA(paths.staged.c_str());
    }
    EXPECT_TRUE(refused);
  }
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
  // The staged file taken away before its rename (a virus scanner's quarantine, the folder
  // recreated empty): the rename fails and moved nothing; the machine never had the file.
  const ExchangeFilePaths gone = files.PathsFor(Folder(dir), "A2", "2");
  files.StageJvmFile(gone, "x");
  DeleteFileA(gone.staged.c_str());
  EXPECT_EQ(files.Place(gone.staged, gone.final).kind, Placement::Kind::kVanished);
  EXPECT_EQ(Win32FileSystem().FileState(gone.final), FileSystem::Presence::kAbsent);
  // So also with the folder replaced by an empty one of the same name.
  CreateDirectoryA((dir.Path() + "away").c_str(), nullptr);
  const ExchangeFilePaths replaced = files.PathsFor(Folder(dir) + "\\away", "A3", "3");
  files.StageJvmFile(replaced, "x");
  ASSERT_TRUE(MoveFileA((dir.Path() + "away").c_str(), (dir.Path() + "old").c_str()));
  CreateDirectoryA((dir.Path() + "away").c_str(), nullptr);
  EXPECT_EQ(files.Place(replaced.staged, replaced.final).kind, Placement::Kind::kVanished);
  EXPECT_EQ(Win32FileSystem().FileState(replaced.final), FileSystem::Presence::kAbsent);
  // The folder gone between staging and placing: its folder away, nothing moved, not a name taken
  // nor a file taken away (the folder may come back with it).
  const ExchangeFilePaths paths = files.PathsFor(Folder(dir) + "\\sub", "A1", "1");
  CreateDirectoryA((dir.Path() + "sub").c_str(), nullptr);
  files.StageJvmFile(paths, "x");
  DeleteFileA(paths.staged.c_str());
  RemoveDirectoryA((dir.Path() + "sub").c_str());
  EXPECT_EQ(files.Place(paths.staged, paths.final).kind, Placement::Kind::kFolderAway);
  EXPECT_EQ(Win32FileSystem().FileState(paths.staged), FileSystem::Presence::kUnknown);
}

}  // namespace

namespace {

// The site check's try of the export folder: a file made, written, renamed and removed, nothing
// left behind; a folder that is not there says which step failed, and is no want of a right.
TEST(ExchangeFileWin32Test, TheFoldersProbeLeavesNothingBehind) {
  TempDir dir;
  const FileSystem::Probe probe = Win32FileSystem().ProbeFolder(Folder(dir));
  EXPECT_EQ(probe.what, "");
  EXPECT_FALSE(probe.refused);
  EXPECT_TRUE(Files(dir).empty());
  const FileSystem::Probe missing = Win32FileSystem().ProbeFolder(Folder(dir) + "\\missing");
  EXPECT_EQ(missing.what.rfind("無法建立檔案", 0), 0u) << missing.what;
  EXPECT_FALSE(missing.refused);
}

}  // namespace
