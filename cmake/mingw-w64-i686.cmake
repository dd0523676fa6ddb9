# Cross-build for 32-bit Windows with mingw-w64: the program we ship. A 32-bit program starts on
# 32-bit and 64-bit Windows alike, and on 64-bit Windows it sees the 32-bit ODBC data sources and
# drivers that the consoles were set up with. The -posix compilers are the ones whose thread model
# GoogleTest builds with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# ctest runs the Windows test programs under (32-bit) Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
