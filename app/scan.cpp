// The scan of the order table.
#include "app/scan.h"

#include <set>
#include <vector>

#include "app/family.h"
#include "app/statements.h"
#include "base/text.h"

std::string BagName(const std::string& family, const std::string& data1) {
  size_t start = (family == kFamilyJvm ? 178 : 7) - 1;
  return start < data1.size() ? data1.substr(start, 10) : "";
}

std::string LastCheckText(const LocalTime& t, const std::string& sep) {
  return Format("上次檢查: %04d-%02d-%02d %02d%s%02d%s%02d", t.year, t.month, t.day, t.hour, sep.c_str(), t.minute,
                sep.c_str(), t.second);
}

namespace {

// Ends the waiting list however the scan ends.
class WaitingListInProgress {
 public:
  WaitingListInProgress(ScanView& view, ScanStageTimes& stages) : view_(view), stages_(stages) {
    view_.ClearWaitingList();
  }
  ~WaitingListInProgress() {
    view_.EndWaitingList();
    stages_.Lap(ScanStage::kListDrawing);
  }
  WaitingListInProgress(const WaitingListInProgress&) = delete;
  WaitingListInProgress& operator=(const WaitingListInProgress&) = delete;

 private:
  ScanView& view_;
  ScanStageTimes& stages_;
};

// Says a scan is under way for as long as it is, however it ends.
class ScanInProgress {
 public:
  ScanInProgress(bool& scanning, bool& stopAsked, ScanStageTimes& stages)
      : scanning_(scanning), stages_(stages) {
    scanning_ = true;
    stopAsked = false;
    stages_.StartScan();
  }
  ~ScanInProgress() {
    scanning_ = false;
    stages_.EndScan();
  }
  ScanInProgress(const ScanInProgress&) = delete;
  ScanInProgress& operator=(const ScanInProgress&) = delete;

 private:
  bool& scanning_;
  ScanStageTimes& stages_;
};

}  // namespace

Scanner::Outcome Scanner::Scan(const ScanSettings& settings) {
  if (scanning_) return Outcome::kDone;
  ScanInProgress scan(scanning_, stopAsked_, stages_);
  refusal_.clear();
  WaitingListInProgress list(view_, stages_);
  view_.SetLastCheck(LastCheckText(clock_.Now(), clock_.TimeSeparator()));

  recordHeld_ = false;
  if (settings.state == OperatingState::kRunning && record_.NeedsMending()) {
    try {
      recordHeld_ = !record_.Mend();
    } catch (...) {
      view_.AddWaitingLine(kRecordFaultLine);  // seen on the status page for as long as it lasts
      throw;
    }
    if (recordHeld_) view_.AddWaitingLine(kRecordHeldLine);
  }

  std::unique_ptr<OrderResult> headers;
  try {
    headers = engine_.Open(HeaderQuery(settings.family, settings.machineNumber));
  } catch (const std::exception& error) {
    headerError_ = error.what();
    if (engine_.Busy()) {
      view_.AddWaitingLine(kTableBusyLine);
      return Outcome::kHeaderQueryBusy;
    }
    view_.AddWaitingLine(error.what());
    return Outcome::kHeaderQueryFailed;
  }
  stages_.Lap(ScanStage::kHeaderQuery);
  ForgetOrdersNoLongerPending(settings, *headers);
  if (headers->AtEnd()) {
    view_.SetClearAllEnabled(false);
    return Outcome::kDone;
  }
  for (; !headers->AtEnd(); headers->Next()) {
    OrderOutcome outcome;
    // Taken before any statement of the order runs: a connection lost on the way takes the
    // header's result with it, and the failure must still name its order.
    const std::string sn = headers->Text("SN");
    const std::string dno = headers->Text("DNO");
    try {
      outcome = ProcessHeader(settings, *headers);
    } catch (const std::exception& error) {
      if (record_.NeedsMending() && !recordHeld_) view_.AddWaitingLine(kRecordFaultLine);
      OrderOutcome failed;
      failed.kind = OrderOutcome::Kind::kFailed;
      failed.sn = sn;
      failed.dno = dno;
      failed.machineNumber = settings.machineNumber;
      failed.message = error.what();
      failed.file = record_.FileName(failed.sn);
      failed.stage = stage_;
      view_.OrderDone(failed);
      throw;
    }
    if (outcome.kind == OrderOutcome::Kind::kRefused && !outcome.busy && refusal_.empty()) refusal_ = outcome.message;
    view_.OrderDone(outcome);
    stages_.OrderDone();
    view_.BetweenOrders();
    stages_.Lap(ScanStage::kBetweenOrders);
    if (stopAsked_) break;
  }
  view_.SetClearAllEnabled(true);  // every header found has its line, or waits for the next scan
  return Outcome::kDone;
}

