// Named kernel objects through the system's own calls.
#include "win32/kernel_objects_win32.h"

namespace {

// The code is read at once: the handle's constructor calls nothing, but the caller's next call
// would overwrite it.
KernelObjects::Result Taken(HANDLE handle) {
  const DWORD error = GetLastError();
  return {UniqueKernelHandle(handle), error};
}

}  // namespace

KernelObjects::Result Win32KernelObjects::NewMutex(const std::string& name) {
  return Taken(CreateMutexA(nullptr, FALSE, name.c_str()));
}

KernelObjects::Result Win32KernelObjects::NewSection(const std::string& name, DWORD size) {
  return Taken(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str()));
}

KernelObjects::Result Win32KernelObjects::ExistingSection(const std::string& name) {
  return Taken(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
}
