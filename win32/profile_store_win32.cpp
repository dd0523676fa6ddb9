// Private-profile reads and writes. The platform strips blanks and one pair of quotes around a
// value, finds keys without regard to case, and creates file, section and key on a write.
#include "win32/profile_store_win32.h"

#include <windows.h>

#include "base/error.h"
#include "base/text.h"

namespace {
// Values longer than this are cut to its size less one, as the settings file always read them.
constexpr DWORD kReadBufferSize = 2048;
}  // namespace

std::string PrivateProfileStore::Read(const std::string& section, const std::string& key,
                                      const std::string& fallback) const {
  char buffer[kReadBufferSize];
  DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer,
                                          kReadBufferSize, path_.c_str());
  return std::string(buffer, length);
}

void PrivateProfileStore::Write(const std::string& section, const std::string& key,
                                const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str()))
    throw Error(Format("Unable to write to %s", path_.c_str()));
}
