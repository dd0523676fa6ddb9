// The named kernel objects the machine claims are made of, behind a seam. Windows refuses some of
// them to a console's everyday user (a section in the Global namespace needs a privilege such a
// user lacks) where Wine grants everything; tests put a layer here that refuses as Windows does.
#pragma once

#include <string>

#include "win32/handles_win32.h"

class KernelObjects {
 public:
  virtual ~KernelObjects() = default;

  // A handle, or none, and the error code the call left: a named object's creation reports that
  // it existed already through the code, with a handle.
  struct Result {
    UniqueKernelHandle handle;
    DWORD error = 0;
  };
  // CreateMutexA, not owned, default security.
  virtual Result NewMutex(const std::string& name) = 0;
  // CreateFileMappingA of `size` bytes of the paging file, read and write.
  virtual Result NewSection(const std::string& name, DWORD size) = 0;
  // OpenFileMappingA for reading.
  virtual Result ExistingSection(const std::string& name) = 0;
};

class Win32KernelObjects : public KernelObjects {
 public:
  Result NewMutex(const std::string& name) override;
  Result NewSection(const std::string& name, DWORD size) override;
  Result ExistingSection(const std::string& name) override;
};