void Scanner::ForgetOrdersNoLongerPending(const ScanSettings& settings, OrderResult& headers) {
  if (record_.InFlight() == 0) return;
  std::set<std::string> pending;
  for (; !headers.AtEnd(); headers.Next()) pending.insert(headers.Text("SN"));
  headers.Rewind();
  // Each order forgotten is told with its fate: one marked just before the program ended, or
  // marked by someone else meanwhile, has no other line in the log.
  for (const OrderRecord::Forgotten& order :
       record_.KeepOnlyPending(QueryKey(settings.family, settings.machineNumber), pending)) {
    // An order of an older record kept no query: which machine it was for is not known.
    view_.OrderDone({order.delivered ? OrderOutcome::Kind::kGone : OrderOutcome::Kind::kWithdrawn, order.sn,
                     OrderNumberOfExchangeFile(order.final), order.query.empty() ? "?" : settings.machineNumber,
                     order.final});
  }
}

OrderOutcome Scanner::ProcessHeader(const ScanSettings& settings, const OrderResult& header) {
  stage_ = ScanStage::kHeaderFields;
  OrderOutcome outcome;
  outcome.dno = header.Text("DNO");
  outcome.sn = header.Text("SN");
  outcome.machineNumber = settings.machineNumber;
  const std::string& dno = outcome.dno;
  const std::string& sn = outcome.sn;
  const std::string data1 = header.Text("DATA1");
  const std::string name = BagName(settings.family, data1);
  outcome.kind = OrderOutcome::Kind::kSkipped;
  if (!IsUsableSn(sn)) {
    view_.AddWaitingLine(name + kUnusableSnMarker);
    outcome.message = "SN is not a number";
    return outcome;
  }
  if (!OrderNumberNamesAFile(settings.exportDir, dno)) {
    view_.AddWaitingLine(name + kUnusableDnoMarker);
    outcome.message = "DNO cannot name a file";
    return outcome;
  }

  const bool running = settings.state == OperatingState::kRunning;
  const bool alreadyWritten = record_.Written(sn);
  stages_.Lap(ScanStage::kHeaderFields);
  stage_ = ScanStage::kDetailQuery;
  std::unique_ptr<OrderResult> details;
  try {
    details = engine_.Open(DetailQuery(settings.family, settings.linkField, settings.machineNumber, dno, sn));
  } catch (const std::exception& error) {
    return Refused(outcome, name, ScanStage::kDetailQuery, error.what());
  }
  std::vector<std::string> detailTexts;
  if (running && !alreadyWritten)
    for (; !details->AtEnd(); details->Next()) detailTexts.push_back(details->Text("DATA1"));
  stages_.Lap(ScanStage::kDetailQuery);

  stage_ = ScanStage::kFile;
  // A file another program holds open holds the order for a later scan, never the window or
  // the orders behind it.
  if (running && !alreadyWritten && !WriteFile(settings, dno, sn, data1, detailTexts))
    return Waiting(outcome, name, Placement::Kind::kHeld);
  if (running) outcome.file = record_.FileName(sn);
  outcome.leftover = record_.TakeLeftover(sn);
  stages_.Lap(ScanStage::kFile);

  const std::string line = name + "   " + std::to_string(details->RowCount()) + "藥" + (running ? "(*)" : "");
  if (settings.state == OperatingState::kDisconnected) {  // waits for Running
    view_.AddWaitingLine(line);
    outcome.kind = OrderOutcome::Kind::kListed;
    return outcome;
  }
  // Paused writes nothing the machine can see: a staged file left by an earlier try goes first.
  if (!running && !record_.Withdraw(sn)) return Waiting(outcome, name, Placement::Kind::kHeld);
  // What is left of it in the record was placed by an earlier Running scan: the machine has its file.
  if (!running) outcome.file = record_.FileName(sn);
  return Take(outcome, name, line, running);
}

