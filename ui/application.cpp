// Application title and the two kinds of message box.
#include "ui/application.h"

#include "base/text.h"

Application& App() {
  static Application app;
  return app;
}

namespace {

// A box belongs to the window the user is working in, so it is modal to it; before the main
// window is shown (an error while it is created) it stands alone.
HWND BoxOwner() {
  HWND active = GetActiveWindow();
  if (active) return active;
  HWND main = App().mainWindow;
  return (main && IsWindowVisible(main)) ? main : nullptr;
}

// Error boxes open now: each one's modal loop goes on dispatching ticks, which may want to show
// another.
int openErrorBoxes = 0;

}  // namespace

void ShowErrorBox(const std::string& message) {
  ++openErrorBoxes;
  MessageBoxA(BoxOwner(), ErrorBoxText(message).c_str(), App().title.c_str(), MB_OK | MB_ICONSTOP);
  --openErrorBoxes;
}

bool ErrorBoxOpen() { return openErrorBoxes > 0; }

void ShowMessageDialog(const std::string& text) {
  MessageBoxA(BoxOwner(), text.c_str(), App().title.c_str(), MB_OK);
}
