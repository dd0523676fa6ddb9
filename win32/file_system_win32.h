// The few file-system facts the start-up and the bridge need.
#pragma once

#include <string>
#include <utility>

#include "app/file_system.h"
#include "win32/held_file_win32.h"

// The running executable's full path.
std::string ExecutablePath();

bool DirectoryExists(const std::string& path);

// The path made absolute against the working directory, without a final backslash unless it is
// a drive's root ("C:\\"). Only resolved as a whole: ".." inside a name that is added later is
// never resolved away. The path as it is when it cannot be resolved.
std::string AbsolutePath(const std::string& path);

// Creates one directory level unless it exists; throws the input/output error of the failure.
void EnsureDirectory(const std::string& path);
// The path with every short (8.3) name part spelt long; as it is when the system cannot tell.
std::string LongPath(const std::string& path);

class Win32FileSystem : public FileSystem {
 public:
  // `pause` waits between the tries of a removal that another program holds up.
  explicit Win32FileSystem(Pause pause = SleepPause) : pause_(std::move(pause)) {}

  bool DirectoryExists(const std::string& path) const override { return ::DirectoryExists(path); }
  std::string Absolute(const std::string& path) const override { return AbsolutePath(path); }
  Presence FileState(const std::string& path) const override;
  // Tried again for about a second while another program holds the file open.
  Removal RemoveFile(const std::string& path) const override;
  // Run when staff connect, not in a scan: a file another program holds is waited for, about a
  // second, as any user action may wait.
  Probe ProbeFolder(const std::string& folder) const override;

 private:
  Pause pause_;
};
