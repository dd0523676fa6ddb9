// Which spellings of a machine number are one machine to the database, and so one claim.
#include "app/machine_claims.h"

#include <gtest/gtest.h>

namespace {

TEST(MachineKeyTest, TheSpellingsTheDatabaseTakesForOneMachine) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"1", "1 ", true},      // typed with a blank after it
      {"1", "1   ", true},
      {"a", "A", true},       // a collation that ignores case
      {"1", " 1", false},     // a blank in front is compared
      {"1", "1\t", false},    // only blanks are padding
      {"1", "2", false},
      {"", " ", true},
      // A trail byte that is a letter belongs to its character: A441 and A461 are two characters.
      {"\xA4\x41", "\xA4\x61", false},
      {"\xA4\x41 ", "\xA4\x41", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MachineKey(c.a) == MachineKey(c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
}

}  // namespace
