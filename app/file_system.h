// What the bridge asks of the file system: whether the export folder is there, and, after a
// crash, to remove a file that may have been cut short.
#pragma once

#include <string>

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool DirectoryExists(const std::string& path) const = 0;
  // True when the file is gone afterwards (removed now, or not there).
  virtual bool RemoveFile(const std::string& path) const = 0;
};
