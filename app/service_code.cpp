// The service code.
#include "app/service_code.h"

#include "base/text.h"

// Month 3, day 5 and hour 14 give "030514"; each field is zero-padded to two digits.
std::string ServiceCode(const LocalTime& now) { return Format("%02d%02d%02d", now.month, now.day, now.hour); }

ServiceCodeVerdict CheckServiceCode(const std::string& typed, const LocalTime& confirmedAt) {
  // The keyword is checked first, so typing it is never judged a wrong code.
  if (typed == kServiceCodeReminderKeyword) return ServiceCodeVerdict::kReminder;
  return typed == ServiceCode(confirmedAt) ? ServiceCodeVerdict::kRight : ServiceCodeVerdict::kWrong;
}
