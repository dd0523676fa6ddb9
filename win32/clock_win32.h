// The system's clock and the user's regional settings.
#pragma once

#include "app/clock.h"

class Win32Clock : public Clock {
 public:
  LocalTime Now() const override;
  // ":" when the regional settings cannot be read.
  std::string TimeSeparator() const override;
  std::int64_t SteadyMs() const override;
};
