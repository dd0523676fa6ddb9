// Day files of the log.
#include "win32/log_folder_win32.h"

#include <windows.h>

#include "base/error.h"
#include "base/text.h"

std::string Win32LogFolder::NameOf(const LocalTime& day) const {
  return Format("%s-%04d%02d%02d.log", prefix_.c_str(), day.year, day.month, day.day);
}

void Win32LogFolder::Append(const LocalTime& day, const std::string& bytes) {
  if (folder_.empty()) throw Error("The log has no folder yet");
  const std::string name = NameOf(day);
  if (!file_ || name != openName_) {
    file_.reset();
    CreateDirectoryA(folder_.c_str(), nullptr);  // there already, or the open below says why not
    // Readable, and even removable, by anyone while it is open: IT reads it with the program
    // running.
    UniqueFile file(CreateFileA((folder_ + "\\" + name).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw IoError(GetLastError());
    file_ = std::move(file);
    openName_ = name;
  }
  DWORD written = 0;
  if (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    // A line cut at a full disk: the file is opened again for the next try, which starts anew.
    const DWORD code = written != bytes.size() && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
    file_.reset();
    throw IoError(code ? code : ERROR_DISK_FULL);
  }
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
