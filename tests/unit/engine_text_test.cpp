// Engine messages and value texts.
#include "db/engine_text.h"

#include <gtest/gtest.h>

namespace {

// Each record is trimmed and split into lines, the lines are joined with CRLF, and a line already
// present is dropped (cases 1 and 2). When no text is left, the status shows as four lowercase hex
// digits, so -1 gives $ffff and 0x2B04 gives $2b04.
TEST(EngineTextTest, ErrorMessageFromDiagnostics) {
  struct Case { std::vector<std::string> records; int status; std::string text; } cases[] = {
      {{"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist",
        "[FreeTDS][SQL Server]Unable to connect to data source"},
       -1,
       "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist\r\n"
       "[FreeTDS][SQL Server]Unable to connect to data source"},                              // 0
      {{"  padded  ", "padded", "\tother\r\n"}, -1, "padded\r\nother"},                       // 1: trimmed, repeat left out
      {{"line one\nline two\n", "line two"}, -1, "line one\r\nline two"},                      // 2: lines of one record
      {{}, -1, "Database engine error $ffff"},                                                 // 3: no text at all
      {{"", "   "}, -2, "Database engine error $fffe"},                                        // 4
      {{}, 0x2B04, "Database engine error $2b04"},                                             // 5
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(EngineErrorText(cases[i].records, cases[i].status), cases[i].text) << i;
  EXPECT_EQ(EngineStartErrorText(-1),
            "An error occurred while attempting to initialize the database engine (error $ffff)");
}

// At most 15 significant digits are kept: 1/3 gives fifteen 3s, and 123456789012345678 rounds to
// 1.23456789012346E17. Very large or small magnitudes switch to an E exponent with no plus sign or
// padding, while 100000 stays plain.
TEST(EngineTextTest, FloatsInGeneralFormat) {
  struct Case { double value; const char* text; } cases[] = {
      {1.5, "1.5"}, {0.1, "0.1"}, {-2, "-2"}, {0, "0"}, {1e20, "1E20"}, {1.5e-5, "1.5E-5"},
      {123456789012345678.0, "1.23456789012346E17"}, {100000, "100000"}, {1.0 / 3, "0.333333333333333"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(FloatText(cases[i].value), cases[i].text) << i;
}

// Names must match whole, ignoring case, so a prefix ("DN") or a suffix ("SN" inside "BSN") does
// not count as a match.
TEST(EngineTextTest, ColumnNamesIgnoreCase) {
  EXPECT_TRUE(SameColumnName("DATA1", "data1"));
  EXPECT_TRUE(SameColumnName("flag2", "FLAG2"));
  EXPECT_FALSE(SameColumnName("DNO", "DN"));
  EXPECT_FALSE(SameColumnName("SN", "BSN"));
}

}  // namespace
