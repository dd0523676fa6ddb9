// The clock the bridge reads: local wall-clock time, how the regional settings separate hours,
// minutes and seconds, and a steady count of milliseconds. The program's clock is the system's; tests set the time.
#pragma once

#include <cstdint>
#include <string>

#include "base/local_time.h"

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  virtual std::string TimeSeparator() const = 0;
  // Milliseconds from a fixed moment, never set back: how long something has taken or must wait,
  // whatever happens to the wall clock meanwhile.
  virtual std::int64_t SteadyMs() const = 0;
};
