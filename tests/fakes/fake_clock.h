// A clock that reads what the test sets.
#pragma once

#include "app/clock.h"

struct FakeClock : Clock {
  LocalTime Now() const override { return time; }
  std::string TimeSeparator() const override { return separator; }

  LocalTime time{2022, 1, 21, 14, 3, 9};
  std::string separator = ":";
};
