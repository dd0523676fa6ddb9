// Writing exchange files. A file is created under a name no other file has (an existing one,
// perhaps being read by the packaging machine, is never replaced), written whole, put on disk
// before the order is marked handled, and removed again if any of that fails, so the machine
// never finds half an order.
#include "win32/exchange_file_win32.h"

#include <windows.h>

#include <functional>

#include "base/error.h"
#include "base/text.h"
#include "win32/handles_win32.h"

namespace {

struct CreatedFile {
  UniqueFile handle;
  std::string path;
};

// Creates the file for this second; when the name is taken (the same order number within the
// same second), waits for the next second and builds the name again. `fail` turns a platform
// error code into the writer's own error.
CreatedFile CreateExchangeFile(const Clock& clock, const std::string& folder,
                               const std::string& dno, DWORD share,
                               const std::function<Error(const std::string& path, DWORD code)>& fail,
                               const ExchangeFileSink::Watch& watch) {
  for (;;) {
    LocalTime time = clock.Now();
    std::string path = ExchangeFileName(folder, dno, time);
    if (!IsSafeFileNamePart(dno)) throw fail(path, ERROR_INVALID_NAME);
    // A name already taken is passed over before it is told to the watch, which after a crash
    // removes the file under every name it was told and not told back.
    DWORD code = GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : ERROR_FILE_EXISTS;
    if (!code) {
      if (watch.beforeCreate) watch.beforeCreate(path);
      UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) return {std::move(file), path};
      code = GetLastError();
      if (watch.abandoned) watch.abandoned(path);
    }
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) throw fail(path, code);
    for (int i = 0; i < 40; ++i) {  // at most two seconds
      LocalTime later = clock.Now();
      if (later.second != time.second || later.minute != time.minute || later.hour != time.hour) break;
      Sleep(50);
    }
  }
}

// Writes the text in one piece, then flushes and closes the file: 0, or the code of the first
// failure. One write, not a buffer's worth at a time: under Wine each write costs a trip to the
// Wine server, and a reader opening the file meanwhile finds it empty or whole, never cut at a
// buffer's end.
DWORD WriteWhole(CreatedFile& file, const std::string& text) {
  DWORD written = 0;
  if (!WriteFile(file.handle.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
    return GetLastError();
  if (written != text.size()) return ERROR_DISK_FULL;  // a short write is a full disk (Wine reports it so)
  if (!FlushFileBuffers(file.handle.get())) return GetLastError();
  if (!file.handle.Close()) return GetLastError();
  return 0;
}

// Removes a file whose writing failed; the error that says why is thrown by the caller. The
// watch hears of it only when the file is really gone.
void Discard(CreatedFile& file, const ExchangeFileSink::Watch& watch) {
  file.handle.reset();
  if (DeleteFileA(file.path.c_str()) && watch.abandoned) watch.abandoned(file.path);
}

}  // namespace

void Win32ExchangeFiles::WriteJvmFile(const std::string& folder, const std::string& dno, const std::string& text,
                                      const Watch& watch) {
  CreatedFile file = CreateExchangeFile(
      clock_, folder, dno, FILE_SHARE_READ, [](const std::string&, DWORD code) { return IoError(code); }, watch);
  if (DWORD failure = WriteWhole(file, text)) {
    Discard(file, watch);
    throw IoError(failure);
  }
}

void Win32ExchangeFiles::WriteLineFile(const std::string& folder, const std::string& dno,
                                       const std::vector<std::string>& lines, const Watch& watch) {
  CreatedFile file = CreateExchangeFile(
      clock_, folder, dno, 0,
      [](const std::string& path, DWORD) { return Error(Format("Cannot create file %s", path.c_str())); }, watch);
  if (WriteWhole(file, LineFileContent(lines))) {
    Discard(file, watch);
    throw Error("Stream write error");
  }
}
