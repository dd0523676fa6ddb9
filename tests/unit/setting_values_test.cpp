// Integer and boolean settings as they are read from the settings file.
#include "app/setting_values.h"

#include <gtest/gtest.h>

namespace {

// Integer text may start with blanks, then one sign, then decimal digits or hex after 0x, 0X, $, x
// or X. An empty body, any other character or a value that needs more than 32 bits gives the
// default. Hex is taken as 32 raw bits, so $FFFFFFFF reads as -1.
TEST(SettingValuesTest, IntegerConversion) {
  // No accepted case produces 130, so a rejected text can be told apart from a parsed one.
  constexpr int32_t kDefault = 130;
  struct Case { const char* text; int32_t value; } cases[] = {
      {"450", 450},                  // 0
      {"-3", -3},                    // 1
      {"+5", 5},                     // 2
      {"0x1A", 26},                  // 3
      {"0X1a", 26},                  // 4
      {"$1A", 26},                   // 5
      {"x1A", 26},                   // 6
      {"X1a", 26},                   // 7
      {"-$10", -16},                 // 8: sign before the hex prefix
      {" 7", 7},                     // 9: leading blanks skipped
      {"   -12", -12},               // 10
      {"$FFFFFFFF", -1},             // 11: hex wraps into 32 bits
      {"$80000000", INT32_MIN},      // 12
      {"$000000001", 1},             // 13: leading zeros are not significant
      {"2147483647", INT32_MAX},     // 14
      {"-2147483648", INT32_MIN},    // 15
      {"0000000000000000000000012", 12},  // 16
      {"1.5", kDefault},             // 17: decimal point
      {"12x", kDefault},             // 18
      {"7 ", kDefault},              // 19: trailing blank
      {"", kDefault},                // 20
      {" ", kDefault},               // 21
      {"-", kDefault},               // 22
      {"$", kDefault},               // 23
      {"0x", kDefault},              // 24
      {"$1FFFFFFFF", kDefault},      // 25: more than 32 bits of hex
      {"2147483648", kDefault},      // 26: decimal overflow
      {"-2147483649", kDefault},     // 27
      {"99999999999999999999", kDefault},  // 28
      {"$G1", kDefault},             // 29
      {"True", kDefault},            // 30
      {"0x-1", kDefault},            // 31
      {"\t7", kDefault},             // 32: only blanks are skipped
      {"00x1A", kDefault},           // 33
  };
  // The index and the text go into each failure message, so a failing row can be found in the
  // table.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ParseIntegerSetting(cases[i].text, kDefault), cases[i].value) << i << ": " << cases[i].text;
}

// Booleans follow the integer rules: any non-zero number is true and zero is false.
TEST(SettingValuesTest, BooleanConversion) {
  // Text that is not a number gives the fallback, so each row carries its own fallback; "yes" and
  // "True" show that words are not read.
  struct Case { const char* text; bool fallback; bool value; } cases[] = {
      {"1", false, true},    // 0
      {"0", true, false},    // 1
      {"2", false, true},    // 2: any non-zero number is true
      {"5", false, true},    // 3
      {"-1", false, true},   // 4
      {"$0", true, false},   // 5
      {"True", false, false},  // 6: not a number: the default
      {"yes", true, true},   // 7
      {"", true, true},      // 8
      {"", false, false},    // 9
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ParseBooleanSetting(cases[i].text, cases[i].fallback), cases[i].value) << i;
}

// Values are written as plain decimal and booleans as 1 and 0, which the parsers above read back
// to the same value.
TEST(SettingValuesTest, WrittenForms) {
  EXPECT_EQ(IntegerSettingText(-3), "-3");
  // INT32_MIN is the one value whose negation does not fit in 32 bits.
  EXPECT_EQ(IntegerSettingText(INT32_MIN), "-2147483648");
  EXPECT_EQ(BooleanSettingText(true), "1");
  EXPECT_EQ(BooleanSettingText(false), "0");
}

// With 2 as the second argument, any index above 1 becomes 1 and any negative index becomes -1;
// for example, 5 gives 1 and -3 gives -1.
TEST(SettingValuesTest, RadioGroupClampsTheIndex) {
  struct Case { int index, clamped; } cases[] = {{0, 0}, {1, 1}, {5, 1}, {2, 1}, {-1, -1}, {-3, -1}};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ClampRadioIndex(cases[i].index, 2), cases[i].clamped) << i;
}

}  // namespace
