// Paths as the export folder chooser shows and walks them. Every split is on real backslashes:
// the second byte of a Big5 character (許 is B3 5C) is never taken for one.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The drive ("C:" when the path starts with a letter and a colon, "\\server\share" for a
// network path, else empty), the folders (what follows the drive up to and including the last
// backslash) and the name (after the last backslash).
struct PathPieces {
  std::string drive;
  std::string folders;
  std::string name;
};
PathPieces SplitPathPieces(const std::string& path);

// The drive letter a path starts with, in lower case; 0 for a share or a path without one.
char DriveLetter(const std::string& path);

size_t CountBackslashes(const std::string& path);
// True when the path's last character is a backslash (C:\ does, C:\許 does not).
bool EndsWithBackslash(const std::string& path);
// `folder` and `name` joined by one backslash.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path as it fits in `width` by `measure`: folders are replaced by "..." from the left, then
// the drive goes, until it fits or only the name is left. C:\Program Files\Foo\Bar\name gives
// C:\...\Foo\Bar\name, C:\...\Bar\name, C:\...\name, ...\name, name.
std::string ShortenPath(const std::string& path, int width, const std::function<int(const std::string&)>& measure);

// One line of the folder list, with the picture it is drawn with and its indent in pixels.
enum class FolderImage { kOpen, kCurrent, kClosed };
struct FolderItem {
  std::string text;
  FolderImage image;
  int indent;
};

// The folder list for the current directory (as the system reports it): the drive root (or a
// share) and each folder above the current one, the current folder, then the sub-folders as
// given (already left without hidden and system ones, and sorted).
std::vector<FolderItem> FolderListItems(const std::string& current, const std::vector<std::string>& subfolders);

// Which item is the current folder: the last one before the sub-folders.
size_t CurrentFolderIndex(const std::vector<FolderItem>& items);

// The full path an item stands for; empty past the list.
std::string ItemPath(const std::string& current, const std::vector<FolderItem>& items, size_t index);

// Sub-folder names in order, without regard to the case of their letters.
void SortFolderNames(std::vector<std::string>& names);

// The text of a drive in the drive box: "c:" for a removable drive, which is not read; else
// "c: [label]" (or "c: \\server\share" for a network drive), lower case as the letter.
enum class DriveKind { kRemovable, kFixed, kRemote, kCdRom, kRamDisk };
std::string DriveItemText(char letter, DriveKind kind, const std::string& label, const std::string& remoteName);
