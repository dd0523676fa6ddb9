// Link values compared as the server compares them.
#include "app/link_keys.h"

#include <algorithm>

#include "base/text.h"

// Only trailing blanks are cut, and leading ones are kept. Text that is empty or all blanks gives
// "", and "A1  " gives "A1".
std::string OrderNumberKey(const std::string& dno) {
  const size_t end = dno.find_last_not_of(' ');
  return end == std::string::npos ? "" : dno.substr(0, end + 1);
}

// A Big5 trail byte can fall in the 'a' to 'z' range, so upper-casing it would change the
// character. A lead byte in the last position is treated as a single byte.
std::string FoldedOrderNumber(const std::string& dno) {
  std::string folded = dno;
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    if (IsLeadByte(c) && i + 1 < folded.size()) {
      ++i;  // the character's second byte is part of it, whatever it looks like
      continue;
    }
    if (c >= 'a' && c <= 'z') folded[i] = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

// For "0010.00" the digits are "0010", the fraction of zeros is skipped and the result is "10".
// "1.5" leaves "5" unread and gives nothing, and "-" has no digits.
std::optional<std::string> WholeNumber(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::string value = text.substr(first, text.find_last_not_of(' ') - first + 1);
  size_t i = 0;
  const bool negative = value[0] == '-';
  if (value[0] == '-' || value[0] == '+') ++i;
  const size_t digitsFrom = i;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
  if (i == digitsFrom) return std::nullopt;
  std::string digits = value.substr(digitsFrom, i - digitsFrom);
  if (i < value.size() && value[i] == '.') {
    for (++i; i < value.size() && value[i] == '0';) ++i;
  }
  if (i != value.size()) return std::nullopt;
  // Cutting at most size-1 characters keeps one digit, so "000" becomes "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return (negative && digits != "0" ? "-" : "") + digits;
}

bool SameNumber(const std::string& bsn, const std::string& sn) {
  const std::optional<std::string> a = WholeNumber(bsn);
  // Text that is no number never matches, not even other text that is no number.
  return a && a == WholeNumber(sn);
}
