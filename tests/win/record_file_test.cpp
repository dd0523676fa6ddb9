// The record file on the real file system: appends at the end whatever was read, a whole
// replacement, appends after it, and every change refused until it is open.
#include "win32/record_file_win32.h"

#include <gtest/gtest.h>

#include "base/error.h"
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

TEST(RecordFileWin32Test, RemovingAFileIsDoneWhenItIsGoneNotWhenItsFolderIs) {
  TempDir dir;
  dir.WriteFile("A1_090507.txt", "cut");
  Win32FileSystem fileSystem;
  EXPECT_TRUE(fileSystem.RemoveFile(dir.Path() + "A1_090507.txt"));
  EXPECT_EQ(dir.ReadFile("A1_090507.txt"), "");
  EXPECT_TRUE(fileSystem.RemoveFile(dir.Path() + "A1_090507.txt"));            // already gone
  EXPECT_FALSE(fileSystem.RemoveFile(dir.Path() + "missing\\A1_090507.txt"));  // may come back
}

}  // namespace
