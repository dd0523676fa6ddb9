// The status page as the bridge sees it: the fields it reads, the captions and panels that show
// the state, the waiting list and the last check, the poll timer Timer1, and the boxes.
#pragma once

#include <functional>
#include <string>

#include "app/bridge.h"
#include "app/family.h"
#include "ui/main_bag_controls.h"
#include "ui/window.h"
#include "win32/console_win32.h"
#include "win32/running_mark_win32.h"

// Before the last check, in red, while the daily log cannot be written.
inline const std::string kLogFailingNote = "日誌無法寫入!  ";

class StatusView : public BridgeView {
 public:
  // `connectForStart` is connect and save as the start button runs it.
  StatusView(const Window& window, MainBagControls& controls, const Family& family, const std::string& linkField,
             std::function<bool(std::string&)> connectForStart)
      : window_(window),
        controls_(controls),
        family_(family),
        linkField_(linkField),
        connectForStart_(std::move(connectForStart)) {}

  // A WM_TIMER of Timer1 that counts: one already queued when the timer stopped does not.
  bool IsTick(WPARAM timerId) const { return timerId == kTimer1Id && timerRunning_; }
  // The tray menu's status item, kept until the tray icon shows it.
  const std::string& TrayStatusCaption() const { return trayStatusCaption_; }
  // "清空以上全部清單" in red, greyed as the system greys a caption when disabled.
  void DrawClearAllButton(const DRAWITEMSTRUCT& item) const;

  std::string FamilyCode() const override { return family_.code; }
  std::string LinkField() const override { return linkField_; }
  // The machine number and export folder the bridge works with are the ones settled last, never
  // what a box holds while someone types in it: taken over when start-up has shown the settings,
  // when the settings page is left and when the chooser has confirmed a folder.
  void Settle() {
    machineNumber_ = controls_.Text(kComboBox1);
    exportDir_ = controls_.Text(kEdit5);
  }
  std::string MachineNumber() const override { return machineNumber_; }
  std::string ExportDir() const override { return exportDir_; }
  std::string ServerName() const override { return controls_.Text(kEdit1); }
  std::string StartRefusal() override { return startRefusal_ ? startRefusal_() : ""; }
  // Asked before every start from Disconnected.
  void RefuseStartWhen(std::function<std::string()> refusal) { startRefusal_ = std::move(refusal); }
  bool ConnectForStart(std::string& why) override { return connectForStart_(why); }
  void ShowMessage(const std::string& text) override;
  bool ErrorBoxOpen() const override;
  void ShowNotice(const std::string& topic, const std::string& text, bool error) override;
  void CloseNotices(const std::string& topic, const std::string& why) override;
  void RememberRunning(bool running) override { runningMark_.Set(running); }
  // Where the mark of a bridge left Running is kept (see RunningMark).
  RunningMark& Mark() { return runningMark_; }
  void SetStatusCaption(const std::string& text) override { controls_.SetText(kLabel5, text); }
  void SetStartButtonCaption(const std::string& text) override { controls_.SetText(kSpeedButton3, text); }
  void SetTrayStatusCaption(const std::string& text) override { trayStatusCaption_ = text; }
  void SetNoteVisible(bool visible) override { controls_.Show(kLabel4, visible); }
  void SetLowerPanelVisible(bool visible) override { controls_.Show(kPanel4, visible); }
  void KeepAwake(bool awake) override { KeepConsoleAwake(awake); }
  void StartTimer() override;
  void StartTimerSoon(int ms) override;
  void StopTimer() override;
  void ClearWaitingList() override;
  void AddWaitingLine(const std::string& line) override;
  void EndWaitingList() override;
  void BetweenOrders() override;
  void SetLastCheck(const std::string& text) override;
  // Whose failure the last-check line shows in red.
  void LogTo(DailyLog& log) { log_ = &log; }
  void SetClearAllEnabled(bool enabled) override { controls_.Enable(kSpeedButton2, enabled); }

 private:
  // The last-check line, red with a note before it while the log cannot be written.
  void ShowLastCheck();
  // Empties the list for the scan under way, once it has something to show.
  void ClearNow();

  static constexpr UINT_PTR kTimer1Id = 1;
  // How often a scan lets the window answer, and how often it draws the list so far (a few
  // milliseconds under Wine): often enough to feel immediate, seldom enough to cost little next
  // to the orders' own work.
  static constexpr DWORD kAnswerEveryMs = 100;
  static constexpr DWORD kDrawListEveryMs = 500;

  const Window& window_;
  MainBagControls& controls_;
  const Family& family_;
  const std::string& linkField_;
  std::function<bool(std::string&)> connectForStart_;
  std::function<std::string()> startRefusal_;
  DailyLog* log_ = nullptr;
  std::string lastCheck_;
  bool logFailingShown_ = false;
  std::string machineNumber_;
  std::string exportDir_;
  bool timerRunning_ = false;
  DWORD lastAnswer_ = 0;
  DWORD listDrawn_ = 0;
  bool listHadLines_ = false;
  bool clearDue_ = false;
  std::string trayStatusCaption_ = kTrayStatusAtStart;
  RunningMark runningMark_;
};
