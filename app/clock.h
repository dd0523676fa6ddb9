// The clock the bridge reads: local wall-clock time, and how the regional settings separate
// hours, minutes and seconds. The program's clock is the system's; tests set the time.
#pragma once

#include <string>

#include "base/local_time.h"

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  virtual std::string TimeSeparator() const = 0;
};
