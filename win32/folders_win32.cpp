// Drive and folder enumeration over the ANSI Win32 functions.
#include "win32/folders_win32.h"

#include <windows.h>
#include <winnetwk.h>

#include "base/error.h"
#include "win32/handles_win32.h"

namespace {

constexpr DWORD kNameBufferSize = MAX_PATH + 1;  // 261 bytes, as the platform names them

std::string Root(const std::string& path) {
  PathPieces pieces = SplitPathPieces(path);
  return pieces.drive + "\\";
}

// A drive without a medium must not bring up the system's "insert a disk" box.
std::string VolumeLabel(const std::string& root) {
  const UINT former = SetErrorMode(SEM_FAILCRITICALERRORS);
  char label[kNameBufferSize] = "";
  if (!GetVolumeInformationA(root.c_str(), label, sizeof(label), nullptr, nullptr, nullptr, nullptr, 0))
    label[0] = '\0';
  SetErrorMode(former);
  return label;
}

std::string RemoteName(char letter) {
  char local[3] = {static_cast<char>(letter - 'a' + 'A'), ':', '\0'};
  char remote[kNameBufferSize] = "";
  DWORD size = sizeof(remote);
  return WNetGetConnectionA(local, remote, &size) == NO_ERROR ? std::string(remote) : "";
}

}  // namespace

std::string CurrentDirectory() {
  char buffer[kNameBufferSize * 2];
  DWORD length = GetCurrentDirectoryA(sizeof(buffer), buffer);
  return length > 0 && length < sizeof(buffer) ? std::string(buffer, length) : "";
}

void ChangeDirectory(const std::string& path) {
  if (!SetCurrentDirectoryA(path.c_str())) throw IoError(GetLastError());
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> SubfolderNames(const std::string& folder) {
  std::vector<std::string> names;
  const std::string pattern = JoinPath(folder, "*.*");
  WIN32_FIND_DATAA entry;
  UniqueFind find(FindFirstFileA(pattern.c_str(), &entry));
  if (!find) return names;
  do {
    const std::string name = entry.cFileName;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..") continue;
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    names.push_back(name);
  } while (FindNextFileA(find.get(), &entry));
  SortFolderNames(names);
  return names;
}

VolumeCase VolumeCaseOf(const std::string& path) {
  DWORD flags = 0;
  VolumeCase result;
  if (GetVolumeInformationA(Root(path).c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    result.sensitive = flags & FILE_CASE_SENSITIVE_SEARCH;
    result.preserving = flags & FILE_CASE_PRESERVED_NAMES;
  }
  return result;
}

std::vector<DriveEntry> ListDrives() {
  std::vector<DriveEntry> drives;
  const DWORD present = GetLogicalDrives();
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (!(present & (1u << (letter - 'a')))) continue;
    const std::string root = std::string(1, letter) + ":\\";
    DriveKind kind;
    switch (GetDriveTypeA(root.c_str())) {
      case DRIVE_REMOVABLE: kind = DriveKind::kRemovable; break;
      case DRIVE_FIXED: kind = DriveKind::kFixed; break;
      case DRIVE_REMOTE: kind = DriveKind::kRemote; break;
      case DRIVE_CDROM: kind = DriveKind::kCdRom; break;
      case DRIVE_RAMDISK: kind = DriveKind::kRamDisk; break;
      default: continue;
    }
    // A removable drive is not read, and neither is a network drive's label: a share that does
    // not answer holds the call, and the window with it, for tens of seconds. A network drive
    // shows its remote name, read from the system's own list of connections.
    const std::string label = kind == DriveKind::kRemovable || kind == DriveKind::kRemote ? "" : VolumeLabel(root);
    const std::string remote = kind == DriveKind::kRemote ? RemoteName(letter) : "";
    drives.push_back({letter, kind, DriveItemText(letter, kind, label, remote)});
  }
  return drives;
}
