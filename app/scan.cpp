// The scan of the order table.
#include "app/scan.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <set>
#include <vector>

#include "app/family.h"
#include "app/link_keys.h"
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
  ScanInProgress(bool& scanning, std::atomic<bool>& stopAsked, ScanStageTimes& stages)
      : scanning_(scanning), stopAsked_(stopAsked), stages_(stages) {
    scanning_ = true;
    stages_.StartScan();
  }
  ~ScanInProgress() {
    scanning_ = false;
    stopAsked_ = false;  // it was this scan's
    stages_.EndScan();
  }
  ScanInProgress(const ScanInProgress&) = delete;
  ScanInProgress& operator=(const ScanInProgress&) = delete;

 private:
  bool& scanning_;
  std::atomic<bool>& stopAsked_;
  ScanStageTimes& stages_;
};

}  // namespace

std::string Scanner::Refusal() const {
  std::string text = refusal_;
  for (const std::string& notice : notices_) text += (text.empty() ? "" : "\r\n\r\n") + notice;
  return text;
}

Scanner::Outcome Scanner::Scan(const ScanSettings& settings) {
  if (scanning_) return Outcome::kDone;
  ScanInProgress scan(scanning_, stopAsked_, stages_);
  refusal_.clear();
  notices_.clear();
  listed_.clear();
  firstSeen_.clear();  // a look is only ever for the scan just before it
  WaitingListInProgress list(view_, stages_);
  view_.SetLastCheck(LastCheckText(clock_.Now(), clock_.TimeSeparator()));

  recordHeld_ = false;
  countsAsked_ = countsOff_ = 0;
  countedSharedSns_.clear();
  if (settings.state == OperatingState::kRunning && record_.NeedsMending()) {
    try {
      recordHeld_ = !record_.Mend();
    } catch (...) {
      List(kRecordFaultLine);  // seen on the status page for as long as it lasts
      throw;
    }
    if (recordHeld_) List(kRecordHeldLine);
  }

  std::unique_ptr<OrderResult> headers;
  try {
    headers = engine_.Open(HeaderQuery(settings.family, settings.machineNumber));
  } catch (const std::exception& error) {
    headerError_ = error.what();
    if (engine_.Busy()) {
      List(kTableBusyLine);
      return Outcome::kHeaderQueryBusy;
    }
    List(error.what());
    return Outcome::kHeaderQueryFailed;
  }
  stages_.Lap(ScanStage::kHeaderQuery);
  firstSeen_.clear();
  seenPending_ = WalkHeaders(*headers);
  seenWith_ = settings;
  const Pending& pending = seenPending_;
  ForgetOrdersNoLongerPending(settings, pending);
  bool stopped = false;
  std::vector<Header> batch;
  for (; !headers->AtEnd() && !stopped; headers->Next()) {
    Header header{headers->Text("SN"), headers->Text("DNO"), ""};
    try {
      header.data1 = headers->Text("DATA1");
    } catch (const std::exception& error) {
      TellFailed(settings, header, error, ScanStage::kHeaderFields, "");
      throw;
    }
    batch.push_back(std::move(header));
    if (batch.size() < kBatchSize) continue;
    stopped = !ProcessBatch(settings, batch, pending);
    batch.clear();
  }
  if (!stopped && !batch.empty()) stopped = !ProcessBatch(settings, batch, pending);
  if (!stopped) {
    TellCountsOff();
    FindDrugsLeftBehind(settings, pending);
    settling_.KeepOnly(pending.sns);
    TellLongHolds(pending);
    for (auto it = sharedDnosTold_.begin(); it != sharedDnosTold_.end();) {
      auto shared = pending.dnos.find(*it);
      it = shared != pending.dnos.end() && shared->second.size() > 1 ? std::next(it) : sharedDnosTold_.erase(it);
    }
  }
  // Every header found has its line, or waits for the next scan; so has every drug left behind.
  view_.SetClearAllEnabled(!pending.sns.empty() || leftBehindListed_);
  return Outcome::kDone;
}

void Scanner::TellFailed(const ScanSettings& settings, const Header& header, const std::exception& error,
                         ScanStage stage, const std::string& file) {
  OrderOutcome failed;
  failed.kind = OrderOutcome::Kind::kFailed;
  failed.sn = header.sn;
  failed.dno = header.dno;
  failed.machineNumber = settings.machineNumber;
  failed.message = error.what();
  failed.file = file;
  failed.stage = stage;
  view_.OrderDone(failed);
}

