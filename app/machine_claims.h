// One bridge per packaging machine on a console. Two installations serving the same machine
// (the program copied to a second folder with the same settings) would both write each order's
// file, and each mark what the other is writing; two sharing one export folder would race for
// its names. A running copy claims its family and machine number, and its export folder, for as
// long as it runs; another copy that finds either claimed does not scan.
#pragma once

#include <string>

class MachineClaims {
 public:
  virtual ~MachineClaims() = default;
  // Claims the machine (family and number) and the export folder for this installation, letting
  // go of whatever it claimed before under other settings. "" when both are this installation's
  // now; otherwise the installation that serves one of them (its program's full path).
  virtual std::string Claim(const std::string& family, const std::string& machine, const std::string& exportDir) = 0;
};

// The machine number as the database compares it with FLAG3, for claiming: SQL Server counts
// blanks at the end of a text for nothing, and a hospital's collation ignores the case and the
// width of letters. So "1 " typed in the box, "１" typed through a Chinese input method and "1"
// read from the settings reach the same orders, and must be the same claim, or two copies would
// both write every one of them. On a database that tells them apart, two such copies are one
// claim too: one is refused and says which copy serves the machine, which is safe.
std::string MachineKey(const std::string& machine);
