// Reading an open file whole.
#include "win32/file_read_win32.h"

#include "base/error.h"

std::string ReadToEnd(HANDLE file) {
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    // A failed read throws, and the bytes gathered so far are lost.
    if (!ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) throw IoError(GetLastError());
    // At end of file the read succeeds with zero bytes, which ends the loop.
    if (read == 0) return text;
    text.append(buffer, read);
  }
}
