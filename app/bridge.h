// The bridge's operating states and what moves between them: the start/pause button, the poll
// timer's tick, the clear-all button, and a failed scan that drops to Disconnected. Running, it
// then reconnects by itself (see Reconnection) until the database answers again and it runs
// again; Paused, it tries once to come back at once.
//
// Disconnected lists pending orders but marks none, Paused lists and marks them without files,
// Running writes the files. Once Running has been reached the timer ticks in every state, except
// after staff have stopped the reconnecting: then nothing is tried until the start button.
#pragma once

#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/background.h"
#include "app/clock.h"
#include "app/daily_log.h"
#include "app/exchange_file.h"
#include "app/file_system.h"
#include "app/machine_claims.h"
#include "app/operating_state.h"
#include "app/order_engine.h"
#include "app/reconnection.h"
#include "app/scan.h"

// What the bridge needs of the main window: the fields it reads, the texts that show the state,
// the timer and the boxes.
class BridgeView : public ScanView {
 public:
  virtual std::string FamilyCode() const = 0;
  virtual std::string LinkField() const = 0;
  virtual std::string MachineNumber() const = 0;
  virtual std::string ExportDir() const = 0;
  virtual std::string ServerName() const = 0;

  // Why the bridge cannot start on this console now (its own folder cannot be written, say), in
  // words that say what to do; "" when it can.
  virtual std::string StartRefusal() = 0;
  // Connect and save as the start button runs it. False when it did not connect: it has told
  // the user why (or opened the settings for a first installation), and `why` says it for the log.
  virtual bool ConnectForStart(std::string& why) = 0;
  // A plain modal message; window events, timer ticks included, go on while it is open.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual bool ErrorBoxOpen() const = 0;
  // A box that needs no answer, about `topic` (one of the k...Topic below), plain or with the
  // error box's stop icon: modal as ShowMessage, and closed by CloseNotices once what it says is
  // over, so that a box left open overnight never says what is no longer true.
  virtual void ShowNotice(const std::string& topic, const std::string& text, bool error) = 0;
  // The open boxes about `topic` close as if answered; `why` goes to the log.
  virtual void CloseNotices(const std::string& topic, const std::string& why) = 0;
  // Whether the bridge is to be Running across the program's end: set when it runs, cleared when
  // staff pause it or stop its reconnecting, kept through a power cut, a kill or a log-off (the
  // window clears it when staff close the program).
  virtual void RememberRunning(bool running) = 0;

  virtual void SetStatusCaption(const std::string& text) = 0;
  virtual void SetStartButtonCaption(const std::string& text) = 0;
  // The tray menu's status item: the last Paused or Running caption ("狀態: 未啟用" before).
  virtual void SetTrayStatusCaption(const std::string& text) = 0;
  virtual void SetNoteVisible(bool visible) = 0;
  virtual void SetLowerPanelVisible(bool visible) = 0;

  // Running: the console must not sleep while orders are to be packed. Otherwise its power plan
  // decides.
  virtual void KeepAwake(bool awake) = 0;

  // Starting a running timer changes nothing; starting a stopped one counts a full interval.
  virtual void StartTimer() = 0;
  // The stopped timer's next tick after `ms` instead (the tick stops it, and starts it as usual).
  virtual void StartTimerSoon(int ms) = 0;
  virtual void StopTimer() = 0;
};

inline constexpr int kPollIntervalMs = 5000;
inline constexpr const char* kTrayStatusAtStart = "狀態: 未啟用";
// The waiting list's line, followed by the other program's path, while another running copy
// serves this machine or this export folder.
inline constexpr const char* kServedElsewhereLine = "已由另一個程式服務: ";
// Each caption that stands in for a state's own begins with the state's word ("執行" Running,
// "斷線" Disconnected), so that staff see which state the button would leave and never press
// 停滯 to "start" a bridge that says what it is waiting for. The caption's box is about 300
// pixels wide at the window's own size, in its large font: about ten characters.
//
// The status caption while the bridge reconnects by itself, followed by the time of the next try
// ("重連於" is "reconnect at").
inline constexpr const char* kReconnectingCaption = "執行 重連於";
// The status caption, instead of Running, while another running copy serves this machine or
// export folder, and while no exchange file can be written (the export folder or the record
// refuses it): the window must never read Running while nothing reaches the machine.
inline constexpr const char* kServedElsewhereCaption = "執行 另一程式服務中";
inline constexpr const char* kNoFilesCaption = "執行 無法輸出檔案";
// The status caption, instead of Running, once the header query has waited on another program's
// lock at every tick for kTableLockedTellMs: nothing is packed while it lasts.
inline constexpr const char* kTableLockedCaption = "執行 資料表被鎖定";
inline constexpr std::int64_t kTableLockedTellMs = 3 * 60 * 1000;
// The status caption once the server has refused the login: nothing is tried until the start
// button, and the box below says why and what to do.
inline constexpr const char* kLoginRefusedCaption = "斷線 帳號密碼被拒";
inline constexpr const char* kLoginRefusedBoxText =
    "KORVA資料庫拒絕了本程式登入的帳號或密碼, 所以停止自動重新連線 (一再嘗試可能讓這個帳號被鎖住, "
    "各台電腦都無法連線)。\r\n請IT確認帳號、密碼及密碼是否過期, 在設定頁改好後按「測試連線+儲存」, "
    "再按「啟用」。\r\n原因: ";
