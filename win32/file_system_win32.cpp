// File-system helpers over the ANSI Win32 functions.
#include "win32/file_system_win32.h"

#include <windows.h>

#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "win32/handles_win32.h"

std::string ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw IoError(GetLastError());
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // the path was cut; ask again with room for it
  }
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string AbsolutePath(const std::string& path) {
  char buffer[MAX_PATH * 2];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof(buffer), buffer, nullptr);
  if (length == 0 || length >= sizeof(buffer)) return path;
  std::string full(buffer, length);
  // Walked by characters: a Big5 character's second byte may be a backslash.
  size_t last = 0;
  for (size_t at = 0; at < full.size(); at = NextCharacter(full, at)) last = at;
  const bool root = full.size() == 3 && full[1] == ':';
  if (!root && last + 1 == full.size() && full[last] == '\\') full.pop_back();
  return full;
}

void EnsureDirectory(const std::string& path) {
  if (DirectoryExists(path)) return;
  if (!CreateDirectoryA(path.c_str(), nullptr)) throw IoError(GetLastError());
}

std::string LongPath(const std::string& path) {
  char buffer[MAX_PATH * 2];
  const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof(buffer));
  return length > 0 && length < sizeof(buffer) ? std::string(buffer, length) : path;
}

FileSystem::Removal Win32FileSystem::RemoveFile(const std::string& path) const {
  const DWORD code = RetryFileCall(path, [&] { return DeleteFileA(path.c_str()) ? 0 : GetLastError(); }, pause_);
  // A missing folder is not "gone": it may come back.
  if (code == 0 || code == ERROR_FILE_NOT_FOUND) return Removal::kGone;
  return HeldFailure(code, path) ? Removal::kHeld : Removal::kFailed;
}

FileSystem::Presence Win32FileSystem::FileState(const std::string& path) const {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Presence::kPresent;
  // Only "no such file" in a folder that answers is an absence; a missing folder or a share
  // that does not answer may still hold it.
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return Presence::kUnknown;
  const size_t slash = path.find_last_of('\\');
  // The name has no backslash of a Big5 character after its last separator, being the
  // program's own staging or exchange-file name; the folder part is tested as it is.
  if (slash == std::string::npos) return Presence::kAbsent;
  return ::DirectoryExists(path.substr(0, slash)) ? Presence::kAbsent : Presence::kUnknown;
}

FileSystem::Probe Win32FileSystem::ProbeFolder(const std::string& folder) const {
  // Hidden, and named like no order's file (staged or for the machine): neither the machine nor a
  // program that watches for the bridge's files takes it for one.
  const std::string made = folder + Format("\\.KORVAcheck-%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()));
  const std::string renamed = made + ".renamed";
  // Access denied that lasts past the tries is a right the user lacks; anything else held is
  // another program's moment, and the log's.
  const auto failed = [](const char* step, DWORD code) {
    return Probe{code == ERROR_ACCESS_DENIED, std::string(step) + " (" + IoErrorMessage(code) + ")"};
  };
  UniqueFile file(CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file) return failed("無法建立檔案", GetLastError());
  DWORD written = 0;
  const bool wrote = WriteFile(file.get(), "x", 1, &written, nullptr) && written == 1;
  const DWORD writeError = GetLastError();
  file.reset();
  if (!wrote) {
    DeleteFileA(made.c_str());
    return failed("無法寫入檔案", writeError);
  }
  const DWORD moved = RetryFileCall(
      made, [&] { return MoveFileExA(made.c_str(), renamed.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError(); },
      SleepPause);
  if (moved != 0) {
    RetryFileCall(made, [&] { return DeleteFileA(made.c_str()) ? 0 : GetLastError(); }, SleepPause);
    return failed("無法將檔案改名", moved);
  }
  const DWORD removed =
      RetryFileCall(renamed, [&] { return DeleteFileA(renamed.c_str()) ? 0 : GetLastError(); }, SleepPause);
  if (removed != 0) {
    Probe probe = failed("無法刪除檔案", removed);
    probe.what += "; 留下了 " + renamed;
    return probe;
  }
  return {};
}
