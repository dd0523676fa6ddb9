// Day files of the log.
#include "win32/log_folder_win32.h"

#include <windows.h>

#include "base/error.h"
#include "base/text.h"
#include "win32/file_read_win32.h"

namespace {

// What the file's last line lacks of its end when it was cut short (a full disk, the program ended
// in the middle of a write): the next line must not be glued to it.
std::string LineEndMissing(const std::string& path) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "";
  // One byte back from the end, as a 64-bit distance; an empty file has none to read.
  LONG high = -1;
  SetLastError(NO_ERROR);  // a position whose low half is all ones is told apart from a failure
  if (SetFilePointer(file.get(), -1, &high, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    return "";
  char byte = 0;
  DWORD got = 0;
  if (!ReadFile(file.get(), &byte, 1, &got, nullptr) || got != 1) return "";
  return byte == '\n' ? "" : byte == '\r' ? "\n" : "\r\n";
}

}  // namespace

std::string Win32LogFolder::NameOf(const LocalTime& day) const {
  return Format("%s-%04d%02d%02d.log", prefix_.c_str(), day.year, day.month, day.day);
}

size_t Win32LogFolder::Append(const LocalTime& day, const std::string& bytes) {
  if (folder_.empty()) throw Error("The log has no folder yet");
  const std::string name = NameOf(day);
  std::string lineEnd;  // of a line cut short before, by an earlier run
  if (!file_ || name != openName_) {
    file_.reset();
    CreateDirectoryA(folder_.c_str(), nullptr);  // there already, or the open below says why not
    const std::string path = folder_ + "\\" + name;
    // Readable, and even removable, by anyone while it is open: IT reads it with the program
    // running.
    UniqueFile file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw IoError(GetLastError());
    // A line this run cut is continued by what comes now; one an earlier run left cut is ended.
    if (name != cutName_) lineEnd = LineEndMissing(path);
    file_ = std::move(file);
    openName_ = name;
  }
  // One write: under Wine each costs a trip to the Wine server.
  const std::string text = lineEnd.empty() ? bytes : lineEnd + bytes;
  DWORD written = 0;
  const BOOL wrote = WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // A full disk: Windows fails the write with 112, perhaps after a part of it; Wine returns a
  // short count. Either way what was written stays, and the caller goes on from there.
  const DWORD code = wrote ? NO_ERROR : GetLastError();
  const size_t done = written > lineEnd.size() ? written - lineEnd.size() : 0;
  if (!wrote && written == 0 && code != ERROR_DISK_FULL && code != ERROR_HANDLE_DISK_FULL) {
    file_.reset();
    throw IoError(code);
  }
  cutName_ = done < bytes.size() ? name : "";
  return done;
}

std::string Win32LogFolder::Read(const LocalTime& day) const {
  if (folder_.empty()) return "";
  UniqueFile file(CreateFileA((folder_ + "\\" + NameOf(day)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return "";
    throw IoError(code);
  }
  return ReadToEnd(file.get());
}

void Win32LogFolder::Flush() {
  if (file_ && !FlushFileBuffers(file_.get())) {
    const DWORD code = GetLastError();
    file_.reset();
    throw IoError(code);
  }
}

void Win32LogFolder::RemoveBefore(const LocalTime& first) {
  if (folder_.empty()) return;
  const std::string oldest = Format("%04d%02d%02d", first.year, first.month, first.day);
  WIN32_FIND_DATAA entry;
  UniqueFind find(FindFirstFileA((folder_ + "\\" + prefix_ + "-*.log").c_str(), &entry));
  if (!find) return;
  do {
    const std::string name = entry.cFileName;
    // Only names of this program's day files: the prefix, eight digits, ".log".
    if (name.size() != prefix_.size() + 13) continue;
    const std::string digits = name.substr(prefix_.size() + 1, 8);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (digits < oldest) DeleteFileA((folder_ + "\\" + name).c_str());
  } while (FindNextFileA(find.get(), &entry));
}
