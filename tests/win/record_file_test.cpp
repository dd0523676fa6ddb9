// The record file on the real file system: appends at the end whatever was read, a whole
// replacement, appends after it, and every change refused until it is open.
#include "win32/record_file_win32.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "base/error.h"
#include "base/retry.h"
#include "temp_dir.h"
#include "win32/file_system_win32.h"

namespace {

// As another program reads it while the bridge has it open (which it allows).
std::string ReadShared(const std::string& path) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (file && ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

TEST(RecordFileWin32Test, AppendReadReplace) {
  TempDir dir;
  Win32RecordFile record;
  EXPECT_THROW(record.Append("x", true), Error);  // not open yet: nothing is written unrecorded
  dir.WriteFile("KORVAvsJVM.pending", "old\r\n");
  record.Open(dir.Path() + "KORVAvsJVM.pending");
  EXPECT_EQ(record.Read(), "old\r\n");
  record.Append("B\t1\r\n", true);
  record.Append("M\t1\r\n", false);
  EXPECT_EQ(record.Read(), "old\r\nB\t1\r\n" "M\t1\r\n");
  EXPECT_EQ(ReadShared(dir.Path() + "KORVAvsJVM.pending"), "old\r\nB\t1\r\n" "M\t1\r\n");

  record.Replace("W\t2\r\n");
  record.Append("許功蓋\r\n", true);
  EXPECT_EQ(record.Read(), "W\t2\r\n許功蓋\r\n");
  EXPECT_EQ(GetFileAttributesA((dir.Path() + "KORVAvsJVM.pending.new").c_str()), INVALID_FILE_ATTRIBUTES);
  record.Replace("");
  EXPECT_EQ(ReadShared(dir.Path() + "KORVAvsJVM.pending"), "");

  // A folder that is not there: the open fails with the system's reason, and so does every
  // change, until the folder is there.
  Win32RecordFile nowhere;
  EXPECT_THROW(nowhere.Open(dir.Path() + "missing\\KORVAvsJVM.pending"), Error);
  EXPECT_THROW(nowhere.Append("x", true), Error);
  EXPECT_THROW(nowhere.Replace("x"), Error);
  CreateDirectoryA((dir.Path() + "missing").c_str(), nullptr);
  nowhere.Replace("B\t1\r\n");
  nowhere.Append("W\t1\r\n", true);
  EXPECT_EQ(nowhere.Read(), "B\t1\r\nW\t1\r\n");
  EXPECT_EQ(nowhere.Name(), dir.Path() + "missing\\KORVAvsJVM.pending");
}

// A removal is done when the file is gone, not when its folder is; another program's hold of the
// file is waited out for a while, then told apart from a refusal for good, which is not tried
// again: a folder of the file's name denies access too, and for ever.
TEST(RecordFileWin32Test, RemovingAFileIsDoneWhenItIsGoneNotWhenItsFolderIs) {
  using Removal = FileSystem::Removal;
  TempDir dir;
  UniqueFile holder;
  std::vector<unsigned> pauses;
  size_t letGoAfter = 0;  // the pause after which the holder closes the file; 0: never
  Win32FileSystem fileSystem([&](unsigned ms) {
    pauses.push_back(ms);
    if (pauses.size() == letGoAfter) holder.reset();
  });
  CreateDirectoryA((dir.Path() + "folder.part").c_str(), nullptr);
  struct Case {
    const char* name;
    bool there, held;
    size_t letGoAfter;
    Removal removal;
    size_t pauses;
  } cases[] = {
      {"A1.part", true, false, 0, Removal::kGone, 0},                            // 0
      {"A1.part", false, false, 0, Removal::kGone, 0},                           // 1: already gone
      {"missing\\A1.part", false, false, 0, Removal::kFailed, 0},               // 2: may come back
      {"A2.part", true, true, 0, Removal::kHeld, std::size(kHeldPausesMs)},      // 3: held throughout
      {"A3.part", true, true, 1, Removal::kGone, 1},                             // 4: let go meanwhile
      {"folder.part", false, false, 0, Removal::kFailed, 0},                     // 5: access denied for good
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string path = dir.Path() + c.name;
    if (c.there) dir.WriteFile(c.name, "cut");
    if (c.held) holder.reset(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    pauses.clear();
    letGoAfter = c.letGoAfter;
    EXPECT_EQ(fileSystem.RemoveFile(path), c.removal) << i;
    EXPECT_EQ(pauses.size(), c.pauses) << i;
    holder.reset();
    if (c.removal == Removal::kGone) {
      EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << i;
    }
    if (c.removal == Removal::kHeld) {
      EXPECT_EQ(dir.ReadFile(c.name), "cut") << i;
    }
  }
  EXPECT_TRUE(DirectoryExists(dir.Path() + "folder.part"));
}

// A backup agent opens the record (sharing reading and writing, not its deletion) just as it is to
// be replaced: the move over it is tried again for a while, then the replacement is left for a
// later try, the old content whole; let go meanwhile, it is replaced.
TEST(RecordFileWin32Test, AReplacementHeldUpByAnotherProgramIsLeftForLater) {
  TempDir dir;
  const std::string path = dir.Path() + "KORVAvsJVM.pending";
  UniqueFile holder;
  std::vector<unsigned> pauses;
  size_t letGoAfter = 0;
  Win32RecordFile record([&](unsigned ms) {
    pauses.push_back(ms);
    if (pauses.size() == letGoAfter) holder.reset();
  });
  record.Open(path);
  record.Append("B\t1\r\n", true);
  const auto hold = [&] {
    holder.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    ASSERT_TRUE(holder);
  };
  hold();
  EXPECT_FALSE(record.Replace("W\t1\r\n"));
  EXPECT_EQ(pauses.size(), std::size(kHeldPausesMs));
  holder.reset();
  EXPECT_EQ(ReadShared(path), "B\t1\r\n");
  hold();
  pauses.clear();
  letGoAfter = 2;
  EXPECT_TRUE(record.Replace("W\t1\r\n"));
  EXPECT_EQ(pauses.size(), 2u);
  record.Append("M\t1\r\n", true);
  EXPECT_EQ(ReadShared(path), "W\t1\r\nM\t1\r\n");
  // A folder where the record should be refuses for good: an error at once, as before.
  Win32RecordFile nowhere([&](unsigned ms) { pauses.push_back(ms); });
  CreateDirectoryA((dir.Path() + "folder.pending").c_str(), nullptr);
  nowhere.UsePath(dir.Path() + "folder.pending");
  pauses.clear();
  EXPECT_THROW(nowhere.Replace("x"), Error);
  EXPECT_TRUE(pauses.empty());
}

}  // namespace
