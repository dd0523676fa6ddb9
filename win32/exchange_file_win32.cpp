// Writing exchange files. A file is made whole under a hidden staging name the packaging machine
// does not read, put on disk, and only then renamed to the name the machine reads, never over a
// file already there: the machine, which takes each file the moment it appears, only ever finds
// a whole order.
#include "win32/exchange_file_win32.h"

#include <windows.h>

#include "base/error.h"
#include "base/text.h"
#include "win32/file_system_win32.h"
#include "win32/handles_win32.h"

namespace {

struct StageFailure {
  bool creating = false;
  DWORD code = 0;
};

// Creates the staged file, writes the text in one piece, flushes and closes it; on the first
// failure the file is removed again. One write, not a buffer's worth at a time: under Wine each
// write costs a trip to the Wine server.
StageFailure Stage(const ExchangeFilePaths& paths, const std::string& text, const Pause& pause) {
  if (!IsSafeFileNamePart(paths.dno)) return {true, ERROR_INVALID_NAME};
  // An earlier try of this order may have left its staged file: made again from the start.
  // Shared with no one while it is written: software that lists every file (the machine's, a
  // viewer) cannot read it half written.
  UniqueFile file(CreateFileA(paths.staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file) return {true, GetLastError()};
  DWORD written = 0;
  DWORD failure = 0;
  if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
    failure = GetLastError();
  else if (written != text.size())
    failure = ERROR_DISK_FULL;  // a short write is a full disk (Wine reports it so)
  else if (!FlushFileBuffers(file.get()))
    failure = GetLastError();
  else if (!file.Close())
    failure = GetLastError();
  if (failure) {
    file.reset();
    // A virus scanner may open it the moment it is closed. Left behind all the same, it is made
    // again by the order's next try, or removed with the order.
    RetryFileCall(paths.staged, [&] { return DeleteFileA(paths.staged.c_str()) ? 0 : GetLastError(); }, pause);
  }
  return {false, failure};
}

// After a rename refused with access denied for longer than a scanner holds a new file: whether
// the user lacks the right to delete the staged file (a folder granted Write but not Modify). A
// scanner's open handle refuses this open with a sharing violation instead, whatever it shares.
bool MayNotDelete(const std::string& path) {
  UniqueFile probe(CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe && GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

std::string Win32ExchangeFiles::CopyToken() {
  // The console's name, the process and the moment it started, mixed (FNV-1a): two consoles
  // cloned from one image differ in the moment, two copies on one console in the process.
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD length = sizeof(computer);
  if (!GetComputerNameA(computer, &length)) length = 0;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  std::string seed(computer, length);
  seed += Format("|%lu|%lu|%lld", static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(GetTickCount()), static_cast<long long>(counter.QuadPart));
  return Fnv1aHex32(seed);
}

ExchangeFilePaths Win32ExchangeFiles::PathsFor(const std::string& folder, const std::string& dno,
                                               const std::string& sn) const {
  // Absolute, so that a record written now still names the same file after the working
  // directory has changed.
  const std::string absolute = AbsolutePath(folder);
  return {dno, StagingFileName(absolute, sn, copy_), ExchangeFileName(absolute, dno, clock_.Now())};
}

void Win32ExchangeFiles::StageJvmFile(const ExchangeFilePaths& paths, const std::string& text) {
  const StageFailure failure = Stage(paths, text, pause_);
  if (failure.code) throw IoError(failure.code);
}

void Win32ExchangeFiles::StageLineFile(const ExchangeFilePaths& paths, const std::vector<std::string>& lines) {
  const StageFailure failure = Stage(paths, LineFileContent(lines), pause_);
  if (failure.creating) throw Error(Format("Cannot create file %s", paths.final.c_str()));
  if (failure.code) throw Error("Stream write error");
}

Placement Win32ExchangeFiles::Place(const std::string& staged, const std::string& final) {
  // Shown as any other file once it has its name: the hidden mark is the staging name's alone.
  // (Another program's open handle does not refuse a change of attributes.)
  SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
  for (const std::string& name : {final, ExchangeFileNameAt(final, clock_.Now())}) {
    // Without MOVEFILE_REPLACE_EXISTING: a file under that name, perhaps being read by the
    // machine, is never replaced. Tried again while a virus scanner, say, holds the staged file.
    const DWORD code = RetryFileCall(
        name, [&] { return MoveFileExA(staged.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError(); },
        pause_);
    if (code == 0) return {Placement::Kind::kPlaced, name};
    // Refused because the file or its folder was not there: nothing moved.
    const bool notThere = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_NETPATH;
    switch (Win32FileSystem().FileState(staged)) {
      case FileSystem::Presence::kAbsent:
        // Taken away before the rename (a virus scanner's quarantine, the folder replaced): the
        // machine never had it. Gone after a failure of another kind, the rename may have happened
        // and its report been lost (a share's reply; under Wine, a file the machine takes at once
        // makes the rename report "not enough memory" after it): counted placed, since written
        // again it could be a second bag.
        return notThere ? Placement{Placement::Kind::kVanished, ""} : Placement{Placement::Kind::kPlaced, name};
      case FileSystem::Presence::kUnknown:
        if (notThere) return {Placement::Kind::kFolderAway, ""};
        break;
      case FileSystem::Presence::kPresent:
        break;
    }
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) continue;
    SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (code == ERROR_ACCESS_DENIED && MayNotDelete(staged))
      return {Placement::Kind::kDenied, "", Format("no right to delete files in the folder of %s", staged.c_str())};
    // Still held after a second: the order waits for a later scan, the orders behind it go on.
    if (HeldFailure(code, name)) return {Placement::Kind::kHeld, ""};
    throw IoError(code);
  }
  SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return {Placement::Kind::kNameTaken, ""};
}
