// What the bridge asks of the file system: whether the export folder is there, whether a file is,
// and, after a crash, to remove a file the machine must never see.
#pragma once

#include <string>

class FileSystem {
 public:
  enum class Presence { kPresent, kAbsent, kUnknown };

  virtual ~FileSystem() = default;
  virtual bool DirectoryExists(const std::string& path) const = 0;
  // The path as an absolute one, so that a later change of the working directory cannot move
  // what it names; without a final backslash unless it is a drive's root.
  virtual std::string Absolute(const std::string& path) const = 0;
  // kAbsent only when its folder is there and the file is not: a folder that cannot be reached
  // (a share gone) says nothing about the files in it.
  virtual Presence FileState(const std::string& path) const = 0;
  enum class Removal {
    kGone,    // removed now, or not there
    kHeld,    // another program holds it open, still after a second of tries: try again later
    kFailed,  // it stays, for a reason a moment does not mend (its folder away, a folder of its name)
  };
  virtual Removal RemoveFile(const std::string& path) const = 0;
  // Makes a file of its own in `folder`, writes it, renames it and removes it, as the bridge does
  // with every order's file. `refused`: a step was refused for want of a right, which nothing
  // but IT mends; `what` says which step failed and why (a step held up by another program past
  // its tries says so, without `refused`). Both empty when each step worked.
  struct Probe {
    bool refused = false;
    std::string what;
  };
  virtual Probe ProbeFolder(const std::string& folder) const = 0;
};
