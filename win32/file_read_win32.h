// Reading an open file whole.
#pragma once

#include <windows.h>

#include <string>

// The bytes of `file` from its position to its end. Throws the read's error.
std::string ReadToEnd(HANDLE file);
