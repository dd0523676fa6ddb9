// Program entry: one copy per installation, the main window (with its tray icon and its hidden
// folder chooser), then the message loop until the main window closes.
#include <windows.h>

#include <commctrl.h>

#include "base/text.h"
#include "ui/application.h"
#include "ui/container.h"
#include "ui/main_bag.h"
#include "ui/tray_icon.h"
#include "win32/file_system_win32.h"
#include "win32/installation_lock_win32.h"

namespace {

// Brings the copy of this installation that is already running to the front, as a double-click
// on its tray icon does. It may still be starting: its icon window comes with its main window.
void ShowRunningCopy(const std::string& identity) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (HWND icon = FindWindowA(kTrayIconClass, identity.c_str())) {
      DWORD process = 0;
      GetWindowThreadProcessId(icon, &process);
      AllowSetForegroundWindow(process);  // started by the user just now, this copy may pass that on
      PostMessageA(icon, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONDBLCLK);
      return;
    }
    Sleep(50);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  std::string exePath;
  ReportErrors([&exePath] {
    exePath = ExecutablePath();
    App().title = ApplicationTitle(SplitPath(exePath).fileName);
  });
  // A second start of this installation ends here, before the settings or the database are
  // touched, once the running copy is in front.
  InstallationLock lock(exePath);
  if (!lock.Held()) {
    ShowRunningCopy(lock.Identity());
    return 0;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterContainerClasses();

  MainBag mainBag;
  mainBag.Create(lock.Identity());
  if (!mainBag.Handle()) return 1;
  App().mainWindow = mainBag.Handle();

  ShowWindow(mainBag.Handle(), showCommand == SW_SHOWDEFAULT ? SW_SHOWNORMAL : showCommand);
  UpdateWindow(mainBag.Handle());

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchQueuedMessage(message);
  return static_cast<int>(message.wParam);
}
