// Settings-file value conversions.
#include "app/setting_values.h"

#include <optional>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int32_t> ParseInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign is read before any hex prefix, so "-$1" and "-0x1" are accepted.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  bool hex = false;
  // "$", "x" or "X" mark hex on their own; "0x" needs a character after the 0, so a lone "0" stays
  // decimal.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A text of only blanks, a sign or a prefix gives nullopt, which callers turn into the fallback.
  if (i == text.size()) return std::nullopt;  // no digits at all

  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Past 32 bits of hex digits or past the signed range: the text is not a usable number.
    if (hex && value > 0xFFFFFFFFull) return std::nullopt;
    // A negative decimal may reach one more than a positive one: "-2147483648" reaches 0x80000000
    // and passes, while "2147483648" is refused.
    if (!hex && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // Negation in unsigned arithmetic wraps modulo 2^32, so "-$1" gives 0xFFFFFFFF, which casts to
  // -1.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

}  // namespace

int32_t ParseIntegerSetting(const std::string& text, int32_t fallback) {
  return ParseInteger(text).value_or(fallback);
}

bool ParseBooleanSetting(const std::string& text, bool fallback) {
  // Any non-zero value is true, e.g. "-1" or "$10"; an unparsable text falls back to 1 or 0.
  return ParseIntegerSetting(text, fallback ? 1 : 0) != 0;
}

std::string IntegerSettingText(int32_t value) { return std::to_string(value); }

int ClampRadioIndex(int index, int count) {
  if (index < -1) return -1;
  // With count 2, an index of 7 becomes 1 and -5 becomes -1.
  if (index >= count) return count - 1;
  return index;
}