OrderOutcome Scanner::Take(OrderOutcome outcome, const std::string& name, const std::string& line, bool running) {
  const std::string& sn = outcome.sn;
  stage_ = ScanStage::kMarking;
  // The row decides who packs the order: the header is taken from pending to handled, with its
  // details, in a transaction that only becomes visible with the commit. The file is placed inside
  // it, so the machine only ever sees the file of an order this bridge has taken: one withdrawn,
  // handled by hand or taken by another bridge meanwhile changes no row, and gets no bag.
  std::unique_ptr<OrderTransaction> taking;
  try {
    taking = engine_.Begin();
    if (taking->Run(MarkHeaderHandled(sn)) == 0) {
      taking.reset();  // nothing of it takes effect
      return NoLongerPending(outcome, name);
    }
    // Together: a header marked without its details would leave them pending for good.
    taking->Run(MarkDetailsHandled(sn));
  } catch (const std::exception& error) {
    return Refused(outcome, line, ScanStage::kMarking, error.what());
  }
  stages_.Lap(ScanStage::kMarking);
  if (running && record_.Written(sn)) {
    stage_ = ScanStage::kFile;
    // A name the machine has not yet taken away, or a file another program holds open, rolls the
    // taking back: the order waits for a later scan.
    Placement::Kind placed;
    try {
      placed = record_.Place(sn);
    } catch (const std::exception& error) {
      // Its staged file is in a folder that does not answer: the order waits for it, rolled back,
      // and holds none of the orders behind it (a new order whose folder is away ends the scan
      // when its file is made).
      view_.AddWaitingLine(name + kFolderAwayMarker);
      outcome.kind = OrderOutcome::Kind::kWaiting;
      outcome.folderAway = true;
      outcome.message = error.what();
      return outcome;
    }
    if (placed != Placement::Kind::kPlaced) return Waiting(outcome, name, placed);
    outcome.file = record_.FileName(sn);
    stages_.Lap(ScanStage::kFile);
    stage_ = ScanStage::kMarking;
  }
  try {
    taking->Commit();
  } catch (const std::exception& error) {
    // Its file may be with the machine, and the record says so: a later scan marks the order
    // and never writes it again; one that finds it handled already (the commit done after all)
    // forgets it.
    return Refused(outcome, line, ScanStage::kMarking, error.what());
  }
  stages_.Lap(ScanStage::kMarking);
  record_.Marked(sn);
  view_.AddWaitingLine(line);
  stages_.Lap(ScanStage::kWaitingLine);
  outcome.kind = OrderOutcome::Kind::kMarked;
  outcome.paused = !running;
  return outcome;
}

OrderOutcome Scanner::NoLongerPending(OrderOutcome outcome, const std::string& name) {
  view_.AddWaitingLine(name + kNoLongerPendingMarker);
  const std::optional<OrderRecord::Forgotten> released = record_.Release(outcome.sn);
  // Its file was placed before (a commit that failed after the rename, or a restart after one):
  // the machine has had it. Otherwise no bag: a staged file is removed, now or by a later scan.
  const bool delivered = released && released->delivered;
  outcome.kind = delivered ? OrderOutcome::Kind::kGone : OrderOutcome::Kind::kWithdrawn;
  outcome.file = released ? released->final : record_.FileName(outcome.sn);
  return outcome;
}

OrderOutcome Scanner::Refused(OrderOutcome outcome, const std::string& line, ScanStage stage,
                              const std::string& message) {
  if (engine_.ConnectionLost()) throw;  // the connection's fault, not the order's: the scan ends
  outcome.message = message;
  outcome.busy = engine_.Busy();
  // Its file, if written, stays recorded and is never written again; the next scan retries it.
  view_.AddWaitingLine(line + (outcome.busy ? kLockedMarker : kRefusedMarker));
  outcome.kind = OrderOutcome::Kind::kRefused;
  outcome.stage = stage;
  return outcome;
}

OrderOutcome Scanner::Waiting(OrderOutcome outcome, const std::string& name, Placement::Kind why) {
  const bool held = why == Placement::Kind::kHeld;
  view_.AddWaitingLine(name + (held ? kFileHeldMarker : kNameTakenMarker));
  outcome.kind = OrderOutcome::Kind::kWaiting;
  outcome.held = held;
  if (!held)
    outcome.message = "its file's name is taken";
  else if (!outcome.file.empty())
    outcome.message = "its file is held open by another program";
  else if (recordHeld_)
    outcome.message = "the order record is held open by another program";
  else
    outcome.message = "an unfinished file of its is held open by another program";
  return outcome;
}

bool Scanner::WriteFile(const ScanSettings& settings, const std::string& dno, const std::string& sn,
                        const std::string& header, const std::vector<std::string>& details) {
  const bool jvm = settings.family == kFamilyJvm;
  if (!jvm && details.empty()) return true;  // a line file without lines is not made
  if (recordHeld_) return false;
  const ExchangeFilePaths paths = files_.PathsFor(settings.exportDir, dno, sn);
  if (!record_.FileBegun(sn, paths.staged, QueryKey(settings.family, settings.machineNumber))) {
    recordHeld_ = record_.NeedsMending();  // the record, not only this order's earlier file
    return false;
  }
  try {
    if (jvm)
      files_.StageJvmFile(paths, JvmFileContent(header, details));
    else
      files_.StageLineFile(paths, LineFileLines(header, details));
  } catch (...) {
    record_.FileAbandoned(sn);
    throw;
  }
  record_.FileWritten(sn, paths.final);
  return true;
}
