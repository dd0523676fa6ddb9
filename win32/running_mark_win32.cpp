// The running mark as a small file.
#include "win32/running_mark_win32.h"

#include <windows.h>

#include "win32/handles_win32.h"

bool RunningMark::Present() const {
  return !path_.empty() && GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RunningMark::Set(bool running) {
  if (path_.empty() || known_ == static_cast<int>(running) || (running && closed_)) return;
  if (!running) {
    // Known gone only once it is: a virus scanner looking at the new mark may refuse the delete
    // for a moment, and the next pause must try again.
    if (DeleteFileA(path_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) known_ = 0;
    return;
  }
  known_ = 1;
  UniqueFile file(CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    known_ = -1;
    return;
  }
  static const char kText[] = "Running: started again by itself after a power cut, a kill or a reboot\r\n";
  DWORD written = 0;
  WriteFile(file.get(), kText, sizeof(kText) - 1, &written, nullptr);
  FlushFileBuffers(file.get());
}
