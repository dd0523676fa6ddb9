// The few file-system facts the start-up and the bridge need.
#pragma once

#include <string>

#include "app/file_system.h"

// The running executable's full path.
std::string ExecutablePath();

bool DirectoryExists(const std::string& path);

// Creates one directory level unless it exists; throws the input/output error of the failure.
void EnsureDirectory(const std::string& path);

class Win32FileSystem : public FileSystem {
 public:
  bool DirectoryExists(const std::string& path) const override { return ::DirectoryExists(path); }
  Presence FileState(const std::string& path) const override;
  bool RemoveFile(const std::string& path) const override;
};
