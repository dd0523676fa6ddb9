// Drives, folders and the working directory, as the export folder chooser walks them. The
// chooser moves by changing the program's working directory and reading it back, so the paths
// it shows are the system's own spelling of them.
#pragma once

#include <string>
#include <vector>

#include "app/folder_paths.h"

std::string CurrentDirectory();
// Throws the input/output error of the system's error code when the change fails.
void ChangeDirectory(const std::string& path);

bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

// The folders in `folder`, without "." and "..", hidden and system ones, in name order.
std::vector<std::string> SubfolderNames(const std::string& folder);

// How the volume of `path` treats the case of names.
struct VolumeCase {
  bool sensitive = false;
  bool preserving = true;
};
VolumeCase VolumeCaseOf(const std::string& path);

struct DriveEntry {
  char letter;  // lower case
  DriveKind kind;
  std::string text;  // as the drive box shows it
};
// Every drive the system has, a to z, by type; neither a removable drive nor a network drive is
// read.
std::vector<DriveEntry> ListDrives();
