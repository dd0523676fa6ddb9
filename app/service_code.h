// The hourly service code that lifts the settings lock: month, day and hour of the local time,
// two digits each. Nothing is stored: service staff work it out from the clock.
#pragma once

#include <string>

#include "base/local_time.h"

inline constexpr const char* kServiceCodeReminderKeyword = "wend";
// Typed instead of a code, the keyword is replaced by the initials of the code's fields.
inline constexpr const char* kServiceCodeReminder = "MDH";
// The pattern shown as the unlock button's tooltip.
inline constexpr const char* kServiceCodePattern = "MMDDHH";

std::string ServiceCode(const LocalTime& now);

// What the unlock action makes of the entry's text, compared exactly (case, blanks) with the
// code of the moment it is confirmed: the reminder keyword asks for the reminder, the code lifts
// the lock, anything else is wrong.
enum class ServiceCodeVerdict { kReminder, kWrong, kRight };
ServiceCodeVerdict CheckServiceCode(const std::string& typed, const LocalTime& confirmedAt);
