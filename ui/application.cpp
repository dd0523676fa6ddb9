// Application title and the two kinds of message box.
#include "ui/application.h"

#include "base/text.h"

Application& App() {
  static Application app;
  return app;
}

namespace {

// A box belongs to the window the user is working in, so it is modal to it; before the main
// window is shown (an error while it is created) it stands alone. With the main window hidden in
// the tray there is nothing on screen to show it over: it stands alone in front of every window,
// so that a fault at night is seen in the morning, not hidden with its owner.
struct BoxPlace {
  HWND owner;
  UINT flags;
};

BoxPlace PlaceForBox() {
  HWND active = GetActiveWindow();
  if (active && IsWindowVisible(active)) return {active, 0};
  HWND main = App().mainWindow;
  if (!main) return {nullptr, 0};
  if (IsWindowVisible(main)) return {main, 0};
  return {nullptr, MB_SETFOREGROUND | MB_TOPMOST};
}

// Error boxes open now: each one's modal loop goes on dispatching ticks, which may want to show
// another.
int openErrorBoxes = 0;

// The main window disabled for as long as a box is open, whether the box is its own or stands
// alone (the window in the tray): as for a box modal to the whole program, nothing can be
// pressed in the window meanwhile, so no action is entered twice or goes on under a box.
class MainWindowDisabled {
 public:
  MainWindowDisabled() : window_(App().mainWindow) {
    if (window_ && IsWindowEnabled(window_)) EnableWindow(window_, FALSE);
    else window_ = nullptr;  // disabled already, by an outer box: that one enables it again
  }
  ~MainWindowDisabled() {
    if (window_ && IsWindow(window_)) EnableWindow(window_, TRUE);
  }
  MainWindowDisabled(const MainWindowDisabled&) = delete;
  MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

 private:
  HWND window_;
};

}  // namespace

void ShowErrorBox(const std::string& message) {
  ++openErrorBoxes;
  const BoxPlace place = PlaceForBox();
  MainWindowDisabled disabled;
  if (App().logEvent) App().logEvent("錯誤視窗開啟: " + ErrorBoxText(message));
  MessageBoxA(place.owner, ErrorBoxText(message).c_str(), App().title.c_str(), MB_OK | MB_ICONSTOP | place.flags);
  if (App().logEvent) App().logEvent("錯誤視窗已確認");
  --openErrorBoxes;
}

bool ErrorBoxOpen() { return openErrorBoxes > 0; }

void DispatchQueuedMessage(MSG& message) {
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (root && IsDialogMessageA(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchQueuedMessage(message);
  }
}

void ShowMessageDialog(const std::string& text) {
  const BoxPlace place = PlaceForBox();
  MainWindowDisabled disabled;
  if (App().logEvent) App().logEvent("訊息視窗開啟: " + text);
  MessageBoxA(place.owner, text.c_str(), App().title.c_str(), MB_OK | place.flags);
  if (App().logEvent) App().logEvent("訊息視窗已確認");
}
