// Long texts joined from the pieces a driver hands over, whatever size each piece has.
#include "db/text_column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A driver's SQLGetData over one value, cutting it into pieces of the sizes the test gives:
// each piece but the last reports SQL_SUCCESS_WITH_INFO and, as the indicator, everything left.
struct ScriptedDriver {
  static inline std::string value;
  static inline std::vector<size_t> pieces;  // bytes per call; the rest in the last
  static inline bool null = false;
  static inline size_t at = 0, call = 0;

  static SQLRETURN SQL_API GetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER target, SQLLEN size,
                                   SQLLEN* indicator) {
    if (null) {
      *indicator = SQL_NULL_DATA;
      return SQL_SUCCESS;
    }
    if (at == value.size() && call > 0) return SQL_NO_DATA;
    const size_t left = value.size() - at;
    size_t n = call < pieces.size() ? pieces[call] : left;
    n = std::min({n, left, static_cast<size_t>(size) - 1});
    std::memcpy(target, value.data() + at, n);
    static_cast<char*>(target)[n] = '\0';
    *indicator = static_cast<SQLLEN>(left);
    at += n;
    ++call;
    return at == value.size() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  }

  static void Reset(std::string text, std::vector<size_t> sizes) {
    value = std::move(text);
    pieces = std::move(sizes);
    null = false;
    at = call = 0;
  }
};

TEST(TextColumnTest, PiecesOfAnySizeAreJoinedWhole) {
  std::string big5;
  while (big5.size() < 10000) big5 += "許功蓋藥";
  struct Case { std::string text; std::vector<size_t> pieces; } cases[] = {
      {big5, {}},                  // 0: full pieces of 4095 bytes
      {big5, {4094, 4094}},        // 1: stopped a byte short, not to split a character
      {big5, {4094, 4095, 100}},   // 2: mixed
      {"short", {}},               // 3: one piece
      {"", {}},                    // 4: empty, not NULL
      {std::string(4095, 'x'), {}},  // 5: exactly one full buffer
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ScriptedDriver::Reset(cases[i].text, cases[i].pieces);
    std::optional<std::string> got = ReadTextColumn(nullptr, 1, &ScriptedDriver::GetData);
    ASSERT_TRUE(got.has_value()) << i;
    EXPECT_EQ(got->size(), cases[i].text.size()) << i;
    EXPECT_TRUE(*got == cases[i].text) << i;
  }
}

TEST(TextColumnTest, NullIsNoValue) {
  ScriptedDriver::Reset("", {});
  ScriptedDriver::null = true;
  EXPECT_FALSE(ReadTextColumn(nullptr, 1, &ScriptedDriver::GetData).has_value());
}

}  // namespace
