# The program we ship, for 32-bit Windows: a 32-bit program starts on 32-bit and 64-bit Windows
# alike, and on 64-bit Windows it sees the 32-bit ODBC data sources and drivers that the consoles
# were set up with. Its tests run under 32-bit Wine.
set(KORVA_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
