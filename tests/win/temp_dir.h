// A fresh folder under the temporary directory, removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <string>

#include "win32/handles_win32.h"

// Each instance makes a new folder when constructed and removes it with everything in it when
// destroyed; copying is deleted so that only one owner ever removes it.
class TempDir {
 public:
  TempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // Numbers count up from the tick count until a folder is created; a name already taken fails
    // the create and the next number is tried. The path ends in a backslash, so names can be
    // appended directly.
    for (unsigned n = GetTickCount();; ++n) {
      path_ = std::string(base) + "korva" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(n) + "\\";
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~TempDir() { Remove(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    UniqueFile file(CreateFileA((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  std::string ReadFile(const std::string& name) const {
    UniqueFile file(CreateFileA((path_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // This gives an empty string when the file could not be opened.
    while (file && ::ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
      bytes.append(buffer, got);
    return bytes;
  }

 private:
  static void Remove(const std::string& dir) {
    WIN32_FIND_DATAA entry;
    UniqueFind find(FindFirstFileA((dir + "*").c_str(), &entry));
    if (find) {
      do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        // Subfolders are emptied first, because RemoveDirectoryA removes only an empty folder.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Remove(dir + name + "\\");
        else
          DeleteFileA((dir + name).c_str());
      } while (FindNextFileA(find.get(), &entry));
    }
    // The search handle is closed before the folder itself is removed.
    find.reset();
    RemoveDirectoryA(dir.c_str());
  }

  std::string path_;
};
