// One claim per machine, however its number is spelt.
#include "app/machine_claims.h"

#include "base/text.h"

std::string MachineKey(const std::string& machine) {
  // A blank is never a trail byte of Big5, so cutting it from the end cuts no character.
  const size_t end = machine.find_last_not_of(' ');
  return UpperAscii(machine.substr(0, end == std::string::npos ? 0 : end + 1));
}
