// What the bridge asks of the file system before it starts writing: whether the export folder
// is there.
#pragma once

#include <string>

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool DirectoryExists(const std::string& path) const = 0;
};
