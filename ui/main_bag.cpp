// The main window: its life from creation to close, and where each event goes.
#include "ui/main_bag.h"

#include <commctrl.h>

#include <utility>

#include "app/help_text.h"
#include "build_id.h"  // made by the build: its version and commit
#include "base/text.h"
#include "ui/application.h"
#include "ui/owner_draw.h"
#include "win32/console_win32.h"
#include "win32/file_system_win32.h"
#include "win32/message_loop_win32.h"

namespace {

// The window's caption, as the program this one replaces had it, which staff know it by; the log's
// start line names the build that really runs.
constexpr const char* kVersionLine = "Ornel資訊 (Build 2022.01.21)";

// Posted once the window is up when the bridge was left Running: see Bridge::Resume.
constexpr UINT kResumeMessage = WM_APP + 20;

// How long a close lets the order at hand finish before its statement is cancelled.
constexpr UINT_PTR kCloseGraceTimer = 2;
constexpr UINT kCloseGraceMs = 3000;
constexpr UINT kRecancelMs = 1000;

// How long a log-off waits for a cancelled statement's rollback.
constexpr DWORD kEndSessionWaitMs = 5000;

// The design-time place and size, kept when start-up fails before the settings are applied.
constexpr RECT kDesignBounds = {465, 168, 465 + 380, 168 + 358};

}  // namespace

void MainBag::Create(const std::string& identity) {
  identity_ = identity;
  RegisterWindowClass(kMainBagClass, LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  CreateHandle(kMainBagClass, kVersionLine, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0,
               kDesignBounds.left, kDesignBounds.top, kDesignBounds.right - kDesignBounds.left,
               kDesignBounds.bottom - kDesignBounds.top, nullptr);
  if (Handle()) selectDir_.Create(Handle());
}

LRESULT MainBag::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  CloseAfterWork close(*this);
  const LRESULT result = OnMessage(message, wParam, lParam);
  // What was asked for during work that no tick or clear-all took up (a connect's, say): now.
  core_.Operation().RunWaitingActions();
  return result;
}

