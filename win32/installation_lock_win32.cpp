// The installation lock: a named mutex per program file.
#include "win32/installation_lock_win32.h"

#include <windows.h>

#include "base/text.h"
#include "win32/file_system_win32.h"

InstallationLock::InstallationLock(const std::string& exePath)
    // A mutex name may not hold a backslash and is limited in length, so the path goes in hashed.
    : identity_("KORVAvs-" + Fnv1aHex64(UpperAscii(LongPath(exePath)))) {
  // Global: a copy started in another session of the console counts too.
  mutex_.reset(CreateMutexA(nullptr, FALSE, ("Global\\" + identity_).c_str()));
  const DWORD error = GetLastError();
  // Without the right to open it, the mutex belongs to a copy of another session.
  held_ = !(error == ERROR_ALREADY_EXISTS || (!mutex_ && error == ERROR_ACCESS_DENIED));
}
