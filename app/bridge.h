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
#include <string>
#include <vector>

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
  // the user why (or opened the settings for a first installation).
  virtual bool ConnectForStart() = 0;
  // A plain modal message; window events, timer ticks included, go on while it is open.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual bool ErrorBoxOpen() const = 0;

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
  virtual void StopTimer() = 0;
};

inline constexpr int kPollIntervalMs = 5000;
inline constexpr const char* kTrayStatusAtStart = "狀態: 未啟用";
// The waiting list's line, followed by the other program's path, while another running copy
// serves this machine or this export folder.
inline constexpr const char* kServedElsewhereLine = "已由另一個程式服務: ";
// The status caption while the bridge reconnects by itself, followed by the time of the next try
// ("下次" is "next"). Short: the caption's box is about 300 pixels wide at the window's own size,
// in its large font.
inline constexpr const char* kReconnectingCaption = "重連中 下次";
// The one box of an outage, followed by why the last try failed. It needs no answer.
inline constexpr const char* kOutageBoxText =
    "與KORVA資料庫的連線中斷。本程式會自己重新連線 (先每5秒一次, 之後漸漸拉長到每60秒一次), "
    "連上後自動繼續執行, 不必按任何按鈕; 按「停滯」則停止重新連線。\r\n原因: ";

class Bridge {
 public:
  Bridge(OrderEngine& engine, ExchangeFileSink& files, const Clock& clock, const FileSystem& fileSystem,
         BridgeView& view, OrderRecord& record, MachineClaims& claims, DailyLog& log)
      : engine_(engine),
        fileSystem_(fileSystem),
        view_(view),
        claims_(claims),
        log_(log),
        record_(record),
        clock_(clock),
        scanner_(engine, files, clock, view, record) {}

  OperatingState State() const { return state_; }
  // While Running was lost with the connection and the bridge is trying to come back by itself.
  bool Reconnecting() const { return reconnection_.Active(); }

  // The start/pause button; also a failed scan's way back while Paused. `cause` is what the log
  // says did it. Pressed while the bridge reconnects by itself, it stops that: Disconnected, no
  // more tries, the timer stopped, until it is pressed again.
  void StartPause(const std::string& cause = "啟用/停滯按鈕");
  void Tick();          // the poll timer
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
  void WhenNoScan(std::function<void()> action);
  bool Scanning() const { return scanner_.Scanning(); }
  // A close or a log-off: the scan under way ends after the order at hand.
  void StopScan() { scanner_.StopAfterThisOrder(); }
  void RecordScanStagesIn(const std::string& path) { scanner_.RecordStagesIn(path); }
  void SetDetailSettling(const DetailSettling& settling) { scanner_.SetDetailSettling(settling); }

 private:
  // The first refused order's error of the scan, to be shown once the scan and what waited for
  // it are done; empty when none was refused.
  std::string ScanFamily();
  void RunDeferred();
  // False, with the waiting list and (once per other copy) a box saying which, when another
  // running copy serves this machine or export folder: then nothing is scanned or marked here.
  // Throws, with the waiting list saying why, when the claim can be neither made nor found held.
  bool ClaimMachine();
  // The waiting list holds `line` alone, and nothing can be cleared.
  void ShowOnlyLine(const std::string& line);
  // The pending orders the clear-all statement is about to mark without a file, each told as
  // cleared. Orders in flight are left out: the machine may have their files, and the scan after
  // the statement tells what became of each.
  std::vector<OrderOutcome> OrdersToClear();
  void EnterPaused(const std::string& cause);
  void EnterRunning(const std::string& cause);
  // A scan's header query failed, not for a lock: the connection is given up, and the bridge
  // reconnects by itself (Running), counts a failed try (reconnecting already), or tries once
  // through the start action (Paused, Disconnected).
  void ConnectionLost(const std::string& reason);
  // One try of the reconnecting: the connection made afresh and the header query asked. True,
  // and Running again, when the database answered (a table busy with a lock answers too).
  bool TryReconnect();
  // A tick while reconnecting: a try when one is due, and the scan at once when it worked.
  std::string Reconnect();
  void ReconnectFailed(const std::string& reason);
  void StopReconnecting(const std::string& cause);

  OrderEngine& engine_;
  const FileSystem& fileSystem_;
  BridgeView& view_;
  MachineClaims& claims_;
  DailyLog& log_;
  const OrderRecord& record_;
  const Clock& clock_;
  std::string holderShown_;  // the other copy the last box named
  Scanner scanner_;
  OperatingState state_ = OperatingState::kDisconnected;
  Reconnection reconnection_;
  bool outageBoxDue_ = false;  // the outage's one box, shown by the first tick with no box open
  std::vector<std::function<void()>> deferred_;  // asked for during the scan under way
};
