// File operations tried again while another program holds the file.
#include "win32/held_file_win32.h"

#include "base/retry.h"

void SleepPause(unsigned ms) { Sleep(ms); }

void NoPause(unsigned) {}

bool HeldFailure(DWORD code, const std::string& path) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED) return false;
  // A file being deleted while another program has it open cannot be looked at either: held.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

DWORD RetryFileCall(const std::string& path, const std::function<DWORD()>& call, const Pause& pause) {
  DWORD code = 0;
  RetryWhileHeld(
      [&] {
        code = call();
        if (code == 0) return TryResult::kDone;
        return HeldFailure(code, path) ? TryResult::kHeld : TryResult::kFailed;
      },
      pause);
  return code;
}
