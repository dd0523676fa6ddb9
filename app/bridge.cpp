// Operating states, the poll timer's tick and the clear-all action.
#include "app/bridge.h"

#include <utility>

#include "app/statements.h"

void Bridge::StartPause() {
  if (Scanning()) {
    WhenNoScan([this] { StartPause(); });
    return;
  }
  const std::string folder = view_.ExportDir();
  if (!fileSystem_.DirectoryExists(folder)) {
    view_.ShowMessage("指定輸出位置(交換資料檔案夾)不存在!!!!\r\n" + folder);
    return;
  }
  switch (state_) {
    case OperatingState::kDisconnected:
      // Ticks go on while a box of the connect is open, and one of them may reconnect: what
      // is done afterwards is decided by the state then, never by the state before the box.
      if (!view_.ConnectForStart()) {
        if (state_ == OperatingState::kDisconnected)
          view_.SetStatusCaption(view_.ServerName().empty() ? "請先設定存取KORVA參數" : "斷線狀態");
        return;
      }
      if (state_ != OperatingState::kDisconnected) return;
      state_ = OperatingState::kPaused;
      view_.SetStatusCaption("停滯狀態");
      EnterRunning();
      break;
    case OperatingState::kRunning:
      EnterPaused();
      break;
    case OperatingState::kPaused:
      EnterRunning();
      break;
  }
}

void Bridge::WhenNoScan(std::function<void()> action) {
  if (!Scanning()) {
    action();
    return;
  }
  deferred_.push_back(std::move(action));
  StopScan();
}

void Bridge::RunDeferred() {
  while (!deferred_.empty() && !Scanning()) {
    std::function<void()> action = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    action();
  }
}

void Bridge::EnterPaused() {
  state_ = OperatingState::kPaused;
  view_.SetStatusCaption("停滯狀態");
  view_.SetStartButtonCaption("啟用");
  view_.SetTrayStatusCaption("停滯狀態");
  view_.SetNoteVisible(true);
  // The timer goes on: a paused bridge still lists and marks the orders.
}

void Bridge::EnterRunning() {
  state_ = OperatingState::kRunning;
  const std::string caption = "執行狀態 機台:" + view_.MachineNumber();
  view_.SetStatusCaption(caption);
  view_.SetStartButtonCaption("停滯");
  view_.SetTrayStatusCaption(caption);
  view_.SetNoteVisible(false);
  view_.StartTimer();
  view_.SetLowerPanelVisible(false);
}

void Bridge::ShowControls() {
  view_.SetLowerPanelVisible(true);  // only shows the buttons: nothing for a scan to wait for
}

void Bridge::Tick() {
  if (Scanning()) return;
  view_.StopTimer();
  try {
    ScanFamily();
  } catch (...) {
    // The timer runs again before the error is shown, so the bridge goes on while the box is
    // open. One box is enough to tell whoever comes to the console: while one is open, a
    // fault that repeats is not piled up in a new box every tick.
    view_.StartTimer();
    if (view_.ErrorBoxOpen()) return;
    throw;
  }
  view_.StartTimer();
}

void Bridge::ClearAll() {
  if (Scanning()) {
    WhenNoScan([this] { ClearAll(); });
    return;
  }
  if (!ClaimMachine()) return;
  engine_.Run(ClearAllPending(view_.FamilyCode(), view_.MachineNumber()));
  ScanFamily();
}

bool Bridge::ClaimMachine() {
  const std::string holder = claims_.Claim(view_.FamilyCode(), view_.MachineNumber(), view_.ExportDir());
  if (holder.empty()) {
    holderShown_.clear();
    return true;
  }
  view_.ClearWaitingList();
  view_.AddWaitingLine(kServedElsewhereLine + holder);
  view_.EndWaitingList();
  view_.SetClearAllEnabled(false);
  // Said once: ticks go on while the box is open and find the same copy.
  if (holder != std::exchange(holderShown_, holder))
    view_.ShowMessage("此包藥機(機台:" + view_.MachineNumber() + ")或輸出位置已由另一個程式服務:\r\n" + holder +
                      "\r\n它結束前本程式不處理任何訂單");
  return false;
}

void Bridge::ScanFamily() {
  ScanSettings settings;
  settings.family = view_.FamilyCode();
  if (settings.family.empty()) return;  // a copy with no family has nothing to scan
  if (!ClaimMachine()) return;
  settings.linkField = view_.LinkField();
  settings.machineNumber = view_.MachineNumber();
  settings.exportDir = fileSystem_.Absolute(view_.ExportDir());
  settings.state = state_;
  Scanner::Outcome outcome;
  try {
    outcome = scanner_.Scan(settings);
  } catch (...) {
    deferred_.clear();
    throw;
  }
  if (outcome == Scanner::Outcome::kDone) {
    RunDeferred();
    return;
  }
  deferred_.clear();

  // A connection the server has closed is not reused: the next query connects afresh.
  engine_.DropConnection();
  state_ = OperatingState::kDisconnected;
  // Said at once, so the window never reads Running while nothing is written, even when the
  // start action below cannot try to reconnect.
  view_.SetStatusCaption("斷線狀態");
  StartPause();
}
