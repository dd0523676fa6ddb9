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
