# The program for 64-bit Windows: compiled only, so the code stays right for both pointer sizes;
# the program shipped is the 32-bit one.
set(KORVA_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