// What the boxes that close themselves are about.
inline constexpr const char* kOutageTopic = "outage";
inline constexpr const char* kFilesTopic = "files";
inline constexpr const char* kTableLockedTopic = "locked";
inline constexpr const char* kExportFolderTopic = "folder";
// The status caption while a start waits for its export folder (a share not yet connected).
inline constexpr const char* kFolderWaitCaption = "執行 等待輸出位置";
// The status caption while a start with nobody there makes its first connect.
inline constexpr const char* kResumingCaption = "自動恢復執行中";
// The one box of an outage, followed by why the last try failed. It needs no answer.
inline constexpr const char* kOutageBoxText =
    "與KORVA資料庫的連線中斷。本程式會自己重新連線 (先每5秒一次, 之後漸漸拉長到每60秒一次), "
    "連上後自動繼續執行, 不必按任何按鈕; 按「停滯」則停止重新連線。\r\n原因: ";

// What staff or IT can do about a file or folder that could not be written, in a short line: told
// by what the write failed with (the platform's words for its error code) and whether the folder
// is there at all.
std::string FileFaultAdvice(const std::string& error, bool folderExists);

// The box of a scan that ended at a file or folder it could not write (the order's exchange file,
// the record of orders in flight): what failed, naming the file or folder and the order, and a
// short last line of what staff or IT can do about it. `error` is what the write failed with.
// `order` is the order the scan ended at, if it had begun one; `record` says the record failed,
// not the exchange file; `folderExists` whether the export folder is there.
std::string FileFaultBox(const std::string& error, const OrderOutcome* order, const std::string& exportDir,
                         bool record, bool folderExists);

// Whatever the scan tells the window it also tells the log, and the bridge keeps the order a
// scan ended at, for the box that names it.
//
// The bridge's decisions are made on the window's thread; what may wait on the database or the
// disk (a scan, a reconnecting try, a clear-all's statements, whether the export folder is there)
// is run through `background`, whose notices (what a scan tells the window and the log) come back
// to the window's thread.
class Bridge : private ScanView {
 public:
  Bridge(OrderEngine& engine, ExchangeFileSink& files, const Clock& clock, const FileSystem& fileSystem,
         BridgeView& view, OrderRecord& record, MachineClaims& claims, DailyLog& log, Background& background)
      : background_(background),
        engine_(engine),
        fileSystem_(fileSystem),
        view_(view),
        claims_(claims),
        log_(log),
        record_(record),
        clock_(clock),
        scanner_(engine, files, clock, *this, record) {}

  OperatingState State() const { return state_; }
  // While Running was lost with the connection and the bridge is trying to come back by itself.
  bool Reconnecting() const { return reconnection_.Active(); }

  // The start/pause button; also a failed scan's way back while Paused. `cause` is what the log
  // says did it. Pressed while the bridge reconnects by itself, it stops that: Disconnected, no
  // more tries, the timer stopped, until it is pressed again.
  void StartPause(const std::string& cause = "啟用/停滯按鈕");
  void Tick();          // the poll timer
  // The program was started after it ended while Running (a power cut, a kill, a reboot, a
  // log-off): Running again by itself, as once reconnected after an outage, with no box for a
  // connect that fails (it is tried again as after an outage); an export folder not there yet is
  // looked for at every tick, its box closing itself once the folder is there.
  void Resume();
  void ClearAll();      // the clear-all button
  void ShowControls();  // "改變狀態": the lower panel again

