// A program that imports by name what the classic common controls of Windows 7 offer only by
// ordinal: the import check must refuse it.
#include <windows.h>

#include <commctrl.h>

namespace {

LRESULT CALLBACK PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

int main() { return SetWindowSubclass(GetDesktopWindow(), PassOn, 1, 0) ? 0 : 1; }
