// Splitting, shortening and listing the chooser's paths.
#include "app/folder_paths.h"

#include <algorithm>

#include "base/text.h"

namespace {

// Positions of the real backslashes of `text`.
std::vector<size_t> Backslashes(const std::string& text) {
  std::vector<size_t> at;
  // Steps by whole characters with NextCharacter, so a backslash counts only when it is a one-byte
  // character: the 5C ending 許 is skipped with its lead byte.
  for (size_t i = 0, next = 0; i < text.size(); i = next) {
    next = NextCharacter(text, i);
    if (next == i + 1 && text[i] == '\\') at.push_back(i);
  }
  return at;
}

size_t DriveLength(const std::string& path) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') return 2;
  if (path.compare(0, 2, "\\\\") != 0) return 0;
  // \\server\share: up to the backslash after the share's name.
  std::vector<size_t> at = Backslashes(path);
  // In "\\srv\sh\a" the backslashes sit at 0, 1, 5 and 8, so the drive ends at 8; with fewer than
  // four, as in "\\srv\sh", the whole path is the drive.
  return at.size() >= 4 ? at[3] : path.size();
}

// "\a\b\" loses its first folder to "\...\b\"; "\...\b\" becomes "\...\".
std::string CutFirstFolder(std::string folders) {
  // A lone root backslash is dropped outright; otherwise a leading backslash is kept aside and put
  // back, so "\a\b\" and "a\b\" shorten alike.
  if (folders == "\\") return "";
  std::string leading;
  if (!folders.empty() && folders[0] == '\\') {
    leading = "\\";
    folders.erase(0, 1);
  }
  // An earlier ellipsis is stripped so that the next folder is the one cut: "\...\b\" leaves "b\",
  // giving "\...\".
  if (folders.compare(0, 4, "...\\") == 0) folders.erase(0, 4);
  std::vector<size_t> at = Backslashes(folders);
  folders = at.empty() ? "" : "...\\" + folders.substr(at.front() + 1);
  return leading + folders;
}

}  // namespace

PathPieces SplitPathPieces(const std::string& path) {
  PathPieces pieces;
  const size_t driveLength = DriveLength(path);
  pieces.drive = path.substr(0, driveLength);
  const std::string rest = path.substr(driveLength);
  std::vector<size_t> at = Backslashes(rest);
  // With no backslash after the drive the whole rest is the name: "C:foo" gives folders "" and
  // name "foo".
  const size_t nameStart = at.empty() ? 0 : at.back() + 1;
  pieces.folders = rest.substr(0, nameStart);
  pieces.name = rest.substr(nameStart);
  return pieces;
}

char DriveLetter(const std::string& path) {
  return DriveLength(path) == 2 ? LowerAsciiChar(path[0]) : 0;
}

size_t CountBackslashes(const std::string& path) { return Backslashes(path).size(); }

bool EndsWithBackslash(const std::string& path) {
  std::vector<size_t> at = Backslashes(path);
  // Compared with the last real backslash, so a path ending in a Big5 character whose second byte
  // is 5C does not count.
  return !at.empty() && at.back() == path.size() - 1;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + (EndsWithBackslash(folder) ? "" : "\\") + name;
}

std::string ShortenPath(const std::string& path, int width, const std::function<int(const std::string&)>& measure) {
  PathPieces p = SplitPathPieces(path);
  if (p.drive.size() != 2) {
    // Only a letter and colon are a drive here: a share's "\\server\share" is shortened
    // folder by folder like the rest.
    p.folders = p.drive + p.folders;
    p.drive.clear();
  }
  std::string candidate = p.drive + p.folders + p.name;
  // Stops once drive and folders are both gone, even when the name alone is still too wide: the
  // name is never cut.
  while (measure(candidate) > width && !(p.drive.empty() && p.folders.empty())) {
    // "\...\" has no folder left to lose, so the drive goes with its backslash; the next pass cuts
    // "...\" to "", leaving only the name.
    if (p.folders == "\\...\\") {
      p.drive.clear();
      p.folders = "...\\";
    } else if (!p.folders.empty()) {
      p.folders = CutFirstFolder(p.folders);
    } else {
      p.drive.clear();
    }
    candidate = p.drive + p.folders + p.name;
  }
  return candidate;
}

std::vector<FolderItem> FolderListItems(const std::string& current, const std::vector<std::string>& subfolders) {
  std::vector<FolderItem> items;
  const PathPieces p = SplitPathPieces(current);
  // The root: "C:\" or "\\server\share\", then the folders of the path below it.
  items.push_back({p.drive + "\\", FolderImage::kOpen, 2});
  std::string below = current.substr(p.drive.size());
  std::vector<size_t> at = Backslashes(below);
  // The path's end as a last boundary takes the folder after the last backslash too: "\a\b" gives
  // "a" then "b". A root's empty piece is skipped, so for "C:\" the root item is the one marked
  // current.
  at.push_back(below.size());
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    std::string folder = below.substr(at[i] + 1, at[i + 1] - at[i] - 1);
    if (!folder.empty()) items.push_back({folder, FolderImage::kOpen, 2 + 4 * static_cast<int>(items.size())});
  }
  items.back().image = FolderImage::kCurrent;
  // On a drive, one step deeper than the current folder (two below a root).
  const int subfolderIndent = 6 + 4 * static_cast<int>(CountBackslashes(current));
  for (const std::string& name : subfolders) items.push_back({name, FolderImage::kClosed, subfolderIndent});
  return items;
}

size_t CurrentFolderIndex(const std::vector<FolderItem>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].image == FolderImage::kCurrent) return i;
  // Index 0, the root, when no item is marked current.
  return 0;
}

std::string ItemPath(const std::string& current, const std::vector<FolderItem>& items, size_t index) {
  if (index >= items.size()) return "";
  const std::string drive = SplitPathPieces(current).drive;
  if (index == 0) return drive + "\\";
  if (items[index].image == FolderImage::kClosed) return JoinPath(current, items[index].text);
  if (items[index].image == FolderImage::kCurrent) return current;
  // An ancestor at k: the path up to, not including, the (k+1)-th backslash after the drive.
  const std::string below = current.substr(drive.size());
  std::vector<size_t> at = Backslashes(below);
  // Item k came from the piece after backslash k-1, so cutting at backslash k gives its path: in
  // "C:\a\b\c", item 2 is "C:\a\b".
  return index < at.size() ? drive + below.substr(0, at[index]) : current;
}

void SortFolderNames(std::vector<std::string>& names) {
  // Stable, so names equal but for case keep their given order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return UpperAscii(a) < UpperAscii(b); });
}

std::string DriveItemText(char letter, DriveKind kind, const std::string& label, const std::string& remoteName) {
  const std::string drive = LowerAscii(std::string(1, letter)) + ":";
  if (kind == DriveKind::kRemovable) return drive;
  // A network drive without a remote name shows its label in brackets like a fixed one; all is
  // lower-cased, "DATA" giving "c: [data]".
  std::string text = kind == DriveKind::kRemote && !remoteName.empty() ? remoteName : "[" + label + "]";
  return drive + " " + LowerAscii(text);
}
