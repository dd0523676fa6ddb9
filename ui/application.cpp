// Application title and the two kinds of message box.
#include "ui/application.h"

#include <algorithm>
#include <vector>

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

// The boxes open now, innermost last: what each is about, its window once it exists, and why it
// was closed for the person who did not.
struct OpenBox {
  std::string topic;
  HWND window = nullptr;
  std::string closedBecause;
};
std::vector<OpenBox*> openBoxes;

// Finds the window of the innermost box still without one as the system creates it: the box's
// dialog is the first window of its class made after the box was asked for.
LRESULT CALLBACK WatchBoxCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !openBoxes.empty() && !openBoxes.back()->window) {
    HWND window = reinterpret_cast<HWND>(wParam);
    char name[16] = {0};
    GetClassNameA(window, name, sizeof(name));
    if (std::string(name) == "#32770") openBoxes.back()->window = window;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A message box, known by topic for as long as it is open: `kind` names it in the log.
void ShowBox(const std::string& text, UINT style, const std::string& topic, const char* kind) {
  const BoxPlace place = PlaceForBox();
  MainWindowDisabled disabled;
  if (App().logEvent) App().logEvent(std::string(kind) + "開啟: " + text);
  OpenBox box{topic};
  openBoxes.push_back(&box);
  HHOOK watch = SetWindowsHookExA(WH_CBT, WatchBoxCreation, nullptr, GetCurrentThreadId());
  MessageBoxA(place.owner, text.c_str(), App().title.c_str(), style | place.flags);
  if (watch) UnhookWindowsHookEx(watch);
  openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
  if (!App().logEvent) return;
  App().logEvent(box.closedBecause.empty() ? std::string(kind) + "已確認"
                                           : std::string(kind) + "自動關閉: " + box.closedBecause);
}

}  // namespace

void ShowErrorBox(const std::string& message, const std::string& topic) {
  ++openErrorBoxes;
  ShowBox(ErrorBoxText(message), MB_OK | MB_ICONSTOP, topic, "錯誤視窗");
  --openErrorBoxes;
}

int CloseBoxesAbout(const std::string& topic, const std::string& why) {
  int closed = 0;
  for (OpenBox* box : openBoxes) {
    if (box->topic != topic || !box->window || !box->closedBecause.empty()) continue;
    box->closedBecause = why;
    // As its OK pressed: the box's own loop ends, and its caller goes on.
    PostMessageA(box->window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box->window, IDOK)));
    ++closed;
  }
  return closed;
}

bool ErrorBoxOpen() { return openErrorBoxes > 0; }

void ShowMessageDialog(const std::string& text, const std::string& topic) { ShowBox(text, MB_OK, topic, "訊息視窗"); }
