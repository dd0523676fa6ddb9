// Claims of a machine and an export folder, held by named mutexes.
#include "win32/machine_claims_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/text.h"
#include "win32/file_system_win32.h"

namespace {

constexpr DWORD kHolderSize = 4096;

// A kernel object's name may not hold a backslash and is limited in length: the key goes in
// hashed (FNV-1a, 64 bits).
std::string ClaimName(const std::string& kind, const std::string& key) {
  return "KORVAvs-serves-" + kind + "-" + Fnv1aHex64(key);
}

// The folder as every copy spells it: absolute, without a final backslash, in one case.
std::string FolderKey(const std::string& folder) { return UpperAscii(LongPath(AbsolutePath(folder))); }

class SectionView {
 public:
  SectionView(HANDLE section, DWORD access) : view_(MapViewOfFile(section, access, 0, 0, kHolderSize)) {}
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
  const std::string byMachine = ClaimOne(ClaimName("machine", family + "|" + MachineKey(machine)), machine_);
  if (!byMachine.empty()) return byMachine;
  return ClaimOne(ClaimName("folder", FolderKey(exportDir)), folder_);
}

std::string Win32MachineClaims::ClaimOne(const std::string& name, Held& held) {
  if (held.claim && held.name == name) return "";
  held = Held{};  // the settings changed: what was claimed under the old ones is let go
  KernelObjects::Result claim = objects_->NewMutex("Global\\" + name);
  // CreateMutex's own remarks: an existing mutex is opened with ERROR_ALREADY_EXISTS, and one
  // whose security keeps this user out (a copy of another user's session) fails with
  // ERROR_ACCESS_DENIED. Both mean another copy holds it; nothing else does.
  if (claim.handle && claim.error != ERROR_ALREADY_EXISTS) {
    held.name = name;
    held.claim = std::move(claim.handle);
    held.holder = PublishHolder(name);
    return "";
  }
  if (claim.handle) return HolderOf(name);
  if (claim.error == ERROR_ACCESS_DENIED) return kHolderInAnotherSession;
  throw Error(Format("無法確認此包藥機是否已由另一個程式服務 (%s), 本程式不處理任何訂單",
                     IoErrorMessage(claim.error).c_str()));
}

UniqueKernelHandle Win32MachineClaims::PublishHolder(const std::string& name) {
  // Only what the other copy's box says depends on it: a section that cannot be made costs the
  // claim nothing, and the other copy then names no program.
  KernelObjects::Result section = objects_->NewSection("Local\\" + name, kHolderSize);
  if (!section.handle) return {};
  SectionView view(section.handle.get(), FILE_MAP_WRITE);
  if (!view.Bytes()) return {};
  const size_t length = std::min<size_t>(programPath_.size(), kHolderSize - 1);
  CopyMemory(view.Bytes(), programPath_.data(), length);
  return std::move(section.handle);
}

std::string Win32MachineClaims::HolderOf(const std::string& name) {
  KernelObjects::Result section = objects_->ExistingSection("Local\\" + name);
  // Not in this session's namespace: the holder runs in another session.
  if (!section.handle) return section.error == ERROR_FILE_NOT_FOUND ? kHolderInAnotherSession : "?";
  SectionView view(section.handle.get(), FILE_MAP_READ);
  if (!view.Bytes()) return "?";
  const std::string holder(view.Bytes(), strnlen(view.Bytes(), kHolderSize));
  return holder.empty() ? "?" : holder;
}
