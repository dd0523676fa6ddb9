// The console's rules through the system's own calls.
#include "win32/console_win32.h"

#include <windows.h>

#include "base/error.h"
#include "win32/handles_win32.h"

unsigned AnsiCodePage() { return GetACP(); }

bool InServiceSession() {
  DWORD session = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0;
}

namespace {

// A file made and removed again: made where the program makes its own (the record, the family
// folders), with the rights the program runs with.
DWORD TryToCreateIn(const std::string& folder) {
  const std::string probe = folder + "KORVAvs-write-check.tmp";
  UniqueFile file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file ? 0 : GetLastError();
}

// The settings file, when there is one, opened for writing as a save would, and left as it is.
DWORD TryToOpenForWriting(const std::string& file) {
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  UniqueFile opened(CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return opened ? 0 : GetLastError();
}

}  // namespace

WriteRefusal CannotWriteIn(const std::string& folder, const std::string& settingsFile) {
  if (const DWORD code = TryToCreateIn(folder)) return {folder, IoErrorMessage(code)};
  if (const DWORD code = TryToOpenForWriting(settingsFile)) return {settingsFile, IoErrorMessage(code)};
  return {};
}

void KeepConsoleAwake(bool awake) {
  // The system's sleep timer is held off for as long as the flag stays; the display may still
  // turn off, which costs the packing nothing.
  SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}
