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
      // Full-width forms, as a Chinese input method types them; a collation that ignores width
      // takes them for their ASCII letters.
      {"1", "\xA2\xB0", true},         // １
      {"1", "1\xA1\x40", true},        // a full-width blank after it
      {"10", "\xA2\xB0\xA2\xAF", true},  // １０
      {"A", "\xA2\xCF", true},         // Ａ
      {"z", "\xA3\x43", true},         // ｚ
      {"v", "\xA2\xFE", true},         // ｖ
      {"1", "\xA2\xB1", false},        // ２
  };
  for (const Case& c : cases)
    EXPECT_EQ(MachineKey(c.a) == MachineKey(c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
}

}  // namespace
