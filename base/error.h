// The program's one error type: every failure travels as a message text, and the window
// framework shows it in the error box.
#pragma once

#include <stdexcept>
#include <string>

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The text of an input/output error raised for a platform error code, as users of the
// packaging-machine software have always seen it ("File access denied", "I/O error 112", ...).
std::string IoErrorMessage(unsigned long code);

inline Error IoError(unsigned long code) { return Error(IoErrorMessage(code)); }
