// Local time from the system.
#include "app/clock_win32.h"

#include <windows.h>

LocalTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::string TimeSeparator() {
  char separator[8] = "";
  // When the locale query fails, ":" is used instead; the eight-byte buffer holds the separator
  // and its terminator.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, sizeof(separator)) == 0) return ":";
  return separator;
}
