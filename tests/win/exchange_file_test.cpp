// Exchange files on the real file system: bytes, names, sharing, and failures.
#include "win32/exchange_file_win32.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "fakes/fake_clock.h"
#include "temp_dir.h"
#include "win32/clock_win32.h"

namespace {

std::vector<std::string> Files(const TempDir& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  UniqueFind find(FindFirstFileA((dir.Path() + "*.txt").c_str(), &entry));
  if (find) do names.push_back(entry.cFileName); while (FindNextFileA(find.get(), &entry));
  return names;
}

// A clock that moves on a second after its first reading, as it does while the writer waits for
// a name taken this second.
struct MovingClock : FakeClock {
  LocalTime Now() const override {
    LocalTime t = time;
    if (++calls > 1) t.second = (t.second + 1) % 60;
    return t;
  }
  mutable int calls = 0;
};

std::string Folder(const TempDir& dir) { return dir.Path().substr(0, dir.Path().size() - 1); }

TEST(ExchangeFileWin32Test, JvmAndLineFilesByteForByte) {
  TempDir dir;
  FakeClock clock;
  clock.time = {2022, 1, 21, 9, 5, 7};
  Win32ExchangeFiles files(clock);
  std::string big(300, 'x');  // written whole, in one piece
  files.WriteJvmFile(Folder(dir), "A123", JvmFileContent("許功蓋" + big, {"a", "b"}), {});
  EXPECT_EQ(dir.ReadFile("A123_090507.txt"), "|JVPHEAD|許功蓋" + big + "|JVPEND||JVMHEAD|ab|JVMEND|");
  clock.time.second = 8;
  files.WriteLineFile(Folder(dir), "B1", LineFileLines("H", {"a", "b"}), {});
  EXPECT_EQ(dir.ReadFile("B1_090508.txt"), "Ha\r\nHb\r\n");
}

TEST(ExchangeFileWin32Test, ATakenNameIsNeverReplaced) {
  TempDir dir;
  LocalTime now = Win32Clock().Now();
  // The name of this second is taken by an order written earlier.
  dir.WriteFile(ExchangeFileName("", "A1", now).substr(1), "older order");
  MovingClock clock;
  clock.time = now;
  Win32ExchangeFiles files(clock);
  files.WriteJvmFile(Folder(dir), "A1", "new order", {});
  EXPECT_EQ(dir.ReadFile(ExchangeFileName("", "A1", now).substr(1)), "older order");
  EXPECT_EQ(Files(dir).size(), 2u);
}

// The watch hears every name a file may be made under, and hears back each one left without a
// file; a name taken by another file is never told, so a recovery cannot remove that file.
TEST(ExchangeFileWin32Test, TheWatchHearsOfEveryNameAFileMayBeMadeUnder) {
  TempDir dir;
  LocalTime now = Win32Clock().Now();
  dir.WriteFile(ExchangeFileName("", "A1", now).substr(1), "older order");
  MovingClock clock;
  clock.time = now;
  Win32ExchangeFiles files(clock);
  std::vector<std::string> heard;
  ExchangeFileSink::Watch watch;
  watch.beforeCreate = [&heard](const std::string& path) { heard.push_back("begun " + path); };
  watch.abandoned = [&heard](const std::string& path) { heard.push_back("abandoned " + path); };
  LocalTime next = now;
  next.second = (next.second + 1) % 60;
  files.WriteJvmFile(Folder(dir), "A1", "new order", watch);
  EXPECT_EQ(heard, std::vector<std::string>{"begun " + ExchangeFileName(Folder(dir), "A1", next)});

  heard.clear();
  clock.time = now;
  clock.calls = 0;
  const std::string missing = Folder(dir) + "\\missing";
  EXPECT_THROW(files.WriteJvmFile(missing, "B1", "x", watch), Error);
  EXPECT_EQ(heard, (std::vector<std::string>{"begun " + ExchangeFileName(missing, "B1", now),
                                             "abandoned " + ExchangeFileName(missing, "B1", now)}));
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
      {Folder(dir), "CON", true, "I/O error 123"},                                       // 4
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    try {
      if (cases[i].jvm)
        files.WriteJvmFile(cases[i].folder, cases[i].dno, "x", {});
      else
        files.WriteLineFile(cases[i].folder, cases[i].dno, {"x"}, {});
      ADD_FAILURE() << i << ": no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), cases[i].message) << i;
    }
  }
  EXPECT_TRUE(Files(dir).empty());
  // A file where the export folder should be.
  dir.WriteFile("notafolder", "x");
  try {
    files.WriteJvmFile(Folder(dir) + "\\notafolder", "A1", "x", {});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid filename");
  }
}

}  // namespace
