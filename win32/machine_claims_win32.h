// The claims of a machine and an export folder as named shared-memory sections that hold the
// claiming program's path: the system drops them with the process however it ends (a crash, End
// Task), so no claim outlives its copy.
#pragma once

#include <string>

#include "app/machine_claims.h"
#include "win32/handles_win32.h"

class Win32MachineClaims : public MachineClaims {
 public:
  // `programPath` is what another copy is told about this one.
  explicit Win32MachineClaims(std::string programPath) : programPath_(std::move(programPath)) {}

  std::string Claim(const std::string& family, const std::string& machine, const std::string& exportDir) override;

 private:
  struct Held {
    std::string name;
    UniqueKernelHandle section;
  };
  // "" once `name` is held here; otherwise who holds it.
  std::string ClaimOne(const std::string& name, Held& held);

  std::string programPath_;
  Held machine_;
  Held folder_;
};
