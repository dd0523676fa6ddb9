// Program entry: one copy per installation, the main window (with its tray icon and its hidden
// folder chooser), then the message loop until the main window closes.
#include <windows.h>

#include <commctrl.h>

#include "app/daily_log.h"
#include "base/text.h"
#include "ui/application.h"
#include "ui/container.h"
#include "ui/main_bag.h"
#include "ui/tray_icon.h"
#include "win32/clock_win32.h"
#include "win32/console_win32.h"
#include "win32/file_system_win32.h"
#include "win32/installation_lock_win32.h"
#include "win32/log_folder_win32.h"
#include "win32/message_loop_win32.h"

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

// The number in decimal digits, without the C runtime's wide formatting (which Windows 7's
// msvcrt.dll may not have).
std::wstring WideDigits(unsigned number) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + number % 10));
    number /= 10;
  } while (number);
  return digits;
}

// Every text of the program is Big5 through the ANSI calls: under another ANSI code page the
// window, the settings file's Big5 key and folder names would all be misread, without a word of
// why. Said in both languages, in the system's own Unicode, which shows whatever the locale.
void ShowWrongCodePage(unsigned codePage) {
  const std::wstring text =
      L"這台電腦的系統地區設定不是「中文(繁體，台灣)」，或已勾選「Beta: 使用 Unicode UTF-8 提供全球語言支援」。\n"
      L"本程式的文字都是 Big5 (字碼頁 950)，在這個設定下無法正確顯示與存取，所以不會啟動。\n"
      L"請在「控制台 > 地區 > 系統管理 > 變更系統地區設定」選擇「中文(繁體，台灣)」，取消 UTF-8 選項，然後重新開機。\n\n"
      L"This computer's system locale is not Chinese (Traditional, Taiwan), or \"Beta: Use Unicode UTF-8 for "
      L"worldwide language support\" is on. This program's texts are Big5 (code page 950) and cannot be shown or "
      L"stored correctly here, so it does not start. In Control Panel > Region > Administrative > Change system "
      L"locale, choose Chinese (Traditional, Taiwan), clear the UTF-8 option and restart the computer.\n\n"
      L"ANSI code page: " + WideDigits(codePage);
  MessageBoxW(nullptr, text.c_str(), L"KORVAvs", MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

// Started as a service or as a task that runs whether anyone is logged on: nobody would see the
// window, its tray icon or its boxes, so the program says so in its daily log and ends.
void LogServiceSessionRefusal(const std::string& exePath) {
  const PathParts exe = SplitPath(exePath);
  Win32Clock clock;
  Win32LogFolder folder;
  folder.Use(exe.directory + "log", exe.fileName.substr(0, exe.fileName.rfind('.')));
  DailyLog log(folder, clock);
  log.Write("程式未啟動: 在沒有桌面的工作階段 0 (服務或排程工作) 中執行, 沒有人看得到視窗與訊息。"
            "請改在使用者登入時啟動 (啟動資料夾中的捷徑)");
  log.Flush();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  // A drive without a medium or a share gone must never raise the system's "no disk" box: it
  // would hold the window, and the polling with it, until someone came to the console.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  std::string exePath;
  ReportErrors([&exePath] {
    exePath = ExecutablePath();
    App().title = ApplicationTitle(SplitPath(exePath).fileName);
  });
  // Before any box: in session 0 nobody can answer one (the code page's among them), and the
  // program would wait for an answer for ever; the log says why instead.
  if (InServiceSession()) {
    LogServiceSessionRefusal(exePath);
    return 1;
  }
  if (AnsiCodePage() != kProgramCodePage) {
    ShowWrongCodePage(AnsiCodePage());
    return 1;
  }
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
