// The hourly service code.
#include "app/service_code.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceCodeTest, MonthDayHourWithLeadingZeros) {
  struct Case { LocalTime now; const char* code; } cases[] = {
      {{2026, 1, 2, 3, 4, 5}, "010203"},
      {{2026, 12, 31, 23, 59, 59}, "123123"},
      {{2026, 12, 31, 0, 0, 0}, "123100"},  // the next hour has its own code
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ServiceCode(cases[i].now), cases[i].code) << i;
}

}  // namespace
