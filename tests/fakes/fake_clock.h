// A clock that reads what the test sets; Advance moves both its times on together.
#pragma once

#include "app/clock.h"

struct FakeClock : Clock {
  void Advance(int seconds) {
    steadyMs += 1000LL * seconds;
    const int total = (time.hour * 60 + time.minute) * 60 + time.second + seconds;  // within a day
    time.hour = total / 3600 % 24;
    time.minute = total / 60 % 60;
    time.second = total % 60;
  }
  LocalTime Now() const override { return time; }
  std::string TimeSeparator() const override { return separator; }
  std::int64_t SteadyMs() const override { return steadyMs; }

  LocalTime time{2022, 1, 21, 14, 3, 9};
  std::string separator = ":";
  std::int64_t steadyMs = 0;
};
