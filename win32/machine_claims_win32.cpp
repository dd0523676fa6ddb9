// Claims of a machine and an export folder, held by named sections.
#include "win32/machine_claims_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "win32/file_system_win32.h"

namespace {

constexpr DWORD kSectionSize = 4096;

// A kernel object's name may not hold a backslash and is limited in length: the key goes in
// hashed (FNV-1a, 64 bits).
std::string SectionName(const std::string& kind, const std::string& key) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  // Global: a copy started in another session of the console counts too.
  return Format("Global\\KORVAvs-serves-%s-%016llx", kind.c_str(), static_cast<unsigned long long>(hash));
}

// The folder as every copy spells it: absolute, without a final backslash, in one case.
std::string FolderKey(const std::string& folder) {
  std::string full = AbsolutePath(folder);
  char longPath[MAX_PATH * 2];
  const DWORD length = GetLongPathNameA(full.c_str(), longPath, sizeof(longPath));
  if (length > 0 && length < sizeof(longPath)) full.assign(longPath, length);
  return UpperAscii(full);
}

class SectionView {
 public:
  explicit SectionView(HANDLE section) : view_(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, kSectionSize)) {}
  ~SectionView() {
    if (view_) UnmapViewOfFile(view_);
  }
  SectionView(const SectionView&) = delete;
  SectionView& operator=(const SectionView&) = delete;
  char* Bytes() const { return static_cast<char*>(view_); }

 private:
  void* view_;
};

}  // namespace

std::string Win32MachineClaims::Claim(const std::string& family, const std::string& machine,
                                      const std::string& exportDir) {
  const std::string byMachine = ClaimOne(SectionName("machine", family + "|" + MachineKey(machine)), machine_);
  if (!byMachine.empty()) return byMachine;
  return ClaimOne(SectionName("folder", FolderKey(exportDir)), folder_);
}

std::string Win32MachineClaims::ClaimOne(const std::string& name, Held& held) {
  if (held.section && held.name == name) return "";
  held.section.reset();  // the settings changed: what was claimed under the old ones is let go
  held.name.clear();
  UniqueKernelHandle section(
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize, name.c_str()));
  const DWORD error = GetLastError();
  if (!section) {
    // Without the right to open it, the section belongs to a copy of another session.
    return error == ERROR_ACCESS_DENIED ? "(another session)" : "";
  }
  SectionView view(section.get());
  if (!view.Bytes()) return "";
  if (error == ERROR_ALREADY_EXISTS) {
    const std::string holder(view.Bytes(), strnlen(view.Bytes(), kSectionSize));
    return holder.empty() ? "?" : holder;
  }
  const size_t length = std::min<size_t>(programPath_.size(), kSectionSize - 1);
  CopyMemory(view.Bytes(), programPath_.data(), length);
  held.name = name;
  held.section = std::move(section);
  return "";
}
