// Operating states, the poll timer's tick and the clear-all action.
#include "app/bridge.h"

#include <algorithm>
#include <utility>

#include "app/statements.h"
#include "base/error.h"
#include "base/text.h"

void Bridge::StartPause(const std::string& cause) {
  if (Scanning()) {
    WhenNoScan([this, cause] { StartPause(cause); });
    return;
  }
  if (folderWait_) {
    StopWaitingForFolder(cause);
    return;
  }
  if (reconnection_.Active()) {
    StopReconnecting(cause);
    return;
  }
  loginRefused_ = false;  // staff mended the account, or want to see for themselves
  // Pausing needs no folder; starting waits for it, looking again at every tick.
  const std::string folder = view_.ExportDir();
  if (state_ != OperatingState::kRunning && !ExportFolderExists(folder)) {
    WaitForFolder(folder, cause, false);
    return;
  }
  switch (state_) {
    case OperatingState::kDisconnected:
      if (const std::string refusal = view_.StartRefusal(); !refusal.empty()) {
        log_.Write("不啟用: " + refusal);
        view_.ShowMessage(refusal);
        return;
      }
      // Ticks go on while a box of the connect is open, and one of them may reconnect: what
      // is done afterwards is decided by the state then, never by the state before the box.
      if (std::string why; !view_.ConnectForStart(why)) {
        log_.Write("連線失敗 (" + cause + "): " + why);
        if (state_ == OperatingState::kDisconnected)
          SetCaption(view_.ServerName().empty() ? "請先設定存取KORVA參數"
                     : engine_.LoginRefused()  ? kLoginRefusedCaption
                                               : "斷線狀態");
        return;
      }
      log_.Write("已連線 (" + cause + ")" + ConnectionNote());
      if (state_ != OperatingState::kDisconnected) return;
      state_ = OperatingState::kPaused;
      SetCaption("停滯狀態");
      EnterRunning(cause);
      break;
    case OperatingState::kRunning:
      EnterPaused(cause);
      break;
    case OperatingState::kPaused:
      EnterRunning(cause);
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

void Bridge::RunWaitingActions() {
  while (!deferred_.empty() && !Scanning()) {
    std::function<void()> action = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    action();
  }
}

void Bridge::WaitForFolder(const std::string& folder, const std::string& cause, bool resume) {
  folderWait_ = cause;
  folderWaitResumes_ = resume;
  log_.Write("輸出位置不存在, 找到後才啟用 (每5秒找一次): " + folder + " (" + cause + ")");
  log_.Flush();
  SetCaption(kFolderWaitCaption);
  view_.SetStartButtonCaption("停滯");
  view_.StartTimer();
  if (!resume) view_.KeepAwake(true);
  // Ticks go on under the box, and the one that finds the folder closes it.
  view_.ShowNotice(kExportFolderTopic,
                   "指定輸出位置(交換資料檔案夾)不存在!!!!\r\n" + folder +
                       "\r\n\r\n本程式每5秒找一次, 資料夾出現(例如網路磁碟連上)後自動啟用; 按「停滯」則不再等待",
                   false);
}

void Bridge::LookForFolder() {
  const std::string folder = view_.ExportDir();
  if (!ExportFolderExists(folder)) return;
  const std::string cause = *folderWait_;
  folderWait_.reset();
  log_.Write("輸出位置已出現: " + folder);
  view_.CloseNotices(kExportFolderTopic, "輸出位置已出現");
  if (folderWaitResumes_) {
    BeginResuming();
    return;
  }
  // As the button would have started it, from the state it was left in (Disconnected with no
  // tick: the wait's ticks would otherwise scan, and fail, under the connect's box), so that a
  // start that fails leaves that state's words.
  EndFolderWait();
  StartPause(cause + ", 輸出位置出現後");
}

void Bridge::StopWaitingForFolder(const std::string& cause) {
  folderWait_.reset();
  log_.Write("不再等待輸出位置 (" + cause + ")");
  view_.CloseNotices(kExportFolderTopic, "不再等待輸出位置");
  view_.RememberRunning(false);
  EndFolderWait();
}

void Bridge::EndFolderWait() {
  const bool paused = state_ == OperatingState::kPaused;
  if (!paused) view_.StopTimer();
  view_.KeepAwake(false);
  const char* caption = paused ? "停滯狀態" : "斷線狀態";
  SetCaption(caption);
  view_.SetStartButtonCaption("啟用");
}

void Bridge::Resume() {
  log_.Write("程式上次結束時在執行狀態 (停電、當機、重新開機或登出), 自動恢復執行");
  if (const std::string refusal = view_.StartRefusal(); !refusal.empty()) {
    log_.Write("不自動恢復執行: " + refusal);  // its box was shown as the program started
    return;
  }
  const std::string folder = view_.ExportDir();
  if (!ExportFolderExists(folder)) {
    WaitForFolder(folder, "自動恢復執行", true);
    return;
  }
  BeginResuming();
}

void Bridge::BeginResuming() {
  // Tried as after an outage, the first try at once: a server still starting after the same
  // power cut answers a little later, and nobody is there to answer a box meanwhile.
  state_ = OperatingState::kDisconnected;
  resuming_ = true;
  outageBoxDue_ = false;
  reconnection_.Begin(clock_.SteadyMs());
  view_.KeepAwake(true);
  view_.SetStartButtonCaption("停滯");
  SetCaption(kResumingCaption);
  view_.StartTimer();
  TryReconnect("自動恢復執行");
  log_.Flush();
  // A refused login stops the tries, and no tick comes after it to show its box: shown now.
  if (loginRefused_ && !loginBox_.empty()) throw Error(std::exchange(loginBox_, ""));
}

void Bridge::SetFilesBlocked(bool blocked) {
  if (!blocked) view_.CloseNotices(kFilesTopic, "交換檔又能寫入");
  filesBlocked_ = blocked;
}

void Bridge::EnterPaused(const std::string& cause) {
  view_.RememberRunning(false);
  state_ = OperatingState::kPaused;
  view_.KeepAwake(false);
  log_.Write("狀態 停滯 (" + cause + ")");
  SetCaption("停滯狀態");
  view_.SetStartButtonCaption("啟用");
  view_.SetNoteVisible(true);
  // The timer goes on: a paused bridge still lists and marks the orders.
}

void Bridge::EnterRunning(const std::string& cause) {
  view_.RememberRunning(true);
  state_ = OperatingState::kRunning;
  view_.KeepAwake(true);
  runningMachine_ = view_.MachineNumber();
  filesBlocked_ = false;  // tried again: the next scan says whether files go out
  log_.Write("狀態 執行 機台=" + runningMachine_ + " 輸出位置=" + view_.ExportDir() + " (" + cause + ")");
  ShowRunning();
  view_.SetStartButtonCaption("停滯");
  view_.SetNoteVisible(false);
  view_.StartTimer();
  view_.SetLowerPanelVisible(false);
}

void Bridge::ShowRunning() {
  if (state_ != OperatingState::kRunning || reconnection_.Active()) return;
  const std::string machine = view_.MachineNumber();
  if (machine != runningMachine_) {
    log_.Write("機台號碼變更: " + runningMachine_ + " -> " + machine + " (掃描改用新機台號碼)");
    runningMachine_ = machine;
  }
  // Orders held for minutes are said where staff look, not only in the box they may have closed:
  // in the caption's few characters (its box fits about ten), and whole in the tray's item.
  const int held = scanner_.OrdersHeldLong();
  const std::string running = "執行狀態 機台:" + machine;
  const std::string caption = servedElsewhere_ ? kServedElsewhereCaption
                              : filesBlocked_  ? kNoFilesCaption
                              : held           ? Format("執行 %d筆暫不包藥", held)
                                               : running;
  if (caption == captionShown_) return;
  SetCaption(caption, held && caption != kServedElsewhereCaption && caption != kNoFilesCaption
                         ? running + Format(" 暫不包藥%d筆", held)
                         : caption);
}

void Bridge::SetCaption(const std::string& caption, const std::string& tray) {
  captionShown_ = caption;
  view_.SetStatusCaption(caption);
  view_.SetTrayStatusCaption(tray.empty() ? caption : tray);
}

bool Bridge::ExportFolderExists(const std::string& folder) {
  bool exists = false;
  background_.Run([&] { exists = fileSystem_.DirectoryExists(folder); });
  return exists;
}

void Bridge::TellOrderDone(const OrderOutcome& outcome) {
  log_.Order(outcome);
  // The record lets the marking go once the log is on disk (CatchUpLog, after the scan).
  if (outcome.markSeq != 0) lastMarkingTold_ = outcome.markSeq;
  if (outcome.kind == OrderOutcome::Kind::kFailed) failedOrder_ = outcome;
  view_.OrderDone(outcome);
}

namespace {

// The day of a time as the record keeps it ("YYYY-MM-DD HH:NN:SS").
std::optional<LocalTime> DayOf(const std::string& time) {
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return std::nullopt;
  const auto number = [&time](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
      if (time[i] < '0' || time[i] > '9') return -1;
      value = value * 10 + (time[i] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return LocalTime{year, month, day, 0, 0, 0};
}

}  // namespace

void Bridge::FlushLog() {
  log_.Flush();
  CatchUpLog();
}

void Bridge::CatchUpLog() {
  if (background_.Busy()) return;  // the record is the work's meanwhile
  std::map<unsigned long, OrderOutcome> missed;  // by place among the markings
  for (OrderOutcome& marked : record_.TakeUnlogged()) missed[marked.markSeq] = std::move(marked);
  // Lines the log lost to its memory limit while its folder refused them: told again from the
  // record, whichever of them they were.
  if (log_.Lost() > lostSeen_) {
    lostSeen_ = log_.Lost();
    for (OrderOutcome& marked : record_.Unacknowledged()) missed.emplace(marked.markSeq, std::move(marked));
  }
  // Each day's log read once: after a kill in the middle of a long scan, most of the markings the
  // record holds reached the log after all, and are never told twice.
  std::map<int, std::string> days;
  const auto logged = [&](const LocalTime& day, const std::string& line) {
    const int number = DayNumber(day.year, day.month, day.day);
    auto it = days.find(number);
    if (it == days.end()) it = days.emplace(number, log_.DayText(day)).first;
    return it->second.find(line) != std::string::npos;
  };
  std::vector<const OrderOutcome*> told;
  for (const auto& [seq, marked] : missed) {
    lastMarkingTold_ = std::max(lastMarkingTold_, seq);
    OrderOutcome line = marked;
    line.markedAt.clear();
    line.leftover.clear();
    const std::string text = OrderOutcomeText(line);
    // Its line may have been written the day after (just past midnight).
    const std::optional<LocalTime> day = DayOf(marked.markedAt);
    if (day && (logged(*day, text) || logged(DateOfDayNumber(DayNumber(day->year, day->month, day->day) + 1), text)))
      continue;
    told.push_back(&marked);
  }
  if (!told.empty())
    log_.Write(Format("訂單紀錄: 以下 %lu 筆處方已標記, 但程式在寫入日誌前中斷, 由訂單紀錄補記",
                      static_cast<unsigned long>(told.size())));
  for (const OrderOutcome* marked : told) log_.Order(*marked);
  log_.Flush();
  // On disk now: the record may let the markings go.
  if (!log_.Failing()) record_.LinesLogged(lastMarkingTold_);
  background_.Run([this] { record_.WriteLoggedMark(); });
}

void Bridge::ShowControls() {
  view_.SetLowerPanelVisible(true);  // only shows the buttons: nothing for a scan to wait for
}

void Bridge::Tick() {
  // After a refused login every try would count against the account: none until the button (a
  // tick already queued when the timer stopped included).
  if (Scanning() || loginRefused_) return;
  // A new tick: what a stop or a cancel asked during earlier work was for is over.
  holdScans_ = false;
  cancelled_ = false;
  view_.StopTimer();
  if (folderWait_) {  // nothing is scanned until the start goes on
    view_.StartTimer();
    LookForFolder();
    return;
  }
  std::string refusal;
  const bool look = std::exchange(lookNext_, false);
  try {
    refusal = reconnection_.Active() ? Reconnect() : ScanFamily(look);
  } catch (...) {
    // The timer runs again before the error is shown, so the bridge goes on while the box is
    // open. One box is enough to tell whoever comes to the console: while one is open, a
    // fault that repeats is not piled up in a new box every tick.
    if (!loginRefused_) view_.StartTimer();
    if (view_.ErrorBoxOpen()) return;
    throw;
  }
  if (loginRefused_) {
    // Shown even over another box: nothing else will say it, as no tick comes after it.
    deferred_.clear();
    const std::string box = std::move(loginBox_);
    loginBox_.clear();
    if (!box.empty()) throw Error(box);
    return;
  }
  // Orders seen for the first time get their second look soon, not a whole poll later; the poll
  // keeps its beat after it.
  lookNext_ = !look && scanner_.LookDue();
  if (lookNext_)
    view_.StartTimerSoon(kSecondLookMs);
  else if (look)
    view_.StartTimerSoon(kPollIntervalMs - kSecondLookMs);
  else
    view_.StartTimer();
  // What was asked for during the scan, with the timer running again: ticks go on while a box
  // or the chooser it opens is up.
  RunWaitingActions();
  if (view_.ErrorBoxOpen()) {  // the warnings kept wait for it to close
    LogWaitingNotices();
    return;
  }
  // One box for the scan, however many orders were refused: the first one's error, with the
  // warnings kept. A box that closes itself has its own (the warnings wait for the next).
  if (const std::string topic = std::exchange(refusalTopic_, ""); !topic.empty() && !refusal.empty()) {
    LogWaitingNotices();  // they wait behind this box
    view_.ShowNotice(topic, refusal, true);
    return;
  }
  if (const std::string box = WithNotices(refusal); !box.empty()) throw Error(box);
  // One box for an outage, once no other is open: ticks, and the tries with them, go on under
  // it, and the one that reconnects closes it.
  if (outageBoxDue_ && reconnection_.Active()) {
    outageBoxDue_ = false;
    view_.ShowNotice(kOutageTopic, kOutageBoxText + reconnection_.Reason(), true);
  }
}

void Bridge::ClearAll() {
  if (Scanning()) {
    WhenNoScan([this] { ClearAll(); });
    return;
  }
  holdScans_ = false;
  if (!ClaimMachine()) return;
  // A cleared order gets no bag, so each is named in the log, once the statement has worked. (A
  // header inserted in the moment between the two is cleared without a line of its own.) The
  // button is the staff's way out of a backlog the scans cannot get through, so a list that cannot
  // be read does not stop it.
  std::vector<OrderOutcome> orders;
  std::string unlisted;
  long cleared = 0;
  const std::string family = view_.FamilyCode(), machine = view_.MachineNumber();
  background_.Run([&] {
    try {
      orders = OrdersToClear(family, machine);
    } catch (const std::exception& error) {
      unlisted = error.what();
    }
    cleared = engine_.Run(ClearAllPending(family, machine));
  });
  if (!unlisted.empty()) log_.Write("清空全部前無法列出訂單: " + unlisted);
  for (const OrderOutcome& order : orders) log_.Order(order);
  log_.Write(Format("清空全部 機台=%s 清除 %ld 筆", machine.c_str(), cleared));
  const std::string refusal = ScanFamily();
  RunWaitingActions();
  if (const std::string box = WithNotices(refusal); !box.empty()) throw Error(box);
}

void Bridge::KeepNotices() {
  for (const std::string& notice : scanner_.Notices()) {
    // One past what a box shows is only in the log.
    if (notices_.size() >= kMostNoticesKept) {
      ++noticesDropped_;
      log_.Write("警告(太多,只記在日誌): " + notice);
      continue;
    }
    notices_.push_back({notice, false});
  }
  if (view_.ErrorBoxOpen()) LogWaitingNotices();
}

void Bridge::LogWaitingNotices() {
  // In the log at once, whenever the box comes: the console may have one open all night.
  for (Notice& notice : notices_)
    if (!std::exchange(notice.logged, true)) log_.Write("警告(已有視窗開啟,關閉後顯示): " + notice.text);
}

std::string Bridge::WithNotices(const std::string& refusal) {
  std::string box = refusal;
  for (const Notice& notice : notices_) box += (box.empty() ? "" : "\r\n\r\n") + notice.text;
  if (noticesDropped_ > 0)
    box += Format("\r\n\r\n另有 %lu 則警告, 見日誌", static_cast<unsigned long>(noticesDropped_));
  notices_.clear();
  noticesDropped_ = 0;
  return box;
}

void Bridge::ShowOnlyLine(const std::string& line) {
  view_.ClearWaitingList();
  view_.AddWaitingLine(line);
  view_.EndWaitingList();
  view_.SetClearAllEnabled(false);
}

std::vector<OrderOutcome> Bridge::OrdersToClear(const std::string& family, const std::string& machine) {
  std::vector<OrderOutcome> orders;
  const std::unique_ptr<OrderResult> headers = engine_.Open(HeaderQuery(family, machine));
  for (; !headers->AtEnd(); headers->Next()) {
    const std::string sn = headers->Text("SN");
    if (!record_.Written(sn)) orders.push_back({OrderOutcome::Kind::kCleared, sn, headers->Text("DNO"), machine});
  }
  return orders;
}

bool Bridge::ClaimMachine() {
  std::string holder;
  try {
    holder = claims_.Claim(view_.FamilyCode(), view_.MachineNumber(), view_.ExportDir());
  } catch (const std::exception& error) {
    // The claim itself failed: this copy cannot know that it is the machine's only one, so it
    // neither scans nor clears, and says what failed (the error box and its log line follow),
    // never that another copy serves the machine.
    ShowOnlyLine(error.what());
    throw;
  }
  servedElsewhere_ = !holder.empty();
  ShowRunning();
  if (holder.empty()) {
    holderShown_.clear();
    return true;
  }
  ShowOnlyLine(kServedElsewhereLine + holder);
  // Said once: ticks go on while the box is open and find the same copy.
  if (holder != std::exchange(holderShown_, holder)) {
    log_.Write("不處理訂單: 機台或輸出位置已由另一個程式服務 " + holder);
    view_.ShowMessage("此包藥機(機台:" + view_.MachineNumber() + ")或輸出位置已由另一個程式服務:\r\n" + holder +
                      "\r\n它結束前本程式不處理任何訂單");
  }
  return false;
}

std::string Bridge::ScanFamily(bool look) {
  refusalTopic_.clear();
  // A stop asked during the work before this scan (a reconnecting try, a clear-all's statement)
  // is for what waits behind it: no scan begins now.
  if (holdScans_) return "";
  ScanSettings settings;
  settings.family = view_.FamilyCode();
  if (settings.family.empty()) return "";  // a copy with no family has nothing to scan
  if (!ClaimMachine()) return "";
  settings.linkField = view_.LinkField();
  settings.machineNumber = view_.MachineNumber();
  settings.exportDir = fileSystem_.Absolute(view_.ExportDir());
  settings.state = state_;
  Scanner::Outcome outcome;
  stopAsked_ = false;
  scanner_.ForgetStop();  // a stop asked before now was for work that has ended
  failedOrder_.reset();
  if (!look) log_.ScanBegins();
  try {
    background_.Run([&] { outcome = look ? scanner_.LookAgain(settings) : scanner_.Scan(settings); });
  } catch (const std::exception& error) {
    KeepNotices();
    deferred_.clear();
    // The order's exchange file, or the record that must hold it first, could not be written:
    // the box names the file or folder and the order, and says what to do.
    // (A scan that ended before any order did so mending the record.)
    const bool file = failedOrder_ && failedOrder_->stage == ScanStage::kFile;
    const bool record = record_.NeedsMending() && (file || !failedOrder_);
    if (settings.state == OperatingState::kRunning) {
      SetFilesBlocked(record || file);
      ShowRunning();
    }
    FlushLog();
    if (!record && !file) throw;
    // Its box closes itself once files go out again.
    refusalTopic_ = kFilesTopic;
    return FileFaultBox(error.what(), failedOrder_ ? &*failedOrder_ : nullptr, settings.exportDir, record,
                        ExportFolderExists(settings.exportDir));
  } catch (...) {
    KeepNotices();
    deferred_.clear();
    FlushLog();
    throw;
  }
  KeepNotices();
  if (outcome != Scanner::Outcome::kHeaderQueryBusy && tableLockedSince_) {
    tableLockedSince_.reset();
    view_.CloseNotices(kTableLockedTopic, "資料表已不再被鎖定");
  }
  if (outcome == Scanner::Outcome::kDone) {
    // Every order pending was seen, unless the scan was asked to end early.
    if (!stopAsked_ && !look) log_.ScanComplete();
    if (settings.state == OperatingState::kRunning) {
      SetFilesBlocked(record_.NeedsMending());  // another program holds the record
      ShowRunning();
    }
  }
  FlushLog();
  if (outcome == Scanner::Outcome::kDone) return scanner_.FirstRefusal();
  if (outcome == Scanner::Outcome::kHeaderQueryBusy) {
    // Another program holds the table (the hospital's system writing, a query left open): the
    // connection is good, and the next tick tries again.
    log_.Write("資料表被其他程式鎖定,這次略過: " + scanner_.HeaderError());
    log_.Flush();
    // A lock held for minutes is no one's short transaction: nothing is packed meanwhile, which
    // the caption says at once and one box says to whoever can end it.
    const std::int64_t now = clock_.SteadyMs();
    if (!tableLockedSince_) tableLockedSince_ = now;
    if (now - *tableLockedSince_ < kTableLockedTellMs) return "";
    if (settings.state == OperatingState::kRunning && captionShown_ != kTableLockedCaption) {
      SetCaption(kTableLockedCaption);
    }
    if (tableLockedTold_) return "";
    tableLockedTold_ = true;
    refusalTopic_ = kTableLockedTopic;
    log_.Write(Format("資料表被其他程式鎖定已 %d 分鐘", static_cast<int>((now - *tableLockedSince_) / 60000)));
    return Format("MedicineBAG2 資料表被其他程式鎖定已超過 %d 分鐘, 這段期間沒有任何處方能包藥。\r\n"
                  "請資料庫管理員找出持有鎖定的工作階段 (例如 sp_who2 或 sys.dm_tran_locks) 並結束它; "
                  "資料庫開啟 READ_COMMITTED_SNAPSHOT 後, 讀取就不必等待寫入的鎖定。\r\n原因: %s",
                  static_cast<int>(kTableLockedTellMs / 60000), scanner_.HeaderError().c_str());
  }
  deferred_.clear();
  ConnectionLost(scanner_.HeaderError());
  log_.Flush();
  return "";
}

void Bridge::ConnectionLost(const std::string& reason) {
  const bool loginRefused = engine_.LoginRefused();
  // A connection the server has closed is not reused: the next query connects afresh. (Its
  // rollback may wait on a network that no longer answers.)
  background_.Run([this] { engine_.DropConnection(); });
  if (loginRefused) {  // connecting afresh for the scan, refused: never tried again
    LoginRefused(reason);
    return;
  }
  if (reconnection_.Active()) {  // a clear-all's scan while reconnecting
    ReconnectFailed(reason);
    return;
  }
  log_.Write("連線中斷: " + reason);
  if (state_ == OperatingState::kRunning) {
    // Staff chose Running: the bridge comes back to it by itself, and the console stays awake
    // for that.
    state_ = OperatingState::kDisconnected;
    reconnection_.Begin(clock_.SteadyMs());
    outageBoxDue_ = true;
    log_.Write("自動重新連線開始");
    // At once: a connection the server closed while it was idle comes back on the first try.
    TryReconnect();
    return;
  }
  state_ = OperatingState::kDisconnected;
  view_.KeepAwake(false);
  // Said at once, so the window never reads Running while nothing is written, even when the
  // start action below cannot try to reconnect.
  SetCaption("斷線狀態");
  StartPause("掃描失敗後重新連線");
}

std::string Bridge::Reconnect() {
  if (!reconnection_.Due(clock_.SteadyMs())) return "";
  if (!TryReconnect()) return "";
  log_.Flush();
  return ScanFamily();  // the orders waiting since the outage began, at once
}

bool Bridge::TryReconnect(const std::string& cause) {
  const std::string query = HeaderQuery(view_.FamilyCode(), view_.MachineNumber());
  try {
    background_.Run([&] {
      engine_.DropConnection();
      engine_.Open(query);
    });
  } catch (const std::exception& error) {
    if (engine_.LoginRefused()) {
      LoginRefused(error.what());
      return false;
    }
    // A table busy with a lock answers too: the database is back. A try this program cancelled
    // (it is ending) says nothing.
    if (!engine_.Busy() || cancelled_) {
      ReconnectFailed(error.what());
      log_.Flush();
      return false;
    }
  }
  const int seconds = reconnection_.SecondsSinceBegin(clock_.SteadyMs());
  if (resuming_)
    log_.Write(Format("已連線 (自動恢復執行): %d 秒, 嘗試 %d 次", seconds, reconnection_.FailedTries() + 1) +
               ConnectionNote());
  else
    log_.Write(Format("已重新連線: 中斷 %d 秒, 嘗試 %d 次", seconds, reconnection_.FailedTries() + 1) +
               ConnectionNote());
  reconnection_.End();
  outageBoxDue_ = false;
  view_.CloseNotices(kOutageTopic, "已重新連線");
  EnterRunning(resuming_ ? "自動恢復執行" : cause);
  resuming_ = false;
  return true;
}

void Bridge::ReconnectFailed(const std::string& reason) {
  // The first failure and each change of its reason are logged, not every try: a night's outage
  // would otherwise fill the log with the same line.
  if (reconnection_.Failed(clock_.SteadyMs(), reason))
    log_.Write(Format("重新連線失敗 (第%d次): ", reconnection_.FailedTries()) + reason);
  const LocalTime now = clock_.Now();
  const int wait = static_cast<int>((reconnection_.NextTryMs() - clock_.SteadyMs() + 999) / 1000);
  const int next = ((now.hour * 60 + now.minute) * 60 + now.second + wait) % (24 * 3600);
  const std::string sep = clock_.TimeSeparator();
  SetCaption(kReconnectingCaption + Format("%02d%s%02d%s%02d", next / 3600, sep.c_str(), next / 60 % 60,
                                                       sep.c_str(), next % 60));
  ShowOnlyLine(reason);
}

std::string Bridge::ConnectionNote() const {
  const std::string note = engine_.ConnectionNote();
  return note.empty() ? "" : " " + note;
}

void Bridge::LoginRefused(const std::string& reason) {
  log_.Write("資料庫拒絕登入, 不再自動重新連線: " + reason);
  if (reconnection_.Active()) log_.Write(Format("自動重新連線停止: 嘗試 %d 次", reconnection_.FailedTries() + 1));
  state_ = OperatingState::kDisconnected;
  StopTrying("資料庫拒絕登入", kLoginRefusedCaption);
  ShowOnlyLine(reason);
  loginRefused_ = true;
  loginBox_ = kLoginRefusedBoxText + reason;
}

void Bridge::StopReconnecting(const std::string& cause) {
  const int seconds = reconnection_.SecondsSinceBegin(clock_.SteadyMs());
  log_.Write(Format("自動重新連線停止: 中斷 %d 秒, 嘗試 %d 次", seconds, reconnection_.FailedTries()));
  view_.RememberRunning(false);  // staff stopped it: a restart leaves it stopped too
  StopTrying(cause, "斷線狀態");
}

void Bridge::StopTrying(const std::string& cause, const std::string& caption) {
  reconnection_.End();
  resuming_ = false;
  outageBoxDue_ = false;
  view_.CloseNotices(kOutageTopic, "停止自動重新連線");
  // Nothing more is tried, by a tick either, until staff press the button again.
  view_.StopTimer();
  view_.KeepAwake(false);
  log_.Write("狀態 斷線 (" + cause + ")");
  log_.Flush();
  SetCaption(caption);
  view_.SetStartButtonCaption("啟用");
}

std::string FileFaultAdvice(const std::string& error, bool folderExists) {
  const auto says = [&error](unsigned long code) { return error.find(IoErrorMessage(code)) != std::string::npos; };
  if (says(112) || says(39) || says(101))
    return "磁碟已滿: 請清出此磁碟的空間 (刪除不要的檔案), 之後本程式自動補做";
  if (!folderExists || says(3) || says(53) || says(67) || says(64) || says(59) || says(1231))
    return "資料夾不存在或網路磁碟未連上: 請檢查資料夾及網路分享, 之後本程式自動補做";
  if (says(5))
    return "沒有寫入權限: 請資訊人員給使用者此資料夾的「修改」權限";
  if (says(32) || says(33))
    return "檔案被其他程式占用: 請資訊人員檢查防毒或備份程式";
  return "請資訊人員檢查此資料夾的空間、權限及網路連線";
}

std::string FileFaultBox(const std::string& error, const OrderOutcome* order, const std::string& exportDir,
                         bool record, bool folderExists) {
  const std::string which = order ? " (訂單 DNO=" + order->dno + " SN=" + order->sn + ")" : "";
  std::string what;
  if (record) {
    // The record's own error names the record, and says on its next line that no file goes out
    // until it is mended: the order goes with the first.
    what = error;
    what.insert(std::min(what.find("\r\n"), what.size()), which);
  } else {
    what = "交換檔無法寫入 " + exportDir + which + ": " + error;
  }
  return what + "\r\n" + FileFaultAdvice(error, folderExists || record);
}
