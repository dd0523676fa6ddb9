// The record file: appended to through a handle kept open, flushed when a change must be on
// disk; replaced whole through a new file moved over the old one, which is atomic. The moment it
// is closed for its replacement, or made anew, a virus scanner or backup agent may open it: each
// open and the move are tried again for a while.
#include "win32/record_file_win32.h"

#include <windows.h>

#include "base/error.h"
#include "win32/file_read_win32.h"

namespace {

void WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) throw IoError(GetLastError());
  if (written != bytes.size()) throw IoError(ERROR_DISK_FULL);
}

}  // namespace

void Win32RecordFile::Open(const std::string& path) {
  path_ = path;
  file_.reset();
  EnsureOpen();
}

void Win32RecordFile::EnsureOpen() {
  if (file_) return;
  if (path_.empty()) throw Error("The order record is not open");
  if (const DWORD code = TryOpen()) throw IoError(code);
}

DWORD Win32RecordFile::TryOpen() {
  if (file_) return 0;
  return RetryFileCall(
      path_,
      [&] {
        // Kept from other writers; readable by anyone who wants to look.
        file_.reset(CreateFileA(path_.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        return file_ ? 0 : GetLastError();
      },
      pause_);
}

std::string Win32RecordFile::Read() {
  EnsureOpen();
  if (SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) throw IoError(GetLastError());
  return ReadToEnd(file_.get());
}

void Win32RecordFile::Append(const std::string& bytes, bool durable) {
  EnsureOpen();
  WriteAll(file_.get(), bytes);  // opened for appending only: always at the end
  if (durable && !FlushFileBuffers(file_.get())) throw IoError(GetLastError());
}

bool Win32RecordFile::Replace(const std::string& bytes) {
  if (path_.empty()) throw Error("The order record is not open");
  const std::string fresh = path_ + ".new";
  {
    // The new file of a replacement held up before may be held still.
    UniqueFile file;
    const DWORD created = RetryFileCall(
        fresh,
        [&] {
          file.reset(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
          return file ? 0 : GetLastError();
        },
        pause_);
    if (created && HeldFailure(created, fresh)) return false;
    if (created) throw IoError(created);
    try {
      WriteAll(file.get(), bytes);
    } catch (...) {
      file.reset();
      DeleteFileA(fresh.c_str());  // a full disk: the space it took is given back
      throw;
    }
    if (!FlushFileBuffers(file.get())) throw IoError(GetLastError());
    if (!file.Close()) throw IoError(GetLastError());
  }
  file_.reset();
  const DWORD moved = RetryFileCall(
      path_,
      [&] {
        return MoveFileExA(fresh.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : GetLastError();
      },
      pause_);
  // Held: the old content stays, and is replaced by a later try. (A folder where the record
  // should be refuses for good: an error.)
  if (moved && HeldFailure(moved, path_)) return false;
  if (moved) throw IoError(moved);
  // Replaced; held the moment after, it is opened by the next try, which replaces it again.
  const DWORD opened = TryOpen();
  if (opened && HeldFailure(opened, path_)) return false;
  if (opened) throw IoError(opened);
  return true;
}
