// The claims on the real system: a second copy is refused a machine however its number is spelt
// there, and told who serves it; and the claims hold for a console's everyday user, whom Windows
// refuses what Wine grants.
#include "win32/machine_claims_win32.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "temp_dir.h"

namespace {

TEST(MachineClaimsWin32Test, OneMachineNumberHoweverItIsTyped) {
  TempDir first, second, third;
  Win32MachineClaims serving("C:\\first\\KORVAvsJVM.exe");
  ASSERT_EQ(serving.Claim("TEST", "1", first.Path()), "");
  Win32MachineClaims copy("C:\\second\\KORVAvsJVM.exe");
  EXPECT_EQ(copy.Claim("TEST", "1 ", second.Path()), "C:\\first\\KORVAvsJVM.exe");
  EXPECT_EQ(copy.Claim("TEST", "2", second.Path()), "");  // another machine, another folder
  // The folder is claimed too, whichever number the copy gives.
  Win32MachineClaims another("C:\\third\\KORVAvsJVM.exe");
  EXPECT_EQ(another.Claim("TEST", "3", second.Path()), "C:\\second\\KORVAvsJVM.exe");
  EXPECT_EQ(another.Claim("TEST", "3", third.Path()), "");
}

// The kernel objects as Windows gives them to a standard user, or to an administrator under UAC
// who has not elevated: a section in the Global namespace needs SeCreateGlobalPrivilege, which
// neither holds, so its creation fails with access denied. `mutexError`, when set, is what every
// mutex creation fails with instead of being made.
class UserKernelObjects : public Win32KernelObjects {
 public:
  explicit UserKernelObjects(DWORD mutexError = 0) : mutexError_(mutexError) {}
  Result NewMutex(const std::string& name) override {
    if (mutexError_) return {UniqueKernelHandle(), mutexError_};
    return Win32KernelObjects::NewMutex(name);
  }
  Result NewSection(const std::string& name, DWORD size) override {
    if (name.rfind("Global\\", 0) == 0) return {UniqueKernelHandle(), ERROR_ACCESS_DENIED};
    return Win32KernelObjects::NewSection(name, size);
  }

 private:
  DWORD mutexError_;
};

TEST(MachineClaimsWin32Test, AnEverydayUserClaimsAndIsToldWhoServes) {
  TempDir first, second;
  Win32MachineClaims serving("C:\\first\\KORVAvsJVM.exe", std::make_unique<UserKernelObjects>());
  EXPECT_EQ(serving.Claim("USER", "1", first.Path()), "");  // scans
  Win32MachineClaims copy("C:\\second\\KORVAvsJVM.exe", std::make_unique<UserKernelObjects>());
  EXPECT_EQ(copy.Claim("USER", "1", second.Path()), "C:\\first\\KORVAvsJVM.exe");
}

TEST(MachineClaimsWin32Test, OnlyAHeldClaimReadsAsAnotherCopy) {
  struct Case {
    DWORD mutexError;
    const char* holder;  // nullptr: an error, never another copy
  } cases[] = {
      /* 0 */ {ERROR_ACCESS_DENIED, kHolderInAnotherSession},  // another user's copy holds it
      /* 1 */ {ERROR_NO_SYSTEM_RESOURCES, nullptr},
      /* 2 */ {ERROR_INVALID_HANDLE, nullptr},  // the name taken by an object of another kind
      /* 3 */ {ERROR_PRIVILEGE_NOT_HELD, nullptr},
  };
  TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutexError);
    Win32MachineClaims claims("C:\\KORVA\\KORVAvsJVM.exe", std::make_unique<UserKernelObjects>(c.mutexError));
    if (c.holder) {
      EXPECT_EQ(claims.Claim("REFUSED", "1", folder.Path()), c.holder);
      continue;
    }
    try {
      const std::string holder = claims.Claim("REFUSED", "1", folder.Path());
      ADD_FAILURE() << "read as held by " << holder;
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find("本程式不處理任何訂單"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
