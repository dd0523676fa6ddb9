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

  if (settings.state == OperatingState::kRunning && record_.NeedsMending()) {
    try {
      record_.Mend();
    } catch (...) {
      view_.AddWaitingLine(kRecordFaultLine);  // seen on the status page for as long as it lasts
      throw;
    }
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
    try {
      outcome = ProcessHeader(settings, *headers);
    } catch (const std::exception& error) {
      if (record_.NeedsMending()) view_.AddWaitingLine(kRecordFaultLine);
      OrderOutcome failed;
      failed.kind = OrderOutcome::Kind::kFailed;
      failed.sn = headers->Text("SN");
      failed.dno = headers->Text("DNO");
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
  bool placed = true;
  if (running) {
    if (!alreadyWritten) WriteFile(settings, dno, sn, data1, detailTexts);
    // A name the machine has not yet taken away holds the order for a later scan, never the
    // window or the orders behind it.
    if (record_.Written(sn)) placed = record_.Place(sn);
    outcome.file = record_.FileName(sn);
  }
  stages_.Lap(ScanStage::kFile);

  const std::string line = name + "   " + std::to_string(details->RowCount()) + "藥" + (running ? "(*)" : "");
  if (!placed) {
    view_.AddWaitingLine(name + kNameTakenMarker);
    outcome.kind = OrderOutcome::Kind::kWaiting;
    outcome.message = "its file's name is taken";
    return outcome;
  }
  if (settings.state == OperatingState::kDisconnected) {  // waits for Running
    view_.AddWaitingLine(line);
    outcome.kind = OrderOutcome::Kind::kListed;
    return outcome;
  }
  // Paused writes nothing the machine can see: a staged file left by an earlier try goes first.
  if (!running) record_.Withdraw(sn);
  stage_ = ScanStage::kMarking;
  try {
    // Together: a header marked without its details would leave them pending for good.
    engine_.RunTogether({MarkHeaderHandled(sn), MarkDetailsHandled(sn)});
  } catch (const std::exception& error) {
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

void Scanner::WriteFile(const ScanSettings& settings, const std::string& dno, const std::string& sn,
                        const std::string& header, const std::vector<std::string>& details) {
  const bool jvm = settings.family == kFamilyJvm;
  if (!jvm && details.empty()) return;  // a line file without lines is not made
  const ExchangeFilePaths paths = files_.PathsFor(settings.exportDir, dno, sn);
  record_.FileBegun(sn, paths.staged, QueryKey(settings.family, settings.machineNumber));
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
}
