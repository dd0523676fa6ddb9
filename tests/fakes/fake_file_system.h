// A file system that has exactly the folders the test names.
#pragma once

#include <set>
#include <string>

#include "app/file_system.h"

struct FakeFileSystem : FileSystem {
  bool DirectoryExists(const std::string& path) const override { return directories.count(path) > 0; }
  std::set<std::string> directories;
};