LRESULT MainBag::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      folderPicture_ = std::make_unique<Picture>("CLOSEDFOLDER");
      // While the bridge's work runs, the window answers: its events, and the list drawn now
      // and then.
      platform_.worker.WhileWaiting([this] {
        DispatchWaitingMessages();
        status_.BetweenOrders();
      });
      controls_.Build(Handle());
      status_.RefuseStartWhen([this] { return ProgramFolderRefusal(); });
      lock_.Attach();
      // The commands that open a box or change the connection wait for a scan under way.
      lock_.RunCommandsBy([this](std::function<void()> command) { core_.Operation().WhenNoScan(command); });
      settings_.RunCommandsBy([this](std::function<void()> command) { core_.Operation().WhenNoScan(command); });
      // An error while starting up is shown, the rest of start-up is skipped, and the window
      // opens all the same with whatever was set before the failure.
      ReportErrors([this] { FormCreate(); });
      status_.Settle();  // whatever start-up managed to show
      // The icon comes with the window, whatever start-up managed to do.
      tray_.Create(Handle(), identity_,
                   {[this] { TrayIcon1DblClick(); }, [this] { N2Click(); },
                    [this] { return status_.TrayStatusCaption(); }});
      // Left Running by a power cut, a kill, a reboot or a log-off: Running again once the
      // window is up, shown or not (a start from the Startup folder may be minimised).
      if (status_.Mark().Present()) PostMessageA(Handle(), kResumeMessage, 0, 0);
      return 0;
    case kResumeMessage:
      core_.Operation().WhenNoScan([this] {
        if (controls_.Text(kEdit1).empty()) return;  // never connected: nothing to resume
        core_.UseConnection(settings_.Connection());
        core_.Operation().Resume();
      });
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        RememberFocus();
        break;
      }
      FormActivate();
      // Back in front (from the tray, say): the focus where it was, not on the window itself.
      if (lastFocus_ && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_)) {
        SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        // However it was minimised (caption button, system menu, taskbar): to the tray.
        RememberFocus();
        tray_.HideToTray();
        return 0;
      }
      controls_.LayoutToClientArea();
      return 0;
    case WM_WINDOWPOSCHANGED:
      // Moved, sized or shown again: the keyboard focus goes back where it was.
      if (GetActiveWindow() == Handle() && lastFocus_ && IsChild(Handle(), lastFocus_) &&
          IsWindowVisible(lastFocus_) && GetFocus() != lastFocus_)
        SetFocus(lastFocus_);
      break;  // the default handling sends WM_SIZE and WM_MOVE
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_TIMER:
      if (status_.IsTick(wParam)) Timer1Timer();
      if (wParam == kCloseGraceTimer) {
        // Again every second for as long as the work goes on: a cancel that came just before
        // its statement was sent cancels nothing.
        if (core_.Operation().Scanning()) {
          if (!std::exchange(cancelLogged_, true)) core_.Log().Write("結束: 取消進行中的資料庫指令");
          core_.Operation().EndNow();
          SetTimer(Handle(), kCloseGraceTimer, kRecancelMs, nullptr);
        } else {
          KillTimer(Handle(), kCloseGraceTimer);
        }
      }
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID == kSpeedButton2) {
        status_.DrawClearAllButton(item);
        return TRUE;
      }
      if (item.CtlID == kSpeedButton5) {
        DrawFolderButton(item);
        return TRUE;
      }
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->idFrom == kPageControl1 && header->code == TCN_SELCHANGE) {
        controls_.ShowPage(static_cast<Page>(TabCtrl_GetCurSel(controls_.Get(kPageControl1))));
        status_.Settle();  // a page left: what was typed there counts from the next scan
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      return controls_.Colours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
      // Closed by staff: the next start waits for them, Running or not before, even should a
      // shutdown or a kill overtake the close. (A log-off keeps the mark: the next start runs
      // again by itself.)
      status_.Mark().Close();
      if (core_.Operation().Scanning()) {
        // Asked during the bridge's work: the scan ends after the order at hand, and the window
        // closes once the work has returned (see CloseAfterWork). A statement still running
        // after a moment's grace (held by a trigger, a lock, a network) is cancelled and rolled
        // back rather than waited for.
        if (!std::exchange(closeAfterScan_, true)) {
          core_.Log().Write("結束: 等待進行中的工作結束");
          SetTimer(Handle(), kCloseGraceTimer, kCloseGraceMs, nullptr);
        }
        core_.Operation().StopScan();
        return 0;
      }
      FormCloseQuery(true);
      CloseLog(true);
      DestroyWindow(Handle());
      return 0;
    case WM_QUERYENDSESSION:
      // Log-off or shutdown: the settings are saved as on a close, and the answer is always yes.
      FormCloseQuery(false);
      return TRUE;
    case WM_ENDSESSION:
      // The session ends once this returns, perhaps with work under way: it must not begin
      // another order that the end could cut between its file and its marking, and a statement
      // still running is cancelled and rolled back before the end comes (a few seconds at most,
      // of the time Windows gives).
      if (wParam) {
        bool ended = false;
        for (DWORD waited = 0; !ended && waited < kEndSessionWaitMs; waited += kRecancelMs / 2) {
          core_.Operation().StopForSessionEnd();
          ended = platform_.worker.WaitForWork(kRecancelMs / 2);
        }
        if (!ended) core_.Log().Write("登出: 工作未在時限內結束");
        platform_.worker.DeliverNotices();  // the last orders' log lines, before the flush
        core_.Log().Flush();
        core_.Operation().CatchUpLog();  // and the record told they are written
      }
      return 0;
    case WM_DESTROY:
      KeepConsoleAwake(false);
      status_.StopTimer();
      CloseLog(false);
      tray_.RemoveTrayIcon();
      PostQuitMessage(0);
      return 0;
  }
  return Window::HandleMessage(message, wParam, lParam);
}

