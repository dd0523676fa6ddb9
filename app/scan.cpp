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
    try {
      ProcessHeader(settings, *headers);
    } catch (...) {
      if (record_.NeedsMending()) view_.AddWaitingLine(kRecordFaultLine);
      throw;
    }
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
  record_.KeepOnlyPending(QueryKey(settings.family, settings.machineNumber), pending);
}

void Scanner::ProcessHeader(const ScanSettings& settings, const OrderResult& header) {
  const std::string dno = header.Text("DNO");
  const std::string data1 = header.Text("DATA1");
  const std::string sn = header.Text("SN");
  const std::string name = BagName(settings.family, data1);
  if (!IsUsableSn(sn)) {
    view_.AddWaitingLine(name + kUnusableSnMarker);
    return;
  }
  if (!OrderNumberNamesAFile(settings.exportDir, dno)) {
    view_.AddWaitingLine(name + kUnusableDnoMarker);
    return;
  }

  const OperatingState state = settings.state;
  const bool running = state == OperatingState::kRunning;
  const bool alreadyWritten = record_.Written(sn);
  stages_.Lap(ScanStage::kHeaderFields);
  std::unique_ptr<OrderResult> details = engine_.Open(
      DetailQuery(settings.family, settings.linkField, settings.machineNumber, dno, sn));
  std::vector<std::string> detailTexts;
  if (running && !alreadyWritten)
    for (; !details->AtEnd(); details->Next()) detailTexts.push_back(details->Text("DATA1"));
  stages_.Lap(ScanStage::kDetailQuery);

  bool placed = true;
  if (running) {
    if (!alreadyWritten) WriteFile(settings, dno, sn, data1, detailTexts);
    // A name the machine has not yet taken away holds the order for a later scan, never the
    // window or the orders behind it.
    if (record_.Written(sn)) placed = record_.Place(sn);
  }
  stages_.Lap(ScanStage::kFile);

  view_.AddWaitingLine(placed ? name + "   " + std::to_string(details->RowCount()) + "藥" + (running ? "(*)" : "")
                              : name + kNameTakenMarker);
  stages_.Lap(ScanStage::kWaitingLine);

  if (!placed || state == OperatingState::kDisconnected) return;  // waits for a later scan
  // Paused writes nothing the machine can see: a staged file left by an earlier try goes first.
  if (!running) record_.Withdraw(sn);
  // Together: a header marked without its details would leave them pending for good.
  engine_.RunTogether({MarkHeaderHandled(sn), MarkDetailsHandled(sn)});
  stages_.Lap(ScanStage::kMarking);
  record_.Marked(sn);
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