  // The window answers between the orders of a scan, so a person's actions may come while one
  // is under way. A tick then has nothing to do (the scan is the tick's work). Whatever changes
  // the state, the connection or the settings, or opens a window (the buttons above included) is
  // done now when no scan is under way; otherwise the scan ends after the order at hand and the
  // action is done once it has ended, so no modal loop and no change of what a scan works with
  // ever runs inside one, and no order a clear-all clears is written after it. Asked during a
  // scan that fails, it is dropped: the box says something went wrong, and the button is there
  // to press again. The next tick takes up the orders left.
  //
  // "Under way" is any work of the bridge's that the window answers during: a scan, a connect, a
  // reconnecting try, a clear-all.
  void WhenNoScan(std::function<void()> action);
  bool Scanning() const { return background_.Busy(); }
  // What was asked for during work now over, in the order asked, for as long as no work is under
  // way again; a tick and a clear-all run it themselves, the window after any other event.
  void RunWaitingActions();
  // A close or a log-off: the scan under way ends after the order at hand, and none begins
  // before the next tick.
  void StopScan() {
    stopAsked_ = true;
    if (Scanning()) holdScans_ = true;
    scanner_.StopAfterThisOrder();
  }
  // The program ends now: the scan under way stops, the statement it waits on is cancelled and
  // its transaction rolled back (the order at hand is taken up again by the next start, as after
  // a kill), and no statement runs after it.
  void EndNow() {
    StopScan();
    cancelled_ = true;
    engine_.EndStatements();
  }
  // The session ends (a log-off, a shutdown): as EndNow, but a later tick may still run, should
  // the program outlive the session's end.
  void StopForSessionEnd() {
    StopScan();
    cancelled_ = true;
    engine_.CancelStatement();
  }
  // The log catches up with the record: each marking whose line an earlier run never wrote gets
  // it now, and the record is told how far the log has got. Only while no work is under way.
  void CatchUpLog();
  void RecordScanStagesIn(const std::string& path) { scanner_.RecordStagesIn(path); }
  void SetDetailSettling(const DetailSettling& settling) { scanner_.SetDetailSettling(settling); }

 private:
  // The scan's box, to be shown once the scan and what waited for it are done: the first refused
  // order's error, or the file or record it could not write (then refusalTopic_ says so, and the
  // box closes itself once files go out again); empty when there is none.
  // `look`: only the second look at the orders the last scan saw for the first time.
  std::string ScanFamily(bool look = false);
  // False, with the waiting list and (once per other copy) a box saying which, when another
  // running copy serves this machine or export folder: then nothing is scanned or marked here.
  // Throws, with the waiting list saying why, when the claim can be neither made nor found held.
  bool ClaimMachine();
  // The waiting list holds `line` alone, and nothing can be cleared.
  void ShowOnlyLine(const std::string& line);
  // The pending orders the clear-all statement is about to mark without a file, each told as
  // cleared. Orders in flight are left out: the machine may have their files, and the scan after
  // the statement tells what became of each.
  std::vector<OrderOutcome> OrdersToClear(const std::string& family, const std::string& machine);
  void EnterPaused(const std::string& cause);
  // The export folder is not there: looked for again at every tick, with one box while it is
  // missing and the caption saying why nothing runs; once it is there, the start goes on
  // (`resume`: as Resume does, otherwise as the start button does).
  void WaitForFolder(const std::string& folder, const std::string& cause, bool resume);
  // A tick while waiting for the export folder: the start goes on once it is there.
  void LookForFolder();
  // Staff pressed the button while the bridge waited for its export folder: it waits no more.
  void StopWaitingForFolder(const std::string& cause);
  // The wait over: the captions, the button and the timer of the state it was left in
  // (Disconnected with no tick, or Paused), the console free to sleep.
  void EndFolderWait();
  // The first connect of Resume, and of a start waiting for its folder that Resume began.
  void BeginResuming();
  // Whether the last Running scan could write files; the box that said it could not closes once
  // it can.
  void SetFilesBlocked(bool blocked);
  void EnterRunning(const std::string& cause);
  // A scan's header query failed, not for a lock: the connection is given up, and the bridge
  // reconnects by itself (Running), counts a failed try (reconnecting already), or tries once
  // through the start action (Paused, Disconnected).
  void ConnectionLost(const std::string& reason);
  // One try of the reconnecting: the connection made afresh and the header query asked. True,
  // and Running again, when the database answered (a table busy with a lock answers too).
  bool TryReconnect(const std::string& cause = "自動重新連線");
  // A tick while reconnecting: a try when one is due, and the scan at once when it worked.
  std::string Reconnect();
  void ReconnectFailed(const std::string& reason);
  // What the connect found worth saying, for its log line: "" or a blank and the note.
  std::string ConnectionNote() const;
  // Disconnected, nothing tried until the start button: the timer stopped, the console free to
  // sleep, `caption` shown; `cause` for the log.
  void StopTrying(const std::string& cause, const std::string& caption);
  // The server refused the login: the tries stop, and one box says so.
  void LoginRefused(const std::string& reason);
  void StopReconnecting(const std::string& cause);
  // The status caption and the tray's item while Running, as they now stand: the machine
  // number the scans use, unless another copy serves the machine or no file can be written.
  void ShowRunning();
  // The window's status caption, and the tray's item with it (`tray` when it says more).
  void SetCaption(const std::string& caption, const std::string& tray = "");

