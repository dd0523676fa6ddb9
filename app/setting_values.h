// Conversions of settings-file texts to integers and booleans. The rules are those the settings
// file has always been read with, so that files written by earlier installations keep their
// meaning.
#pragma once

#include <cstdint>
#include <string>

// Leading blanks, an optional sign, then either "$", "x", "X", "0x" or "0X" and at most 8
// significant hexadecimal digits (wrapping into 32 bits: $FFFFFFFF is -1), or decimal digits
// within the signed 32-bit range. Anything else, an empty text or an overflow gives `fallback`.
int32_t ParseIntegerSetting(const std::string& text, int32_t fallback);

// An integer with the default 1 or 0; true when non-zero.
bool ParseBooleanSetting(const std::string& text, bool fallback);

std::string IntegerSettingText(int32_t value);
inline std::string BooleanSettingText(bool value) { return value ? "1" : "0"; }

// A two-item radio group takes any stored index but keeps it within -1..count-1.
int ClampRadioIndex(int index, int count);
