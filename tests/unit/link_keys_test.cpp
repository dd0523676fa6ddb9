// Link values compared as SQL Server compares them: trailing blanks, case, numbers in text.
#include "app/link_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkKeysTest, OrderNumbersWithoutTrailingBlanksAndFoldedAsACollationFoldsThem) {
  EXPECT_EQ(OrderNumberKey("A1   "), "A1");
  EXPECT_EQ(OrderNumberKey(" A1"), " A1");  // a leading blank counts
  EXPECT_EQ(OrderNumberKey("   "), "");
  EXPECT_EQ(FoldedOrderNumber("ab1Z"), "AB1Z");
  // 許 is B3 5C and 功 A5 5C; 藥 C3 C4; a second byte in the letters' range (a: 0x61) stays.
  EXPECT_EQ(FoldedOrderNumber("\xB3\x61x"), "\xB3\x61X");
}

TEST(LinkKeysTest, WholeNumbersAsAServerConvertsThem) {
  struct Case {
    const char* text;
    const char* number;  // nullptr: not a whole number
  } cases[] = {
      /* 0 */ {"10", "10"},        /* 1 */ {"  10  ", "10"},  // char(10), padded
      /* 2 */ {"10.00", "10"},     /* 3 */ {"0010", "10"},    // numeric(10,2); leading zeros
      /* 4 */ {"-7", "-7"},        /* 5 */ {"+7", "7"},
      /* 6 */ {"0", "0"},          /* 7 */ {"-0.0", "0"},
      /* 8 */ {"10.5", nullptr},   /* 9 */ {"", nullptr},
      /* 10 */ {"1e3", nullptr},   /* 11 */ {"A1", nullptr},
      /* 12 */ {".5", nullptr},    /* 13 */ {"10.", "10"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::optional<std::string> number = WholeNumber(cases[i].text);
    if (cases[i].number)
      EXPECT_EQ(number, std::optional<std::string>(cases[i].number)) << i;
    else
      EXPECT_FALSE(number) << i << ": " << *number;
  }
  EXPECT_TRUE(SameNumber("10.00", "10"));
  EXPECT_FALSE(SameNumber("", ""));  // no number names no header
  EXPECT_FALSE(SameNumber("100", "10"));
}

}  // namespace
