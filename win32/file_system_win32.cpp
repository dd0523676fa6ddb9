// File-system helpers over the ANSI Win32 functions.
#include "win32/file_system_win32.h"

#include <windows.h>

#include <vector>

#include "base/error.h"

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

void EnsureDirectory(const std::string& path) {
  if (DirectoryExists(path)) return;
  if (!CreateDirectoryA(path.c_str(), nullptr)) throw IoError(GetLastError());
}

bool Win32FileSystem::RemoveFile(const std::string& path) const {
  if (DeleteFileA(path.c_str())) return true;
  const DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND;  // a missing folder is not "gone": it may come back
}