  // Whether the export folder is there, asked where a share that does not answer cannot hold
  // the window.
  bool ExportFolderExists(const std::string& folder);

  // What the scan tells the window, passed on to the window's thread; each order's outcome also
  // to the log.
  void ClearWaitingList() override {
    background_.Tell([this] { view_.ClearWaitingList(); });
  }
  void AddWaitingLine(const std::string& line) override {
    background_.Tell([this, line] { view_.AddWaitingLine(line); });
  }
  void EndWaitingList() override {
    background_.Tell([this] { view_.EndWaitingList(); });
  }
  void BetweenOrders() override {
    background_.Tell([this] { view_.BetweenOrders(); });
  }
  void OrderDone(const OrderOutcome& outcome) override {
    background_.Tell([this, outcome] { TellOrderDone(outcome); });
  }
  void OrderSeen(const OrderOutcome& outcome) override {
    background_.Tell([this, outcome] { log_.OrderSeen(outcome); });
  }
  void Note(const std::string& text) override {
    background_.Tell([this, text] { log_.Write(text); });
  }
  void SetLastCheck(const std::string& text) override {
    background_.Tell([this, text] { view_.SetLastCheck(text); });
  }
  void SetClearAllEnabled(bool enabled) override {
    background_.Tell([this, enabled] { view_.SetClearAllEnabled(enabled); });
  }
  void TellOrderDone(const OrderOutcome& outcome);
  // The log on disk, and the record told so.
  void FlushLog();
  // The last scan's warnings that are told once (orders held under a shared order number, drugs
  // left behind, ...), kept until a box can show them: one left open overnight must not swallow
  // them. Each is logged when it has to wait.
  void KeepNotices();
  void LogWaitingNotices();
  // `refusal` and the warnings kept, in one box's text; the warnings are then shown.
  std::string WithNotices(const std::string& refusal);

  Background& background_;
  OrderEngine& engine_;
  const FileSystem& fileSystem_;
  BridgeView& view_;
  MachineClaims& claims_;
  DailyLog& log_;
  OrderRecord& record_;
  const Clock& clock_;
  std::string holderShown_;  // the other copy the last box named
  Scanner scanner_;
  OperatingState state_ = OperatingState::kDisconnected;
  Reconnection reconnection_;
  bool outageBoxDue_ = false;  // the outage's one box, shown by the first tick with no box open
  bool resuming_ = false;      // the reconnecting is a start with nobody there, not an outage
  // While a start waits for its export folder: what started it, and whether it is a resume.
  std::optional<std::string> folderWait_;
  bool folderWaitResumes_ = false;
  bool holdScans_ = false;     // a stop was asked during work: no scan until the next tick
  bool cancelled_ = false;     // this program cancelled a statement: what failed says nothing
  std::string refusalTopic_;   // what the scan's box is about, when it closes itself
  // Since when every scan's header query has waited too long on a lock; its box shown once a
  // run (a table locked for minutes again and again is said once, then in the log).
  std::optional<std::int64_t> tableLockedSince_;
  bool tableLockedTold_ = false;
  std::string loginBox_;       // the refused login's box, to be shown by the tick that found it
  bool loginRefused_ = false;  // no tick tries anything until the start button
  bool stopAsked_ = false;     // the scan under way was asked to end early: it did not see every order
  std::optional<OrderOutcome> failedOrder_;  // the order the last scan ended at
  unsigned long lastMarkingTold_ = 0;  // the record's place of the last marking told to the log
  size_t lostSeen_ = 0;                // the log's lines lost to its memory limit, as last looked at
  bool lookNext_ = false;              // the next tick is the second look, not a scan
  bool servedElsewhere_ = false;  // the last claim found another copy serving the machine
  bool filesBlocked_ = false;     // the last Running scan could not write a file
  std::string captionShown_;      // the status caption as the bridge last set it
  std::string runningMachine_;    // the machine number the Running caption last showed
  std::vector<std::function<void()>> deferred_;  // asked for during the scan under way
  struct Notice {
    std::string text;
    bool logged;  // in the log already, as waiting behind another box
  };
  std::vector<Notice> notices_;  // warnings kept for a box (see KeepNotices)
  size_t noticesDropped_ = 0;         // beyond the most kept: in the log only
  static constexpr size_t kMostNoticesKept = 20;
};
