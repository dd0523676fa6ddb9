// Program entry: the main window and the hidden folder chooser, then the message loop until the
// main window closes.
#include <windows.h>

#include <commctrl.h>

#include "base/text.h"
#include "ui/application.h"
#include "ui/container.h"
#include "ui/main_bag.h"
#include "ui/select_dir.h"
#include "win32/file_system_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  ReportErrors([] { App().title = ApplicationTitle(SplitPath(ExecutablePath()).fileName); });
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterContainerClasses();

  MainBag mainBag;
  mainBag.Create();
  if (!mainBag.Handle()) return 1;
  App().mainWindow = mainBag.Handle();
  SelectDir selectDir;
  selectDir.Create(mainBag.Handle());

  ShowWindow(mainBag.Handle(), showCommand == SW_SHOWDEFAULT ? SW_SHOWNORMAL : showCommand);
  UpdateWindow(mainBag.Handle());

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Tab and the arrow keys move between the controls of the window they were pressed in.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root && IsDialogMessageA(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
