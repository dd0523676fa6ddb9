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

  std::unique_ptr<OrderResult> headers;
  try {
    headers = engine_.Open(HeaderQuery(settings.family, settings.machineNumber()));
  } catch (const std::exception& error) {
    view_.AddWaitingLine(error.what());
    return Outcome::kHeaderQueryFailed;
  }
  stages_.Lap(ScanStage::kHeaderQuery);
  ForgetOrdersNoLongerPending(*headers);
  if (headers->AtEnd()) {
    view_.SetClearAllEnabled(false);
    return Outcome::kDone;
  }
  for (; !headers->AtEnd(); headers->Next()) {
    ProcessHeader(settings, *headers);
    stages_.OrderDone();
    view_.BetweenOrders();
    stages_.Lap(ScanStage::kBetweenOrders);
    if (stopAsked_) break;
  }
  view_.SetClearAllEnabled(true);  // every header found has its line, or waits for the next scan
  return Outcome::kDone;
}

void Scanner::ForgetOrdersNoLongerPending(OrderResult& headers) {
  if (record_.InFlight() == 0) return;
  std::set<std::string> pending;
  for (; !headers.AtEnd(); headers.Next()) pending.insert(headers.Text("SN"));
  headers.Rewind();
  record_.KeepOnlyPending(pending);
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
  if (!OrderNumberNamesAFile(settings.exportDir(), dno)) {
    view_.AddWaitingLine(name + kUnusableDnoMarker);
    return;
  }

  const bool running = settings.state() == OperatingState::kRunning;
  const bool alreadyWritten = record_.Written(sn);
  stages_.Lap(ScanStage::kHeaderFields);
  std::unique_ptr<OrderResult> details = engine_.Open(
      DetailQuery(settings.family, settings.linkField, settings.machineNumber(), dno, sn));
  std::vector<std::string> detailTexts;
  if (running && !alreadyWritten)
    for (; !details->AtEnd(); details->Next()) detailTexts.push_back(details->Text("DATA1"));
  stages_.Lap(ScanStage::kDetailQuery);

  view_.AddWaitingLine(name + "   " + std::to_string(details->RowCount()) + "藥" + (running ? "(*)" : ""));
  stages_.Lap(ScanStage::kWaitingLine);

  if (running && !alreadyWritten) {
    ExchangeFileSink::Watch watch;
    watch.beforeCreate = [this, &sn](const std::string& path) { record_.FileBegun(sn, path); };
    watch.abandoned = [this, &sn](const std::string& path) { record_.FileAbandoned(sn, path); };
    if (settings.family == kFamilyJvm) {
      files_.WriteJvmFile(settings.exportDir(), dno, JvmFileContent(data1, detailTexts), watch);
      record_.FileWritten(sn);
    } else if (!detailTexts.empty()) {
      files_.WriteLineFile(settings.exportDir(), dno, LineFileLines(data1, detailTexts), watch);
      record_.FileWritten(sn);
    }
  }
  stages_.Lap(ScanStage::kFile);

  if (settings.state() == OperatingState::kDisconnected) return;  // waits for Running
  // Together: a header marked without its details would leave them pending for good.
  engine_.RunTogether({MarkHeaderHandled(sn), MarkDetailsHandled(sn)});
  stages_.Lap(ScanStage::kMarking);
  record_.Marked(sn);
}
