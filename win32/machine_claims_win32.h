// The claims of a machine and an export folder as named mutexes, which the system drops with the
// process however it ends (a crash, End Task), so no claim outlives its copy. A mutex in the
// Global namespace needs no privilege, so the claim works for a console's everyday user and
// counts copies of every session; the claiming program's path, for the other copy's box, is in a
// section of the session's own (Local) namespace, which needs none either.
#pragma once

#include <memory>
#include <string>

#include "app/machine_claims.h"
#include "win32/kernel_objects_win32.h"

// What a copy of another session is called: its section is out of this session's sight.
inline constexpr const char* kHolderInAnotherSession = "(another session)";

class Win32MachineClaims : public MachineClaims {
 public:
  // `programPath` is what another copy is told about this one.
  explicit Win32MachineClaims(std::string programPath,
                              std::unique_ptr<KernelObjects> objects = std::make_unique<Win32KernelObjects>())
      : programPath_(std::move(programPath)), objects_(std::move(objects)) {}

  // Throws when a claim can be neither made nor found held: the machine is then not served.
  std::string Claim(const std::string& family, const std::string& machine, const std::string& exportDir) override;

 private:
  struct Held {
    std::string name;
    UniqueKernelHandle claim;
    UniqueKernelHandle holder;  // the section that tells who claimed it
  };
  // "" once `name` is held here; otherwise who holds it.
  std::string ClaimOne(const std::string& name, Held& held);
  UniqueKernelHandle PublishHolder(const std::string& name);
  std::string HolderOf(const std::string& name);

  std::string programPath_;
  std::unique_ptr<KernelObjects> objects_;
  Held machine_;
  Held folder_;
};
