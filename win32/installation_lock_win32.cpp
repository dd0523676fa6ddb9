// The installation lock: a named mutex per program file.
#include "win32/installation_lock_win32.h"

#include <windows.h>

#include <cstdint>

#include "base/text.h"

namespace {

std::string LongPath(const std::string& path) {
  char buffer[MAX_PATH * 2];
  DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof(buffer));
  return length > 0 && length < sizeof(buffer) ? std::string(buffer, length) : path;
}

// A mutex name may not hold a backslash and is limited in length, so the path goes in hashed
// (FNV-1a, 64 bits).
std::string Hash(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return Format("%016llx", static_cast<unsigned long long>(hash));
}

}  // namespace

InstallationLock::InstallationLock(const std::string& exePath)
    : identity_("KORVAvs-" + Hash(UpperAscii(LongPath(exePath)))) {
  // Global: a copy started in another session of the console counts too.
  mutex_.reset(CreateMutexA(nullptr, FALSE, ("Global\\" + identity_).c_str()));
  const DWORD error = GetLastError();
  // Without the right to open it, the mutex belongs to a copy of another session.
  held_ = !(error == ERROR_ALREADY_EXISTS || (!mutex_ && error == ERROR_ACCESS_DENIED));
}
