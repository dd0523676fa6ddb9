// Local time from the system.
#include "win32/clock_win32.h"

#include <windows.h>

LocalTime Win32Clock::Now() const {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

std::string Win32Clock::TimeSeparator() const {
  char separator[8] = "";
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, sizeof(separator)) == 0) return ":";
  return separator;
}

// Milliseconds since the system started, in 64 bits: GetTickCount's 32 bits wrap after 49 days,
// and a console may run that long.
std::int64_t Win32Clock::SteadyMs() const { return static_cast<std::int64_t>(GetTickCount64()); }