Scanner::Outcome Scanner::LookAgain(const ScanSettings& settings) {
  if (scanning_) return Outcome::kDone;
  // Nothing of the scan before is told again.
  refusal_.clear();
  notices_.clear();
  if (firstSeen_.empty()) return Outcome::kDone;
  std::vector<Seen> seen;
  seen.swap(firstSeen_);
  const bool sameSite = settings.family == seenWith_.family && settings.linkField == seenWith_.linkField &&
                        settings.machineNumber == seenWith_.machineNumber && settings.exportDir == seenWith_.exportDir;
  if (!sameSite || (settings.state == OperatingState::kRunning && record_.NeedsMending())) return Outcome::kDone;
  ScanInProgress scan(scanning_, stopAsked_, stages_);
  recordHeld_ = false;  // the record needs no mending, or there is no look
  std::vector<Header> headers;
  lineOfSeen_.clear();
  for (const Seen& order : seen) {
    headers.push_back(order.header);
    lineOfSeen_[order.header.sn] = order.line;
  }
  relisted_.clear();
  lookLines_.clear();
  std::exception_ptr failure;
  looking_ = true;
  try {
    for (size_t at = 0; at < headers.size(); at += kBatchSize) {
      const std::vector<Header> batch(headers.begin() + at, headers.begin() + std::min(headers.size(), at + kBatchSize));
      if (!ProcessBatch(settings, batch, seenPending_)) break;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  looking_ = false;
  // The scan's list again, each order looked at in its place with what became of it now; a line
  // of no order (the record's fault) last.
  std::vector<std::string> lines;
  for (size_t line = 0; line < listed_.size(); ++line) {
    const auto now = relisted_.find(line);
    if (now == relisted_.end())
      lines.push_back(listed_[line]);
    else
      lines.insert(lines.end(), now->second.begin(), now->second.end());
  }
  lines.insert(lines.end(), lookLines_.begin(), lookLines_.end());
  {
    WaitingListInProgress list(view_, stages_);
    for (const std::string& line : lines) view_.AddWaitingLine(line);
  }
  listed_ = std::move(lines);
  if (failure) std::rethrow_exception(failure);
  return Outcome::kDone;
}

bool Scanner::OrderCameUnder(const BatchDetails& details, const Pending& pending, const std::string& dno) const {
  // A header pending now under the order number that the scan's header query did not find: its
  // drugs may be among those read for this order.
  const auto now = details.pendingHeaders.find(OrderNumberKey(dno));
  const auto then = pending.dnos.find(OrderNumberKey(dno));
  if (now == details.pendingHeaders.end()) return false;
  for (const std::string& sn : now->second)
    if (then == pending.dnos.end() || std::find(then->second.begin(), then->second.end(), sn) == then->second.end())
      return true;
  return false;
}

void Scanner::List(const std::string& line) {
  if (looking_) {
    lookLines_.push_back(line);
    return;
  }
  listed_.push_back(line);
  view_.AddWaitingLine(line);
}

Scanner::Pending Scanner::WalkHeaders(OrderResult& headers) {
  Pending pending;
  for (; !headers.AtEnd(); headers.Next()) {
    const std::string sn = headers.Text("SN");
    if (!pending.sns.insert(sn).second) ++pending.sharedSns.emplace(sn, 1).first->second;
    pending.dnos[OrderNumberKey(headers.Text("DNO"))].push_back(sn);
  }
  headers.Rewind();
  return pending;
}

bool Scanner::ProcessBatch(const ScanSettings& settings, const std::vector<Header>& batch, const Pending& pending) {
  const BatchDetails details = ReadDetails(settings, batch, pending);
  for (const Header& header : batch) {
    OrderOutcome outcome;
    try {
      outcome = ProcessHeader(settings, header, details, pending);
    } catch (const std::exception& error) {
      if (record_.NeedsMending() && !recordHeld_) List(kRecordFaultLine);
      TellFailed(settings, header, error, stage_, record_.FileName(header.sn));
      throw;
    }
    if (outcome.kind == OrderOutcome::Kind::kRefused && !outcome.busy && refusal_.empty()) refusal_ = outcome.message;
    // An order only looked at for the first time is nothing to tell; a second look follows.
    if (outcome.kind == OrderOutcome::Kind::kHeld && outcome.message.empty()) {
      view_.OrderSeen(outcome);
      if (!looking_ && !listed_.empty()) firstSeen_.push_back({header, listed_.size() - 1});
    } else {
      view_.OrderDone(outcome);
    }
    if (looking_) {  // the order's lines now, in place of the scan's
      relisted_[lineOfSeen_.at(header.sn)] = std::move(lookLines_);
      lookLines_.clear();
    }
    NoteHold(outcome);
    stages_.OrderDone(outcome.kind == OrderOutcome::Kind::kMarked);
    view_.BetweenOrders();
    stages_.Lap(ScanStage::kBetweenOrders);
    if (stopAsked_) return false;
  }
  return true;
}

namespace {

bool LinksByDno(const ScanSettings& settings) { return settings.linkField == "DNO"; }

const std::vector<DetailRow> kNoRows;
const std::vector<std::string> kNoSns;

// Whether each row's BSN names one of the headers of its order number.
bool EveryRowNamesAHeader(const std::vector<DetailRow>& rows, const std::set<std::string>& headers) {
  for (const DetailRow& row : rows) {
    const std::optional<std::string> bsn = WholeNumber(row.bsn);
    if (!bsn || !headers.count(*bsn)) return false;
  }
  return true;
}

std::string SharedSnNotice(const std::string& sn, const std::string& why) {
  return Format("MedicineBAG2 裡有多筆資料的 SN 都是 %s(%s),以 SN 標記時無法分辨,相關處方都暫不包藥。\r\n"
                "請醫院系統更正重複的 SN,更正後就會包藥。",
                sn.c_str(), why.c_str());
}

// The column of a detail row that names its order.
const char* LinkColumn(const ScanSettings& settings) { return LinksByDno(settings) ? "DNO" : "BSN"; }

// The key an order's details are found by: its order number, or its own SN.
const std::string& LinkKey(const ScanSettings& settings, const std::string& sn, const std::string& dno) {
  return LinksByDno(settings) ? dno : sn;
}

// A link value as the server compares it: an order number without its trailing blanks, an SN as
// its number. The batch's rows are filed under it.
std::string ComparedKey(const ScanSettings& settings, const std::string& link) {
  if (LinksByDno(settings)) return OrderNumberKey(link);
  return WholeNumber(link).value_or("");
}

// Which of a batch's link keys a row the server returned for `DNO in (...)` or `BSN in (...)`
// belongs to (as its ComparedKey), matched as the server matched it: trailing blanks do not
// count, a BSN is a number, and an order number that differs only in case belongs to the one key
// of the batch it folds to (never to two: two orders are never merged).
class RowOwners {
 public:
  RowOwners(const ScanSettings& settings, const std::set<std::string>& keys) : settings_(settings) {
    for (const std::string& key : keys) {
      const std::string compared = ComparedKey(settings, key);
      if (compared.empty()) continue;
      exact_.insert(compared);
      if (LinksByDno(settings)) folded_[FoldedOrderNumber(compared)].insert(compared);
    }
  }
  std::optional<std::string> Of(const std::string& link) const {
    const std::string compared = ComparedKey(settings_, link);
    if (compared.empty()) return std::nullopt;
    if (exact_.count(compared)) return compared;
    if (!LinksByDno(settings_)) return std::nullopt;
    const auto folded = folded_.find(FoldedOrderNumber(compared));
    if (folded == folded_.end() || folded->second.size() != 1) return std::nullopt;
    return *folded->second.begin();
  }

 private:
  const ScanSettings& settings_;
  std::set<std::string> exact_;
  std::map<std::string, std::set<std::string>> folded_;
};

}  // namespace

Scanner::BatchDetails Scanner::ReadDetails(const ScanSettings& settings, const std::vector<Header>& batch,
                                           const Pending& pending) {
  BatchDetails details;
  std::set<std::string> keys;
  for (const Header& header : batch) {
    if (!IsUsableSn(header.sn) || !OrderNumberNamesAFile(settings.exportDir, header.dno)) continue;
    keys.insert(LinkKey(settings, header.sn, header.dno));
  }
  if (keys.empty()) return details;
  stage_ = ScanStage::kDetailQuery;
  std::unique_ptr<OrderResult> rows;
  // The second look reads the pending headers under the order numbers too, in the same statement.
  const bool withHeaders = looking_ && LinksByDno(settings);
  try {
    const std::vector<std::string> keyList(keys.begin(), keys.end());
    rows = engine_.Open(withHeaders ? LookBatchQuery(settings.family, settings.machineNumber, keyList)
                                    : DetailBatchQuery(settings.family, settings.linkField, settings.machineNumber, keyList));
    const RowOwners owners(settings, keys);
    for (; !rows->AtEnd(); rows->Next()) {
      const std::optional<std::string> key = owners.Of(rows->Text(LinkColumn(settings)));
      if (!key) continue;
      if (withHeaders) {
        const std::string kind = rows->Text("KIND");
        if (kind == "H" || kind == "h") {
          details.pendingHeaders[*key].insert(rows->Text("SN"));
          continue;
        }
      }
      details.byKey[*key].push_back({rows->Text("SN"), rows->Text("BSN"), rows->Text("DATA1")});
    }
    if (LinksByDno(settings)) ReadHeadersOfOrderNumbers(settings, pending, details);
  } catch (const std::exception& error) {
    if (engine_.ConnectionLost()) {
      // The connection's fault: the scan ends at the batch's first order.
      TellFailed(settings, batch.front(), error, ScanStage::kDetailQuery, "");
      throw;
    }
    details.byKey.clear();
    details.error = error.what();
    details.busy = engine_.Busy();
  }
  stages_.Lap(ScanStage::kDetailQuery);
  return details;
}

void Scanner::ForgetOrdersNoLongerPending(const ScanSettings& settings, const Pending& pending) {
  if (record_.InFlight() == 0) return;
  // Each order forgotten is told with its fate: one marked just before the program ended, or
  // marked by someone else meanwhile, has no other line in the log.
  for (const OrderRecord::Forgotten& order :
       record_.KeepOnlyPending(QueryKey(settings.family, settings.machineNumber), pending.sns)) {
    // An order of an older record kept no query: which machine it was for is not known.
    view_.OrderDone({order.delivered ? OrderOutcome::Kind::kGone : OrderOutcome::Kind::kWithdrawn, order.sn,
                     OrderNumberOfExchangeFile(order.final), order.query.empty() ? "?" : settings.machineNumber,
                     order.final});
  }
}

OrderOutcome Scanner::ProcessHeader(const ScanSettings& settings, const Header& header, const BatchDetails& details,
                                    const Pending& pending) {
  stage_ = ScanStage::kHeaderFields;
  OrderOutcome outcome;
  outcome.dno = header.dno;
  outcome.sn = header.sn;
  outcome.machineNumber = settings.machineNumber;
  const std::string& dno = outcome.dno;
  const std::string& sn = outcome.sn;
  const std::string name = BagName(settings.family, header.data1);
  outcome.kind = OrderOutcome::Kind::kSkipped;
  if (!IsUsableSn(sn)) {
    List(name + kUnusableSnMarker);
    outcome.message = "SN is not a number";
    return outcome;
  }
  if (!OrderNumberNamesAFile(settings.exportDir, dno)) {
    List(name + kUnusableDnoMarker);
    outcome.message = "DNO cannot name a file";
    return outcome;
  }
  if (const auto shared = pending.sharedSns.find(sn); shared != pending.sharedSns.end())
    return SharedSn(outcome, name, sn, Format("有 %d 筆待處理的處方都是 SN %s", shared->second, sn.c_str()));
  if (looking_ && LinksByDno(settings) && details.error.empty() && OrderCameUnder(details, pending, dno))
    return Held(outcome, name, kSettlingMarker, "");  // the next scan sees both orders
  const std::set<std::string>& headersOfDno = details.HeadersOf(OrderNumberKey(dno));
  const auto found = details.byKey.find(ComparedKey(settings, LinkKey(settings, sn, dno)));
  const std::vector<DetailRow>& rowsFound = found == details.byKey.end() ? kNoRows : found->second;
  if (const int sharing = LinksByDno(settings) ? static_cast<int>(pending.dnos.at(OrderNumberKey(dno)).size()) : 1;
      sharing > 1 && (!details.error.empty() || !EveryRowNamesAHeader(rowsFound, headersOfDno))) {
    // Its drugs are found by order number, and so are the other order's: unless each row names
    // its header by its BSN, which rows are whose cannot be told, so neither is packed until only
    // one is pending.
    if (sharedDnosTold_.insert(OrderNumberKey(dno)).second)
      notices_.push_back(Format("批價序號 %s 有 %d 筆待處理的處方,無法分辨各自的藥品,都暫不包藥。\r\n"
                                "請醫院系統撤回或處理其中一筆,剩下一筆時就會包藥。",
                                dno.c_str(), sharing));
    return Held(outcome, name, kSharedDnoMarker,
                Format("批價序號重複(%d 筆待處理處方),無法分辨藥品", sharing));
  }

  const bool running = settings.state == OperatingState::kRunning;
  const bool alreadyWritten = record_.Written(sn);
  stages_.Lap(ScanStage::kHeaderFields);
  stage_ = ScanStage::kDetailQuery;
  if (!details.error.empty()) return RefusedFor(outcome, name, ScanStage::kDetailQuery, details.error, details.busy);
  OrderDrugs drugs = SplitByOwner(settings.linkField, sn, rowsFound, headersOfDno);
  if (!alreadyWritten && drugs.own.empty()) {
    // Packed without drugs, or held as having only another order's, on the batch's word alone it
    // would be where the program's matching and the server's part: the order's own detail query
    // asks the server itself.
    try {
      const std::vector<DetailRow> rows = OrderDetails(settings, header);
      BatchDetails confirmed;
      if (LinksByDno(settings) && headersOfDno.empty()) {
        // Rows the batch did not find: whose each is, by its BSN, asked of them alone.
        confirmed.byKey[OrderNumberKey(dno)] = rows;
        ReadHeadersOfOrderNumbers(settings, pending, confirmed);
      }
      drugs = SplitByOwner(settings.linkField, sn, rows,
                           headersOfDno.empty() ? confirmed.HeadersOf(OrderNumberKey(dno)) : headersOfDno);
    } catch (const std::exception& error) {
      return Refused(outcome, name, ScanStage::kDetailQuery, error.what());
    }
  }
  const std::vector<std::string> ownSns = drugs.OwnSns();
  for (const std::string& detailSn : ownSns)
    if (!IsUsableSn(detailSn)) {
      List(name + kUnusableSnMarker);
      outcome.message = "SN of a detail row is not a number: " + detailSn;
      return outcome;
    }
  // Its drugs are marked by SN under its link: another row there with one of their SNs would be
  // marked with them, or instead of them.
  std::map<std::string, int> rowsPerSn;
  for (const auto* rows : {&drugs.own, &drugs.others})
    for (const DetailRow& row : *rows) ++rowsPerSn[row.sn];
  for (const std::string& detailSn : ownSns)
    if (rowsPerSn[detailSn] > 1)
      return SharedSn(outcome, name, detailSn,
                      Format("有 %d 筆藥品資料都是 SN %s", rowsPerSn[detailSn], detailSn.c_str()));
  Marking marking;
  marking.detailSns = ownSns;
  if (alreadyWritten) {
    // Its file was made before: what its marking takes is what is in that file. Rows changed since
    // make a new file, unless the machine may have had this one.
    const std::optional<std::vector<std::string>> inFile = record_.DetailSns(sn);
    if (inFile && *inFile != ownSns) {
      if (!record_.Placed(sn)) return DrugsChanged(outcome, name);
      marking.detailSns = *inFile;
      marking.check = false;
    }
    if (record_.Placed(sn)) marking.check = false;
  } else {
    if (drugs.own.empty() && !drugs.others.empty())
      return Held(outcome, name, kOthersDrugsMarker,
                  Format("找到的 %d 筆藥品的 BSN 都不是本處方的 SN", static_cast<int>(drugs.others.size())));
    const bool rowByRow = settling_.RowByRow(), quick = settling_.Quick();
    const DetailSettling::Verdict verdict = settling_.Observe(sn, ownSns, clock_.SteadyMs());
    if (!rowByRow && settling_.RowByRow()) TellRowByRow("DNO=" + dno);
    if (!quick && settling_.Quick())
      view_.Note(Format("醫院系統是整筆儲存處方的 (%d 筆處方第一次讀到時藥品已齊全, 一輪之後也沒有改變): "
                        "之後新處方在第二次確認 (約 %.1f 秒後) 藥品不變就包藥",
                        DetailSettling::kWholeOrdersToTrust, kSecondLookMs / 1000.0));
    switch (verdict) {
      case DetailSettling::Verdict::kSettled:
        break;
      case DetailSettling::Verdict::kFirstSeen:
        return Held(outcome, name, kSettlingMarker, "");
      case DetailSettling::Verdict::kArriving:
        return Held(outcome, name, kDrugsArrivingMarker,
                    Format("藥品資料仍在變動(這次 %d 筆)", static_cast<int>(ownSns.size())));
      case DetailSettling::Verdict::kNoDrugs:
        return Held(outcome, name, kNoDrugsYetMarker, "尚未收到藥品資料");
    }
  }
  stages_.Lap(ScanStage::kDetailQuery);

  stage_ = ScanStage::kFile;
  // A file another program holds open holds the order for a later scan, never the window or
  // the orders behind it.
  if (running && !alreadyWritten && !WriteFile(settings, dno, sn, header.data1, drugs))
    return Waiting(outcome, name, Placement::Kind::kHeld);
  if (running) outcome.file = record_.FileName(sn);
  outcome.leftover = record_.TakeLeftover(sn);
  stages_.Lap(ScanStage::kFile);

  const std::string line =
      name + "   " + std::to_string(marking.detailSns.size()) + "藥" + (running ? "(*)" : "");
  if (settings.state == OperatingState::kDisconnected) {  // waits for Running
    List(line);
    outcome.kind = OrderOutcome::Kind::kListed;
    return outcome;
  }
  // Paused writes nothing the machine can see: a staged file left by an earlier try goes first.
  if (!running && !record_.Withdraw(sn)) return Waiting(outcome, name, Placement::Kind::kHeld);
  // What is left of it in the record was placed by an earlier Running scan: the machine has its file.
  if (!running) outcome.file = record_.FileName(sn);
  return Take(outcome, name, line, running, settings, marking);
}

OrderOutcome Scanner::Take(OrderOutcome outcome, const std::string& name, const std::string& line, bool running,
                           const ScanSettings& settings, const Marking& marking) {
  const std::string& sn = outcome.sn;
  stage_ = ScanStage::kMarking;
  // The row decides who packs the order: the header is taken from pending to handled, with its
  // details, in a transaction that only becomes visible with the commit. The file is placed inside
  // it, so the machine only ever sees the file of an order this bridge has taken: one withdrawn,
  // handled by hand or taken by another bridge meanwhile changes no row, and gets no bag.
  std::unique_ptr<OrderTransaction> taking;
  try {
    taking = engine_.Begin();
    const long headers = taking->Run(MarkHeaderHandled(sn));
    // The count decides the order's fate, so one that cannot be right is never taken on trust.
    if (marking.check) ++countsAsked_;
    if (headers == 0) {
      taking.reset();  // nothing of it takes effect
      if (marking.check && HeaderStillPending(sn))
        return CountsOff(outcome, name, kCountsOffMarker, "標記表頭時資料庫回報 0 列,但表頭仍是待處理");
      return NoLongerPending(outcome, name);
    }
    if (headers < 0 && marking.check) {
      taking.reset();
      return CountsOff(outcome, name, kCountsOffMarker, "資料庫沒有回報標記表頭的列數,無法確定處方仍待處理");
    }
    if (headers > 1) {
      // Another header under its SN, not this machine's pending order (or its query would have
      // found it): marked by this marking, it would get no bag of its own. Or a count that is not
      // the statement's own: which, the scan's end tells by how many orders it befell.
      taking.reset();
      const std::string why = Format("標記表頭時資料庫回報 %ld 列: SN %s 還有其他表頭使用", headers, sn.c_str());
      countedSharedSns_.emplace(sn, why);
      return CountsOff(outcome, name, kSharedSnMarker, "SN重複: " + why);
    }
    // Together: a header marked without its details would leave them pending for good. Only the
    // rows in the bag are marked, by their SNs, and only while they are all still its rows:
    // otherwise the order is read again, its rows as they are now. (A row that arrived since the
    // read stays pending, and is told as a drug left behind: finding it here would cost a pass
    // over a table without an index on the link field, for every order.)
    if (!marking.detailSns.empty()) {
      const long marked = taking->Run(MarkDetailsRead(settings.family, settings.linkField, settings.machineNumber,
                                                      outcome.dno, sn, marking.detailSns));
      if (marking.check && marked < 0) {
        taking.reset();
        return CountsOff(outcome, name, kCountsOffMarker, "資料庫沒有回報標記藥品的列數,無法確定藥品仍是這一包的");
      }
      if (marking.check && marked != static_cast<long>(marking.detailSns.size())) {
        taking.reset();
        ++countsOff_;
        return DrugsChanged(outcome, name,
                            Format("藥品資料在標記前變動(標記 %ld 列,這包有 %d 筆),重新讀取", marked,
                                   static_cast<int>(marking.detailSns.size())));
      }
    }
    // The rows now marked, and so locked against change until the commit, must hold the texts
    // the bag was made of: a dose changed since the read would otherwise be marked handled while
    // the machine packs the old one.
    if (running && marking.check && record_.Written(sn) && !record_.BagSum(sn).empty()) {
      const std::optional<std::string> bag = BagAsMarked(settings, outcome, marking);
      if (!bag) {
        // Two rows of its header's or a drug's SN and kind under its key: which was marked, and
        // which holds the bag's text, cannot be told.
        taking.reset();
        return SharedSn(outcome, name, sn, Format("處方 %s 的表頭或藥品有重複的 SN", outcome.dno.c_str()));
      }
      if (BagChecksum(*bag) != record_.BagSum(sn)) {
        taking.reset();
        return DrugsChanged(outcome, name, "處方或藥品內容在標記前變動,重新讀取", false);
      }
    }
  } catch (const std::exception& error) {
    return Refused(outcome, line, ScanStage::kMarking, error.what());
  }
  stages_.Lap(ScanStage::kMarking);
  if (running && record_.Written(sn)) {
    stage_ = ScanStage::kFile;
    // A name the machine has not yet taken away, or a file another program holds open, rolls the
    // taking back: the order waits for a later scan.
    Placement::Kind placed;
    const std::string staged = record_.StagedName(sn);
    try {
      placed = record_.Place(sn);
      if (placed == Placement::Kind::kFolderAway) throw Error("Cannot reach the exchange file " + staged);
    } catch (const std::exception& error) {
      // The record could not say the rename was under way: nothing was tried, and the scan ends
      // with the record's box, as when a file cannot be recorded written.
      if (record_.NeedsMending()) throw;
      // Its staged file is in a folder that does not answer: the order waits for it, rolled back,
      // and holds none of the orders behind it (a new order whose folder is away ends the scan
      // when its file is made).
      List(name + kFolderAwayMarker);
      outcome.kind = OrderOutcome::Kind::kWaiting;
      outcome.folderAway = true;
      outcome.message = error.what();
      return outcome;
    }
    if (placed == Placement::Kind::kVanished) return StagedFileVanished(outcome, name, staged);
    if (placed == Placement::Kind::kDenied) {
      // Not another program's moment: nothing changes until IT grants the right, so it is said.
      if (deniedTold_.insert(settings.exportDir).second)
        notices_.push_back(Format("無法把交換檔移入包藥機資料夾 %s: 本程式的使用者可以在這個資料夾寫入檔案,"
                                  "但沒有刪除(改名)檔案的權限。\r\n請IT在這個資料夾給本程式的使用者「修改」權限;"
                                  "在那之前處方都留在待處理,不會包藥。",
                                  settings.exportDir.c_str()));
      List(name + kRenameDeniedMarker);
      outcome.kind = OrderOutcome::Kind::kWaiting;
      outcome.denied = true;
      outcome.message = "使用者沒有在交換檔資料夾刪除(改名)檔案的權限,需要「修改」權限";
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
  outcome.kind = OrderOutcome::Kind::kMarked;
  outcome.paused = !running;
  outcome.drugs = static_cast<int>(marking.detailSns.size());
  outcome.markSeq = record_.Marked(outcome, clock_.Now());
  if (packedKeys_.size() >= kPackedKeysKept) packedKeys_.clear();
  packedKeys_.insert(ComparedKey(settings, LinkKey(settings, sn, outcome.dno)));
  vanishedTimes_.erase(sn);
  List(line);
  stages_.Lap(ScanStage::kWaitingLine);
  return outcome;
}

OrderOutcome Scanner::Held(OrderOutcome outcome, const std::string& name, const char* marker, const std::string& why) {
  List(name + marker);
  outcome.kind = OrderOutcome::Kind::kHeld;
  outcome.message = why;
  return outcome;
}

void Scanner::TellRowByRow(const std::string& order) {
  view_.Note(Format("醫院系統是逐筆分開儲存處方的 (處方 %s 的藥品在讀取之後才出現或改變): "
                    "之後每筆處方的藥品資料要 %d 秒不變才包藥",
                    order.c_str(), static_cast<int>(DetailSettling::kRowByRowSettleMs / 1000)));
}

OrderOutcome Scanner::DrugsChanged(OrderOutcome outcome, const std::string& name, const std::string& why,
                                   bool rowsCame) {
  settling_.Forget(outcome.sn);
  // Rows that came after the order was read are a system saving row by row; a text edited is not.
  if (rowsCame && !settling_.RowByRow()) {
    settling_.DrugCameLate();
    TellRowByRow("DNO=" + outcome.dno);
  }
  // Its file, not placed, is of rows that are no longer its rows: it goes, and the order is
  // written anew once its rows have settled. Held by another program, it stays recorded and
  // goes with a later scan.
  if (record_.Written(outcome.sn)) record_.Release(outcome.sn);
  return Held(outcome, name, kDrugsArrivingMarker, why);
}

void Scanner::ReadHeadersOfOrderNumbers(const ScanSettings& settings, const Pending& pending, BatchDetails& details) {
  // Whose a row is, by its BSN, is asked only where it is in doubt: an order number that more
  // than one pending order carries, or a row whose BSN is a number other than its order's SN.
  std::set<std::string> asked;
  for (const auto& [key, rows] : details.byKey) {
    const std::vector<std::string>& pendingSns = pending.dnos.count(key) ? pending.dnos.at(key) : kNoSns;
    bool doubt = pendingSns.size() > 1;
    for (const DetailRow& row : rows) {
      const std::optional<std::string> bsn = WholeNumber(row.bsn);
      if (bsn && *bsn != "0" && !(pendingSns.size() == 1 && SameNumber(row.bsn, pendingSns.front()))) doubt = true;
    }
    if (doubt) asked.insert(key);
  }
  if (asked.empty()) return;
  std::unique_ptr<OrderResult> headers = engine_.Open(HeadersOfOrderNumbers({asked.begin(), asked.end()}));
  const RowOwners owners(settings, asked);
  for (; !headers->AtEnd(); headers->Next())
    if (const std::optional<std::string> key = owners.Of(headers->Text("DNO")))
      if (const std::optional<std::string> sn = WholeNumber(headers->Text("SN"))) details.headersByDno[*key].insert(*sn);
}

void Scanner::NoteHold(const OrderOutcome& outcome) {
  switch (outcome.kind) {
    case OrderOutcome::Kind::kHeld:
    case OrderOutcome::Kind::kWaiting:
    case OrderOutcome::Kind::kRefused:
    case OrderOutcome::Kind::kSkipped: {
      // An order only looked at once waits a scan by design; anything longer is a hold.
      Hold& hold = holds_.emplace(outcome.sn, Hold{clock_.SteadyMs(), false, ""}).first->second;
      if (!outcome.message.empty()) hold.why = outcome.dno + ": " + outcome.message;
      break;
    }
    default:
      holds_.erase(outcome.sn);
  }
}

void Scanner::TellLongHolds(const Pending& pending) {
  const std::int64_t now = clock_.SteadyMs();
  std::vector<std::string> newly;
  heldLong_ = 0;
  for (auto it = holds_.begin(); it != holds_.end();) {
    if (!pending.sns.count(it->first)) {
      it = holds_.erase(it);
      continue;
    }
    Hold& hold = it->second;
    if (now - hold.since >= kHoldTellMs && !hold.why.empty()) {
      ++heldLong_;
      if (!hold.told) newly.push_back(hold.why);
      hold.told = true;
    }
    ++it;
  }
  if (newly.empty()) return;
  std::string list;
  for (size_t i = 0; i < newly.size() && i < 10; ++i) list += "\r\n" + newly[i];
  if (newly.size() > 10) list += Format("\r\n... 還有 %d 筆", static_cast<int>(newly.size() - 10));
  notices_.push_back(Format("有 %d 筆處方已超過 %d 分鐘沒有包藥 (處方號: 原因):%s\r\n等候清單與日誌有每一筆的情形。",
                            static_cast<int>(newly.size()), static_cast<int>(kHoldTellMs / 60000), list.c_str()));
}

std::vector<DetailRow> Scanner::OrderDetails(const ScanSettings& settings, const Header& header) {
  std::unique_ptr<OrderResult> rows =
      engine_.Open(DetailQuery(settings.family, settings.linkField, settings.machineNumber, header.dno, header.sn));
  std::vector<DetailRow> found;
  for (; !rows->AtEnd(); rows->Next()) found.push_back({rows->Text("SN"), rows->Text("BSN"), rows->Text("DATA1")});
  return found;
}

OrderOutcome Scanner::CountsOff(OrderOutcome outcome, const std::string& name, const char* marker,
                                const std::string& why) {
  ++countsOff_;
  return Held(outcome, name, marker, why);
}

bool Scanner::HeaderStillPending(const std::string& sn) {
  return !engine_.Open(PendingHeader(sn))->AtEnd();
}

void Scanner::TellCountsOff() {
  // Every order's count wrong, scan after scan: not the orders, but what answers for the table.
  if (countsAsked_ >= 2 && countsOff_ == countsAsked_) {
    if (!countsOffTold_)
      notices_.push_back(Format(
          "這次掃描的 %d 筆處方,標記時資料庫回報的列數都不符,都暫不包藥。\r\n最可能的原因是 MedicineBAG2 上的"
          "觸發程序(trigger)回報了自己的列數,或伺服器設定了 NOCOUNT: 請資料庫管理員在觸發程序開頭加上 "
          "SET NOCOUNT ON,或檢查伺服器的 user options。",
          countsAsked_));
    countsOffTold_ = true;
    return;
  }
  if (countsOff_ < countsAsked_) countsOffTold_ = false;
  for (const auto& [sn, why] : countedSharedSns_)
    if (sharedSnsTold_.insert(sn).second) notices_.push_back(SharedSnNotice(sn, why));
}

OrderOutcome Scanner::SharedSn(OrderOutcome outcome, const std::string& name, const std::string& sn,
                               const std::string& why) {
  if (sharedSnsTold_.insert(sn).second) notices_.push_back(SharedSnNotice(sn, why));
  return Held(outcome, name, kSharedSnMarker, "SN重複: " + why);
}

std::optional<std::string> Scanner::BagAsMarked(const ScanSettings& settings, const OrderOutcome& outcome,
                                                const Marking& marking) {
  std::unique_ptr<OrderResult> rows = engine_.Open(BagRowsQuery(
      settings.family, settings.linkField, settings.machineNumber, outcome.dno, outcome.sn, marking.detailSns));
  std::vector<std::string> headers;
  std::map<std::string, std::vector<std::string>> details;
  for (; !rows->AtEnd(); rows->Next()) {
    const std::string kind = rows->Text("KIND");
    if (kind == "H" || kind == "h")
      headers.push_back(rows->Text("DATA1"));
    else
      details[rows->Text("SN")].push_back(rows->Text("DATA1"));
  }
  if (headers.size() > 1) return std::nullopt;
  if (headers.empty()) return "";  // gone: no bag can be its text
  std::vector<std::string> texts;
  for (const std::string& detailSn : marking.detailSns) {
    const auto found = details.find(detailSn);
    if (found == details.end()) return "";
    if (found->second.size() != 1) return std::nullopt;
    texts.push_back(found->second.front());
  }
  return BagContent(settings.family, headers.front(), texts);
}

OrderOutcome Scanner::StagedFileVanished(OrderOutcome outcome, const std::string& name, const std::string& staged) {
  List(name + kStagedVanishedMarker);
  outcome.kind = OrderOutcome::Kind::kWaiting;
  outcome.vanished = true;
  outcome.message = Format("暫存檔 %s 在移入前就不見了(防毒軟體隔離、其他程式移走,或資料夾被換掉),"
                           "包藥機沒有收到這包,下次掃描重新輸出",
                           staged.c_str());
  // Once is a moment's scanner; again and again, nothing reaches the machine until someone looks.
  if (++vanishedTimes_[outcome.sn] >= 3 && !vanishedTold_) {
    vanishedTold_ = true;
    notices_.push_back(Format("交換檔在移入包藥機資料夾前一再被拿走(例如訂單 %s 已 %d 次): %s\r\n"
                              "包藥機沒有收到這些處方,本程式會一直重新輸出。請檢查防毒軟體的隔離紀錄"
                              "(請把這個資料夾列為例外),以及是否有其他程式清除這個資料夾。",
                              outcome.dno.c_str(), vanishedTimes_[outcome.sn], staged.c_str()));
  }
  return outcome;
}

void Scanner::FindDrugsLeftBehind(const ScanSettings& settings, const Pending& pending) {
  std::set<std::string> pendingKeys;
  if (LinksByDno(settings))
    for (const auto& entry : pending.dnos) pendingKeys.insert(entry.first);
  else
    pendingKeys = pending.sns;
  struct Group {
    long rows = 0;
    long lastSn = 0;
  };
  std::map<std::string, Group> strays;
  try {
    std::unique_ptr<OrderResult> links =
        engine_.Open(PendingDetailLinks(settings.family, settings.linkField, settings.machineNumber));
    const RowOwners owners(settings, pendingKeys);
    for (; !links->AtEnd(); links->Next()) {
      const std::string key = links->Text("LINK");
      // A row with no usable link names no order at all; only an order gone from pending is told.
      if (owners.Of(key) || (!LinksByDno(settings) && !WholeNumber(key))) continue;
      strays[key] = {std::strtol(links->Text("DETAILS").c_str(), nullptr, 10),
                     std::strtol(links->Text("LASTSN").c_str(), nullptr, 10)};
    }
  } catch (const std::exception&) {
    if (engine_.ConnectionLost()) throw;
    return;  // tried again next scan; nothing is packed or marked by this look
  }
  const std::int64_t now = clock_.SteadyMs();
  // What the program found pending at its first look is the past's (the previous program left its
  // details pending for years at some hospitals): one summary, then only what is added to it.
  if (!leftBehindLooked_) {
    leftBehindLooked_ = true;
    long rows = 0;
    long oldest = 0;
    for (const auto& [key, group] : strays) {
      leftBehind_[key] = {now, group.lastSn, group.rows, group.lastSn, true, 0, {}, {}};
      rows += group.rows;
      oldest = oldest == 0 ? group.lastSn : std::min(oldest, group.lastSn);
    }
    if (!strays.empty()) TellLeftovers(settings, rows, static_cast<long>(strays.size()), oldest);
  }
  for (auto it = leftBehind_.begin(); it != leftBehind_.end();)
    it = strays.count(it->first) ? std::next(it) : leftBehind_.erase(it);
  // A drug pending under an order this run packed was saved after its bag was made.
  for (const auto& [key, group] : strays) {
    if (settling_.RowByRow() || leftBehind_.count(key) || !packedKeys_.count(ComparedKey(settings, key))) continue;
    settling_.DrugCameLate();
    TellRowByRow(std::string(LinkColumn(settings)) + "=" + key);
  }
  // Due: keys whose rows are to be read (again): never read, a row handled by hand (the ones
  // still pending stay listed), or rows added, once they have waited as long as a new key's (an
  // order's drugs may be saved a moment before its header).
  std::set<std::string> due;
  for (const auto& [key, group] : strays) {
    Stray& stray = leftBehind_.emplace(key, Stray{now, 0, 0, 0, false, 0, {}, {}}).first->second;
    if (!stray.read) {
      if (now - stray.since < DetailSettling::kNoDrugsWaitMs) continue;
    } else if (group.rows == stray.rowsAtRead && group.lastSn == stray.lastSn) {
      stray.grownSince = 0;
      continue;
    } else if (group.rows > stray.rowsAtRead || group.lastSn > stray.lastSn) {
      if (stray.grownSince == 0) stray.grownSince = now;
      if (now - stray.grownSince < DetailSettling::kNoDrugsWaitMs) continue;
    }
    due.insert(key);
  }
  const std::vector<std::string> dueKeys(due.begin(), due.end());
  std::vector<std::string> orders;
  size_t count = 0;
  std::map<std::string, std::vector<DetailRow>> fresh;  // the due keys' rows as read now
  try {
    for (size_t from = 0; from < dueKeys.size(); from += kBatchSize) {
      const std::vector<std::string> batch(dueKeys.begin() + from,
                                           dueKeys.begin() + std::min(dueKeys.size(), from + kBatchSize));
      std::unique_ptr<OrderResult> rows =
          engine_.Open(PendingDetailsOf(settings.family, settings.linkField, settings.machineNumber, batch));
      for (; !rows->AtEnd(); rows->Next()) {
        const std::string key = rows->Text(LinkColumn(settings));
        if (!due.count(key)) continue;
        Stray& stray = leftBehind_[key];
        DetailRow row{rows->Text("SN"), rows->Text("BSN"), rows->Text("DATA1")};
        if (std::strtol(row.sn.c_str(), nullptr, 10) <= stray.pastUpTo) continue;
        fresh[key].push_back(row);
        if (stray.toldSns.count(row.sn)) continue;
        stray.toldSns.insert(row.sn);
        OrderOutcome outcome;
        outcome.kind = OrderOutcome::Kind::kLeftBehind;
        outcome.sn = row.sn;
        outcome.dno = rows->Text("DNO");
        outcome.machineNumber = settings.machineNumber;
        outcome.message = row.data1;
        view_.OrderDone(outcome);
        if (orders.empty() || orders.back() != std::string(LinkColumn(settings)) + " " + key)
          orders.push_back(std::string(LinkColumn(settings)) + " " + key);
        ++count;
      }
    }
    for (const std::string& key : due) {
      Stray& stray = leftBehind_[key];
      stray.read = true;
      stray.rows = std::move(fresh[key]);
      stray.rowsAtRead = strays[key].rows;
      stray.lastSn = strays[key].lastSn;
      stray.grownSince = 0;
    }
  } catch (const std::exception&) {
    if (engine_.ConnectionLost()) throw;  // otherwise read again by the next scan
  }
  if (count > 0) {
    std::string names;
    for (size_t i = 0; i < orders.size() && i < 20; ++i) names += (names.empty() ? "" : ", ") + orders[i];
    if (orders.size() > 20) names += Format(" ... (共 %d 個)", static_cast<int>(orders.size()));
    notices_.push_back(Format("有 %d 筆藥品資料仍是待處理,但它們的處方已不是待處理(撤回或已處理),"
                              "這些藥品沒有包也沒有標記: %s\r\n請藥局與醫院系統確認這些處方。",
                              static_cast<int>(count), names.c_str()));
  }
  // Listed while they stay pending: the rows told since the program started, not the past's.
  size_t listed = 0;
  for (const auto& [key, stray] : leftBehind_)
    for (const DetailRow& row : stray.rows) {
      if (++listed > kLeftBehindListed) break;
      List(std::string(LinkColumn(settings)) + " " + key + " SN " + row.sn + kLeftBehindMarker);
    }
  if (listed > kLeftBehindListed)
    List(Format("... 還有 %d 筆藥品留在待處理", static_cast<int>(listed - kLeftBehindListed)));
  leftBehindListed_ = listed > 0;
}

void Scanner::TellLeftovers(const ScanSettings& settings, long rows, long keys, long oldest) {
  const std::string link = LinkColumn(settings);
  const std::string statement =
      DetailsWithoutPendingOrder(settings.family, settings.linkField, settings.machineNumber, "*") + " Order by d.SN";
  OrderOutcome summary;
  summary.kind = OrderOutcome::Kind::kLeftBehind;
  summary.machineNumber = settings.machineNumber;
  summary.message = Format("啟動時已有 %ld 筆待處理的藥品資料,分屬 %ld 個%s,它們的處方已不是待處理(最舊的 SN %ld 起)。"
                           "本程式不包也不標記它們,之後只通報新增的。檢視它們的查詢: %s",
                           rows, keys, link == "DNO" ? "批價序號" : "處方 SN", oldest, statement.c_str());
  view_.OrderDone(summary);
  notices_.push_back(Format("MedicineBAG2 裡有 %ld 筆待處理的藥品資料(分屬 %ld 個%s),它們的處方已不是待處理,"
                            "多半是以前的程式留下的。本程式不包也不標記它們。\r\n請IT確認後處理(查詢方法寫在日誌裡)。",
                            rows, keys, link == "DNO" ? "批價序號" : "處方 SN"));
}

OrderOutcome Scanner::NoLongerPending(OrderOutcome outcome, const std::string& name) {
  List(name + kNoLongerPendingMarker);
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
  return RefusedFor(outcome, line, stage, message, engine_.Busy());
}

OrderOutcome Scanner::RefusedFor(OrderOutcome outcome, const std::string& line, ScanStage stage,
                                 const std::string& message, bool busy) {
  outcome.message = message;
  outcome.busy = busy;
  // Its file, if written, stays recorded and is never written again; the next scan retries it.
  List(line + (busy ? kLockedMarker : kRefusedMarker));
  outcome.kind = OrderOutcome::Kind::kRefused;
  outcome.stage = stage;
  return outcome;
}

OrderOutcome Scanner::Waiting(OrderOutcome outcome, const std::string& name, Placement::Kind why) {
  const bool held = why == Placement::Kind::kHeld;
  List(name + (held ? kFileHeldMarker : kNameTakenMarker));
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
                        const std::string& header, const OrderDrugs& drugs) {
  const bool jvm = settings.family == kFamilyJvm;
  if (!jvm && drugs.own.empty()) return true;  // a line file without lines is not made
  std::vector<std::string> details;
  for (const DetailRow& row : drugs.own) details.push_back(row.data1);
  const std::string content = BagContent(settings.family, header, details);
  if (recordHeld_) return false;
  const ExchangeFilePaths paths = files_.PathsFor(settings.exportDir, dno, sn);
  if (!record_.FileBegun(sn, paths.staged, QueryKey(settings.family, settings.machineNumber))) {
    recordHeld_ = record_.NeedsMending();  // the record, not only this order's earlier file
    return false;
  }
  try {
    if (jvm)
      files_.StageJvmFile(paths, content);
    else
      files_.StageLineFile(paths, LineFileLines(header, details));
  } catch (...) {
    record_.FileAbandoned(sn);
    throw;
  }
  record_.FileWritten(sn, paths.final, drugs.OwnSns(), BagChecksum(content));
  return true;
}
