// A moment of local wall-clock time, as the regional settings of the console show it.
#pragma once

struct LocalTime {
  int year, month, day, hour, minute, second;
  int millisecond = 0;
};