void MainBag::FormCreate() {
  // Where each scan's time goes, for the benchmark: a file named in the environment.
  char stagesFile[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("KORVA_SCAN_STAGES", stagesFile, sizeof(stagesFile));
  if (length > 0 && length < sizeof(stagesFile)) core_.Operation().RecordScanStagesIn(stagesFile);

  PathParts exe = SplitPath(ExecutablePath());
  const std::string& programDir = exe.directory;
  // Known before anything can fail, so that closing after a failed start-up still saves there.
  programDir_ = programDir;
  settings_.UseFile(programDir + kSettingsFileName);
  platform_.logFolder.Use(programDir + "log", exe.fileName.substr(0, exe.fileName.rfind('.')));
  status_.LogTo(core_.Log());
  App().logEvent = [this](const std::string& text) { core_.Log().Write(text); };
  // Said once, at once, in words IT can act on: otherwise every later step fails on its own, one
  // box at a time, and the window still looks as if it could pack.
  const std::string refusal = ProgramFolderRefusal();
  if (!refusal.empty()) ShowMessageDialog(refusal);
  const bool writable = refusal.empty();
  try {
    // A family folder that cannot be made costs nothing here: the box above said why, and the
    // bridge does not start until the folder can be written.
    SelectFamily(UpperAscii(exe.fileName), programDir, family_,
                 writable ? EnsureDirectory : [](const std::string&) {});
  } catch (...) {
    ShowFamilyLabel();
    throw;
  }
  ShowFamilyLabel();

  status_.ClearWaitingList();
  firstActivation_ = false;
  lock_.PlaceAtStart();

  Settings settings = settings_.Load(family_);
  settings_.Show(settings);
  // Which build runs, and what it will do: IT reading the log after a night needs no screen.
  const Settings shown = settings_.FromWindow();
  const int linkMode = settings_.LinkModeIndex();
  core_.Log().Write(Format("程式啟動 版本 %s (%s) 程式=%s%s 機型=%s 連結=%s 機台=%s 交換資料夾=%s 設定檔=%s%s",
                           KORVA_VERSION, KORVA_BUILD, programDir.c_str(), exe.fileName.c_str(),
                           family_.label.c_str(),
                           linkMode == 0 ? "批價序號(DNO)" : linkMode == 1 ? "系統流水號(BSN)" : "未選",
                           shown.machineNumber.c_str(), shown.exportDir.value_or("").c_str(), programDir.c_str(),
                           kSettingsFileName));
  controls_.SetText(kMemo1, HelpText(controls_.Text(kEdit5)));
  linkField_ = LinkFieldFor(settings_.LinkModeIndex());
  MoveWindow(Handle(), settings.left, settings.top, settings.width, settings.height, TRUE);

  // Last, so that a record that cannot be read costs nothing else of the start-up: the bridge
  // then writes no file at all (each scan tries again, and says why) rather than files it cannot
  // account for.
  platform_.recordFile.UsePath(programDir + RecordFileName(exe.fileName));
  status_.Mark().UsePath(programDir + exe.fileName.substr(0, exe.fileName.rfind('.')) + ".running");
  // Read by the first Running scan instead, once the folder lets it be opened.
  if (!writable) return;
  OrderRecord::Recovery recovery;
  try {
    recovery = core_.Record().Recover();
  } catch (const std::exception& error) {
    // Its box names the record; what to do about it goes on its last line, as for every file.
    throw Error(std::string(error.what()) + "\r\n" + FileFaultAdvice(error.what(), true));
  }
  std::string found = Format("訂單紀錄 %s: 進行中 %lu 筆", platform_.recordFile.Name().c_str(), static_cast<unsigned long>(recovery.inFlight));
  for (const std::string& file : recovery.removed) found += " 移除未完成檔=" + file;
  core_.Log().Write(found);
  // Each in a line of its own, found by its SN as the order's other lines are.
  for (const OrderRecord::Vanished& order : recovery.vanished)
    core_.Log().Write("訂單 SN=" + order.sn + " DNO=" + OrderNumberOfExchangeFile(order.final) +
                      " 暫存檔在移入前就不見了(防毒軟體隔離、其他程式移走,或資料夾被換掉),包藥機沒有收到,"
                      "重新輸出 暫存檔=" + order.staged + " 檔案=" + order.final);
  // Orders marked just before the program ended, their lines still on the way to the log.
  core_.Operation().CatchUpLog();
}

void MainBag::ShowFamilyLabel() {
  controls_.SetText(kLabel8, family_.label);
  controls_.LayoutToClientArea();  // the label is as wide as its text
}

void MainBag::FormActivate() {
  if (firstActivation_) return;
  firstActivation_ = true;
  if (!controls_.Text(kEdit1).empty()) {
    // A bridge that resumed while the window was minimised may be at work on the connection:
    // it is set anew once that work is over.
    core_.Operation().WhenNoScan([this] { core_.UseConnection(settings_.Connection()); });
    controls_.ShowPage(Page::kStatus);
  } else {
    controls_.ShowPage(Page::kHelp);
    controls_.SetText(kLabel5, "請先設定存取KORVA參數");
  }
}

void MainBag::FormCloseQuery(bool personAsked) {
  try {
    settings_.Save();
  } catch (const std::exception& error) {
    // Closing never fails on it: a window that cannot close would also refuse the console's
    // shutdown. Said once; a log-off has nobody to answer a box, so only the log hears it then.
    const std::string text = "設定未能儲存到\r\n" + programDir_ + kSettingsFileName + "\r\n(" + error.what() +
                             ")\r\n這次更改的設定不會保留; 程式仍然結束";
    if (personAsked)
      ShowMessageDialog(text);
    else
      core_.Log().Write(text);
  }
}

void MainBag::CloseLog(bool personAsked) {
  if (logClosed_) return;
  logClosed_ = true;
  status_.StopTimer();  // no scan after the log's last line, also while the box below is open
  DailyLog& log = core_.Log();
  core_.Operation().CatchUpLog();  // the record told the last orders' lines are written
  log.Close("程式結束");
  App().logEvent = nullptr;
  // Lines lost are told once, to whoever closes the program; a log-off has nobody to tell, and
  // a program folder that takes no write was said at start, with the log in it.
  if (!personAsked || log.Unwritten() == 0 || !ProgramFolderRefusal().empty()) return;
  ShowMessageDialog(Format("日誌有 %lu 行無法寫入, 已遺失: %s\r\n(%s) 請清出此磁碟的空間, 或給使用者此資料夾的寫入權限",
                           static_cast<unsigned long>(log.Unwritten()), log.Where().c_str(), log.Why().c_str()));
}

std::string MainBag::ProgramFolderRefusal() const {
  if (programDir_.empty()) return "";  // not known: start-up failed before, and said why
  const WriteRefusal refusal = CannotWriteIn(programDir_, programDir_ + kSettingsFileName);
  if (refusal.path.empty()) return "";
  return "本程式無法寫入自己的資料夾, 所以不會啟用, 也不會處理任何訂單:\r\n" + refusal.path + "\r\n(" +
         refusal.why + ")\r\n\r\n設定檔、訂單紀錄和日誌都寫在資料夾 " + programDir_ +
         "\r\n請資訊人員讓使用者(Users)在此資料夾有「修改」權限, 或把整個程式資料夾移到使用者可以寫入的地方 "
         "(例如 C:\\KORVA, 不要放在 Program Files 之下)。";
}

void MainBag::OnCommand(int id, int code) {
  if (settings_.OnCommand(id, code) || code != BN_CLICKED) return;
  switch (id) {
    case kSpeedButton4:
      core_.Operation().WhenNoScan([this] { lock_.SpeedButton4Click(); });
      break;
    case kSpeedButton5:
      core_.Operation().WhenNoScan([this] { SpeedButton5Click(); });
      break;
    case kSpeedButton3:
      core_.Operation().StartPause();
      break;
    case kSpeedButton2:
      core_.Operation().ClearAll();
      break;
    case kSpeedButton6:
      core_.Operation().ShowControls();
      break;
  }
}

void MainBag::Timer1Timer() { core_.Operation().Tick(); }

MainBag::CloseAfterWork::~CloseAfterWork() {
  // Only the outermost event's end counts: one answered during the work returns here with the
  // work still under way.
  if (window_.closeAfterScan_ && !window_.core_.Operation().Scanning()) {
    window_.closeAfterScan_ = false;
    PostMessageA(window_.Handle(), WM_CLOSE, 0, 0);
  }
}

void MainBag::SpeedButton5Click() {
  selectDir_.selectedDir = controls_.Text(kEdit5);
  // Ended while the chooser was open ("結束" in the tray): the settings were saved by the close,
  // and the window's fields are gone, so nothing is written here.
  if (!selectDir_.ShowModal(Handle())) return;
  if (selectDir_.selectedDir != controls_.Text(kEdit5)) core_.Log().Write("輸出位置選定: " + selectDir_.selectedDir);
  controls_.SetText(kEdit5, selectDir_.selectedDir);
  status_.Settle();
  settings_.Save();  // after every opening, confirmed or not
}

void MainBag::DrawFolderButton(const DRAWITEMSTRUCT& item) const {
  const RECT face = DrawButtonFace(item);
  if (folderPicture_) folderPicture_->DrawCentred(item.hDC, face);
  DrawButtonFocus(item);
}

void MainBag::N2Click() {
  // The window's own close: the settings are saved first, also from the tray.
  SendMessageA(Handle(), WM_CLOSE, 0, 0);
}

void MainBag::ShowMainWindow() {
  // Restoring a hidden, minimised window shows it at its former place and size.
  if (!IsWindowVisible(Handle()) || IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  SetForegroundWindow(Handle());
}

void MainBag::RememberFocus() {
  HWND focus = GetFocus();
  if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
}
