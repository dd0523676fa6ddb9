// Engine texts.
#include "db/engine_text.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/text.h"

namespace {

std::string Trimmed(const std::string& line) {
  const char* blanks = " \t\r\n";
  size_t first = line.find_first_not_of(blanks);
  // A line made only of blanks comes back empty, and the caller then skips it.
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string EngineErrorText(const std::vector<std::string>& records, int status) {
  std::string text;
  std::set<std::string> seen;
  for (const std::string& record : records) {
    size_t start = 0;
    // Running on while start equals the size still reads the last line when a record has no
    // closing newline; the extra empty piece after a final newline is dropped below.
    while (start <= record.size()) {
      size_t end = record.find('\n', start);
      if (end == std::string::npos) end = record.size();
      std::string line = Trimmed(record.substr(start, end - start));
      // The seen set covers all the records, so a line that repeats in a later record is left out
      // too.
      if (!line.empty() && seen.insert(line).second) text += (text.empty() ? "" : "\r\n") + line;
      start = end + 1;
    }
  }
  // Only the low 16 bits are shown: SQL_ERROR (-1) gives $ffff.
  if (text.empty()) text = Format("Database engine error $%.4x", static_cast<unsigned>(status) & 0xFFFFu);
  return text;
}

std::string EngineStartErrorText(int status) {
  return Format("An error occurred while attempting to initialize the database engine (error $%.4x)",
                static_cast<unsigned>(status) & 0xFFFFu);
}

std::string FloatText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.15G", value);
  std::string text = buffer;
  // C writes the exponent as E+20 or E-05; the bridge has always shown E20 and E-5.
  size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  // atoi reads the sign and drops leading zeros, so 1.5E-05 becomes 1.5E-5 and 1E+20 becomes 1E20.
  int exponent = std::atoi(text.c_str() + e + 1);
  return mantissa + "E" + std::to_string(exponent);
}

bool SameColumnName(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }
