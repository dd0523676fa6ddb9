// A file system that has exactly the folders and files the test names.
#pragma once

#include <map>
#include <set>
#include <string>

#include "app/file_system.h"

struct FakeFileSystem : FileSystem {
  bool DirectoryExists(const std::string& path) const override { return directories.count(path) > 0; }
  std::string Absolute(const std::string& path) const override { return path; }
  Presence FileState(const std::string& path) const override {
    if (unreachable.count(path)) return Presence::kUnknown;
    return files.count(path) ? Presence::kPresent : Presence::kAbsent;
  }
  Removal RemoveFile(const std::string& path) const override {
    if (held.count(path)) return Removal::kHeld;
    if (stuck.count(path) || unreachable.count(path)) return Removal::kFailed;
    files.erase(path);
    return Removal::kGone;
  }
  Probe ProbeFolder(const std::string& folder) const override {
    return probeRefusals.count(folder) ? Probe{true, probeRefusals.at(folder)} : Probe{};
  }
  std::set<std::string> directories;
  std::map<std::string, std::string> probeRefusals;  // by folder: what a probe there says
  mutable std::set<std::string> files;  // files there are, for a test that asks
  std::set<std::string> stuck;          // files that cannot be removed
  std::set<std::string> held;           // files another program holds open, past the tries
  std::set<std::string> unreachable;    // files whose folder is away
};
