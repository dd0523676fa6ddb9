// The claims on the real system: a second copy is refused a machine however its number is spelt
// there, and told who serves it.
#include "win32/machine_claims_win32.h"

#include <gtest/gtest.h>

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

}  // namespace
