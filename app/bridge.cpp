// Operating states, the poll timer's tick and the clear-all action.
#include "app/bridge.h"

#include "app/statements.h"

void Bridge::StartPause() {
  const std::string folder = window_.ExportDir();
  if (!window_.DirectoryExists(folder)) {
    window_.ShowMessage("指定輸出位置(交換資料檔案夾)不存在!!!!\r\n" + folder);
    return;
  }
  if (state_ == OperatingState::kDisconnected && window_.ConnectForStart()) {
    state_ = OperatingState::kPaused;
    window_.SetStatusCaption("停滯狀態");
  }
  switch (state_) {
    case OperatingState::kDisconnected:
      window_.SetStatusCaption(window_.ServerName().empty() ? "請先設定存取KORVA參數" : "斷線狀態");
      break;
    case OperatingState::kRunning:
      EnterPaused();
      break;
    case OperatingState::kPaused:
      EnterRunning();
      break;
  }
}

void Bridge::EnterPaused() {
  state_ = OperatingState::kPaused;
  window_.SetStatusCaption("停滯狀態");
  window_.SetStartButtonCaption("啟用");
  window_.SetTrayStatusCaption("停滯狀態");
  window_.SetNoteVisible(true);
  // The timer goes on: a paused bridge still lists and marks the orders.
}

void Bridge::EnterRunning() {
  state_ = OperatingState::kRunning;
  const std::string caption = "執行狀態 機台:" + window_.MachineNumber();
  window_.SetStatusCaption(caption);
  window_.SetStartButtonCaption("停滯");
  window_.SetTrayStatusCaption(caption);
  window_.SetNoteVisible(false);
  window_.StartTimer();
  window_.SetLowerPanelVisible(false);
}

void Bridge::ShowControls() { window_.SetLowerPanelVisible(true); }

void Bridge::Tick() {
  window_.StopTimer();
  try {
    ScanFamily();
  } catch (...) {
    // The timer runs again before the error is shown, so the bridge goes on while the box is
    // open. One box is enough to tell whoever comes to the console: while one is open, a
    // fault that repeats is not piled up in a new box every tick.
    window_.StartTimer();
    if (window_.ErrorBoxOpen()) return;
    throw;
  }
  window_.StartTimer();
}

void Bridge::ClearAll() {
  engine_.Run(ClearAllPending(window_.FamilyCode(), window_.MachineNumber()));
  ScanFamily();
}

void Bridge::ScanFamily() {
  ScanSettings settings;
  settings.family = window_.FamilyCode();
  if (settings.family.empty()) return;  // a copy with no family has nothing to scan
  settings.linkField = window_.LinkField();
  settings.machineNumber = [this] { return window_.MachineNumber(); };
  settings.exportDir = [this] { return window_.ExportDir(); };
  settings.state = [this] { return state_; };
  settings.now = [this] { return window_.Now(); };
  settings.timeSeparator = window_.TimeSeparator();
  if (scanner_.Scan(settings) == Scanner::Outcome::kDone) return;

  dropConnection_();
  state_ = OperatingState::kDisconnected;
  // Said at once, so the window never reads Running while nothing is written, even when the
  // start action below cannot try to reconnect.
  window_.SetStatusCaption("斷線狀態");
  StartPause();
}
