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

TEST(ServiceCodeTest, TheEntryIsCheckedAgainstTheMomentItIsConfirmed) {
  const LocalTime at1359 = {2026, 3, 4, 13, 59, 59};
  const LocalTime at1400 = {2026, 3, 4, 14, 0, 0};
  struct Case { std::string typed; LocalTime confirmedAt; ServiceCodeVerdict verdict; } cases[] = {
      {"030413", at1359, ServiceCodeVerdict::kRight},     // 0
      {"030413", at1400, ServiceCodeVerdict::kWrong},     // 1: typed before the hour turned
      {"030414", at1400, ServiceCodeVerdict::kRight},     // 2
      {"wend", at1400, ServiceCodeVerdict::kReminder},    // 3
      {"MDH", at1400, ServiceCodeVerdict::kWrong},        // 4: the reminder itself is no code
      {"WEND", at1400, ServiceCodeVerdict::kWrong},       // 5: case counts
      {" 030414", at1400, ServiceCodeVerdict::kWrong},    // 6: no trimming
      {"", at1400, ServiceCodeVerdict::kWrong},           // 7
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(CheckServiceCode(cases[i].typed, cases[i].confirmedAt), cases[i].verdict) << i;
}

}  // namespace
