// Messages of input/output errors by platform error code.
#include "base/error.h"

#include "base/text.h"

std::string IoErrorMessage(unsigned long code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    // A file another program has open: Windows' own words for them.
    case 32: return "Sharing violation";
    case 33: return "Lock violation";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return Format("I/O error %lu", code);
  }
}
