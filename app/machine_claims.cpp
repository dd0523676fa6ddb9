// One claim per machine, however its number is spelt.
#include "app/machine_claims.h"

#include "base/text.h"

namespace {

// The ASCII character a Big5 full-width form stands for (digits, letters, the blank); 0 for any
// other character.
char AsciiOfFullWidth(unsigned char lead, unsigned char trail) {
  const unsigned code = lead << 8 | trail;
  if (code == 0xA140) return ' ';
  if (code >= 0xA2AF && code <= 0xA2B8) return static_cast<char>('0' + (code - 0xA2AF));
  if (code >= 0xA2CF && code <= 0xA2E8) return static_cast<char>('A' + (code - 0xA2CF));
  if (code >= 0xA2E9 && code <= 0xA2FE) return static_cast<char>('a' + (code - 0xA2E9));
  if (code >= 0xA340 && code <= 0xA343) return static_cast<char>('w' + (code - 0xA340));  // ｗ to ｚ
  return 0;
}

}  // namespace

std::string MachineKey(const std::string& machine) {
  std::string narrow;
  for (size_t at = 0, next = 0; at < machine.size(); at = next) {
    next = NextCharacter(machine, at);
    const char ascii = next == at + 2 ? AsciiOfFullWidth(static_cast<unsigned char>(machine[at]),
                                                         static_cast<unsigned char>(machine[at + 1]))
                                      : 0;
    if (ascii)
      narrow += ascii;
    else
      narrow.append(machine, at, next - at);
  }
  // A blank is never a trail byte of Big5, so cutting it from the end cuts no character.
  const size_t end = narrow.find_last_not_of(' ');
  return UpperAscii(narrow.substr(0, end == std::string::npos ? 0 : end + 1));
}
