// The log's day files on the real file system: a line cut short before (a full disk, the program
// ended mid-write, in this run or an earlier one) never has the next line glued to it.
#include "win32/log_folder_win32.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

TEST(LogFolderWin32Test, TheNextLineStartsOnALineOfItsOwn) {
  struct Case {
    const char* before;  // the day file as an earlier run left it; nullptr: none
    const char* after;
  };
  const Case cases[] = {
      {nullptr, "b\r\nc\r\n"},
      {"", "b\r\nc\r\n"},
      {"a\r\n", "a\r\nb\r\nc\r\n"},
      {"2026-12-1", "2026-12-1\r\nb\r\nc\r\n"},
      {"a\r", "a\r\nb\r\nc\r\n"},
  };
  const LocalTime day{2026, 12, 13, 0, 0, 0};
  for (const Case& c : cases) {
    TempDir dir;
    if (c.before) dir.WriteFile("KORVAvsJVM-20261213.log", c.before);
    {
      Win32LogFolder folder;
      folder.Use(dir.Path().substr(0, dir.Path().size() - 1), "KORVAvsJVM");
      EXPECT_EQ(folder.Append(day, "b\r\n"), 3u);  // all of it: the disk has room
      folder.Append(day, "c\r\n");  // the file open already: nothing is ended twice
      folder.Flush();
    }
    EXPECT_EQ(dir.ReadFile("KORVAvsJVM-20261213.log"), c.after) << (c.before ? c.before : "(none)");
  }
}

// Read back while its own handle is open for appending, as a start after a kill reads the day's
// lines: every line there; nothing for a day without a file.
TEST(LogFolderWin32Test, ADayIsReadBackWhileItIsWritten) {
  TempDir dir;
  Win32LogFolder folder;
  folder.Use(dir.Path().substr(0, dir.Path().size() - 1), "KORVAvsJVM");
  const LocalTime day{2026, 12, 13, 0, 0, 0};
  folder.Append(day, "a\r\nb\r\n");
  EXPECT_EQ(folder.Read(day), "a\r\nb\r\n");
  EXPECT_EQ(folder.Read({2026, 12, 14, 0, 0, 0}), "");
}

}  // namespace
