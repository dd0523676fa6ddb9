// The record of orders in flight: lines appended as each order moves on, read back at start.
#include "app/order_record.h"

#include <algorithm>
#include <cctype>

#include "base/error.h"
#include "base/text.h"

namespace {

constexpr char kBegun = 'B';
constexpr char kWritten = 'W';
constexpr char kMarked = 'M';
constexpr char kPlacedTag = 'P';
constexpr char kRenaming = 'R';
constexpr char kNotRenamed = 'U';
constexpr char kLogged = 'L';
constexpr const char* kLineEnd = "\r\n";

// One line of the record: its fields joined by tabs, their checksum, CR LF.
std::string RecordLine(char tag, const std::string& sn, const std::vector<std::string>& paths = {}) {
  std::string fields = std::string(1, tag) + "\t" + sn;
  for (const std::string& path : paths) fields += "\t" + EscapeRecordField(path);
  return fields + "\t" + RecordChecksum(fields) + kLineEnd;
}

bool IsCount(const std::string& field) {
  if (field.empty() || field.size() > 9) return false;
  for (char c : field)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of a field IsCount accepts.
unsigned long CountOf(const std::string& field) {
  unsigned long value = 0;
  for (char c : field) value = value * 10 + static_cast<unsigned long>(c - '0');
  return value;
}

std::vector<std::string> SplitFields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    fields.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}

std::string JoinDetailSns(const std::vector<std::string>& sns) {
  std::string joined;
  for (const std::string& sn : sns) joined += (joined.empty() ? "" : ",") + sn;
  return joined;
}

std::vector<std::string> SplitDetailSns(const std::string& field) {
  return field.empty() ? std::vector<std::string>{} : SplitFields(field, ',');  // a file without details
}

// The "written" line of an order. One with the bag's checksum is of a version that proves each
// rename with a line of its own; the older forms are kept as they were read.
std::string WrittenLine(const std::string& sn, const std::string& staged, const std::string& final,
                        const std::string& query, const std::optional<std::vector<std::string>>& detailSns,
                        const std::string& bagSum) {
  std::vector<std::string> fields{staged, final, query};
  if (detailSns) fields.push_back(JoinDetailSns(*detailSns));
  if (detailSns && !bagSum.empty()) fields.push_back(bagSum);
  return RecordLine(kWritten, sn, fields);
}

}  // namespace

std::string RecordFileName(const std::string& programFileName) {
  return programFileName.substr(0, programFileName.rfind('.')) + ".pending";
}

std::string QueryKey(const std::string& family, const std::string& machineNumber) {
  return family + "|" + machineNumber;
}

std::string RecordChecksum(const std::string& bytes) { return Fnv1aHex32(bytes); }

std::string EscapeRecordField(const std::string& text) {
  std::string field;
  for (char c : text) {
    if (c == '\t' || c == '\r' || c == '\n' || c == '%')
      field += Format("%%%02X", static_cast<unsigned char>(c));
    else
      field += c;
  }
  return field;
}

std::string UnescapeRecordField(const std::string& field) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size() && hex(field[i + 1]) && hex(field[i + 2])) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += field[i];
    }
  }
  return text;
}

OrderRecord::Recovery OrderRecord::Recover() {
  std::string text;
  try {
    text = file_.Read();
  } catch (const std::exception& why) {
    throw Fault("讀取", why);
  }
  read_ = false;
  orders_.clear();
  unlogged_.clear();
  lastMarking_ = loggedOnDisk_ = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t lineStart = at;
    const size_t end = text.find(kLineEnd, at);
    if (end == std::string::npos) break;  // cut short: never acknowledged
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const size_t lastTab = line.rfind('\t');
    if (lastTab == std::string::npos || RecordChecksum(line.substr(0, lastTab)) != line.substr(lastTab + 1)) break;
    const std::vector<std::string> fields = SplitFields(line.substr(0, lastTab), '\t');
    const char tag = fields.size() >= 2 && fields[0].size() == 1 ? fields[0][0] : '\0';
    const std::string sn = fields.size() >= 2 ? fields[1] : "";
    if (tag == kBegun && (fields.size() == 3 || fields.size() == 4)) {
      // Three fields: a version that made the file under its final name and kept no query.
      orders_[sn] = {UnescapeRecordField(fields[2]), "", false,
                     fields.size() == 4 ? UnescapeRecordField(fields[3]) : ""};
    } else if (tag == kWritten && fields.size() >= 5 && fields.size() <= 7) {
      // Five fields: a version that kept no detail rows; its marking takes the details read then.
      // Six: a version that kept no bag checksum and never proved a rename.
      orders_[sn] = {UnescapeRecordField(fields[2]), UnescapeRecordField(fields[3]), false,
                     UnescapeRecordField(fields[4])};
      if (fields.size() >= 6) orders_[sn].detailSns = SplitDetailSns(fields[5]);
      if (fields.size() == 7) orders_[sn].bagSum = fields[6];
    } else if (tag == kPlacedTag && fields.size() == 3 && orders_.count(sn) && !orders_[sn].final.empty()) {
      // The rename returned success: the machine may have had the file under this name.
      orders_[sn].final = UnescapeRecordField(fields[2]);
      orders_[sn].placed = true;
    } else if (tag == kRenaming && fields.size() == 2 && orders_.count(sn) && !orders_[sn].final.empty()) {
      orders_[sn].renaming = true;
    } else if (tag == kNotRenamed && fields.size() == 2 && orders_.count(sn)) {
      orders_[sn].renaming = false;
    } else if (tag == kWritten && fields.size() == 2 && orders_.count(sn)) {
      // Written by a version that made the file under its final name: it is in place.
      Order& order = orders_[sn];
      order.final = order.staged;
      order.placed = true;
    } else if (tag == kMarked && fields.size() == 2) {
      orders_.erase(sn);
    } else if (tag == kMarked && fields.size() == 9 && IsCount(fields[2]) && IsCount(fields[6])) {
      orders_.erase(sn);
      OrderOutcome marked;
      marked.sn = sn;
      marked.markedAt = UnescapeRecordField(fields[3]);
      marked.dno = UnescapeRecordField(fields[4]);
      marked.machineNumber = UnescapeRecordField(fields[5]);
      marked.drugs = static_cast<int>(CountOf(fields[6]));
      marked.paused = fields[7] == "1";
      marked.file = UnescapeRecordField(fields[8]);
      marked.markSeq = CountOf(fields[2]);
      unlogged_[marked.markSeq] = {text.substr(lineStart, at - lineStart), marked};
      if (marked.markSeq > lastMarking_) lastMarking_ = marked.markSeq;
    } else if (tag == kLogged && fields.size() == 2 && IsCount(sn)) {
      const unsigned long seq = CountOf(sn);
      unlogged_.erase(unlogged_.begin(), unlogged_.upper_bound(seq));
      if (seq > loggedOnDisk_) loggedOnDisk_ = seq;
      if (seq > lastMarking_) lastMarking_ = seq;
    } else {
      break;  // a line this program never writes: the record ends before it
    }
  }

  Recovery recovery;
  for (auto it = orders_.begin(); it != orders_.end();) {
    Order& order = it->second;
    if (order.final.empty()) {
      // Begun, never recorded written: the machine never saw it, and the order is written again.
      if (RemoveStaged(order) == FileSystem::Removal::kGone) {
        recovery.removed.push_back(order.staged);
        it = orders_.erase(it);
        continue;
      }
    } else if (!order.placed) {
      // A staged file still there is placed by the scan that takes the order's row, as any other:
      // never at start, when the order may have been withdrawn meanwhile. One in a folder that
      // does not answer is judged by that scan too.
      Fate fate = Fate::kStillStaged;
      try {
        fate = StagedFileFate(order);
      } catch (const std::exception&) {
        // Its folder does not answer (a share not yet connected): judged when it is placed.
      }
      switch (fate) {
        case Fate::kPlaced:
          order.placed = true;
          break;
        case Fate::kVanished:
          recovery.vanished.push_back({it->first, order.staged, order.final});
          it = orders_.erase(it);
          continue;
        case Fate::kStillStaged:
          break;
      }
    }
    ++it;
  }
  recovery.inFlight = orders_.size();
  recovery.unlogged = unlogged_.size();
  toTell_.clear();
  for (const auto& [seq, marking] : unlogged_) toTell_.push_back(seq);
  logged_ = loggedOnDisk_;
  read_ = true;
  trusted_ = false;
  Mend();  // held by another program: mended by a later scan, before any order is begun
  return recovery;
}

bool OrderRecord::Mend() {
  if (trusted_) return true;
  if (!read_) {
    Recover();  // never read: what is on disk is still to be learnt, not overwritten
    return trusted_;
  }
  LoggedMark();  // markings whose lines the log has are left out
  const std::string content = Content();
  bool replaced = false;
  try {
    replaced = file_.Replace(content);
  } catch (const std::exception& why) {
    throw Fault("寫入", why);
  }
  if (!replaced) return false;
  size_ = content.size();
  trusted_ = true;
  return true;
}

bool OrderRecord::FileBegun(const std::string& sn, const std::string& staged, const std::string& query) {
  if (!Mend()) return false;
  auto earlier = orders_.find(sn);
  if (earlier != orders_.end() && earlier->second.staged != staged) {
    // An earlier try elsewhere, never recorded written: the machine never saw it. Held by another
    // program it waits; in a folder that does not answer (the export folder of settings changed
    // since, a share away) it is left there, said in the log, rather than hold this order, and
    // every order behind it, for good.
    switch (RemoveStaged(earlier->second)) {
      case FileSystem::Removal::kGone:
        break;
      case FileSystem::Removal::kHeld:
        return false;
      case FileSystem::Removal::kFailed:
        leftovers_[sn] = earlier->second.staged;
        break;
    }
  }
  Add(RecordLine(kBegun, sn, {staged, query}), true);
  orders_[sn] = {staged, "", false, query};
  return true;
}

void OrderRecord::FileAbandoned(const std::string& sn) {
  auto it = orders_.find(sn);
  if (it == orders_.end() || !it->second.final.empty()) return;
  // Were the line lost, the recovery finds no file there.
  if (RemoveStaged(it->second) == FileSystem::Removal::kGone) Forget(sn);
}

void OrderRecord::FileWritten(const std::string& sn, const std::string& final,
                              const std::vector<std::string>& detailSns, const std::string& bagSum) {
  Order& order = orders_[sn];
  // Not recorded whole, the order stays begun here: the machine must not have its file, and the
  // order is written again once the record has been written anew (as begun). The staged file is
  // kept all the same: the line may have reached the disk whole, and a restart that found it there
  // with no staged file would take the file for placed and mark the order with no bag. A restart
  // that finds the line finds the file and places it; one that does not removes the file.
  Add(WrittenLine(sn, order.staged, final, order.query, detailSns, bagSum), true);
  order.final = final;
  order.justWritten = true;
  order.detailSns = detailSns;
  order.bagSum = bagSum;
}

Placement::Kind OrderRecord::Place(const std::string& sn) {
  auto it = orders_.find(sn);
  // Not written: nothing to place, and nothing for the machine yet.
  if (it == orders_.end() || it->second.final.empty()) return Placement::Kind::kNameTaken;
  Order& order = it->second;
  if (order.placed) return Placement::Kind::kPlaced;
  const bool justWritten = order.justWritten;
  order.justWritten = false;
  if (!justWritten) {
    switch (StagedFileFate(order)) {
      case Fate::kPlaced:
        Proved(sn, order, order.final);
        return Placement::Kind::kPlaced;
      case Fate::kVanished:
        Forget(sn, true);  // on disk at once: a restart must not take its "renaming" line for a rename
        return Placement::Kind::kVanished;
      case Fate::kStillStaged:
        break;
    }
  }
  // On disk before the rename is tried: once the staged file is gone, only this line tells a file
  // that may have reached the machine (a crash right after the rename, a reply lost on a share)
  // from one taken away before any rename was tried. Not recorded, nothing is tried: the order
  // waits, and the record is written anew first.
  if (!order.renaming) {
    if (!Mend()) return Placement::Kind::kHeld;  // another program holds the record: it waits
    Add(RecordLine(kRenaming, sn), true);
    order.renaming = true;
  }
  const Placement placement = files_.Place(order.staged, order.final);
  switch (placement.kind) {
    case Placement::Kind::kPlaced:
      Proved(sn, order, placement.name);
      break;
    case Placement::Kind::kVanished:
      Forget(sn, true);
      break;
    default:
      NotRenamed(sn, order);
  }
  return placement.kind;
}

void OrderRecord::NotRenamed(const std::string& sn, Order& order) {
  // The rename was refused before it happened (the name taken, the file held, the right
  // missing, the folder not found): the staged file, if it goes later, was never the machine's.
  order.renaming = false;
  try {
    Add(RecordLine(kNotRenamed, sn), true);
  } catch (const std::exception&) {
    // Written with the mending, before the next order is begun.
  }
}


OrderRecord::Fate OrderRecord::StagedFileFate(const Order& order) const {
  switch (fileSystem_.FileState(order.staged)) {
    case FileSystem::Presence::kPresent:
      return Fate::kStillStaged;
    case FileSystem::Presence::kUnknown:
      throw Error(Format("Cannot reach the exchange file %s", order.staged.c_str()));
    case FileSystem::Presence::kAbsent:
      break;
  }
  // A version that proved no rename left only this to go by: its staged file gone was taken for
  // renamed, and is still, rather than make a second bag of a file the machine may have packed.
  if (order.bagSum.empty()) return Fate::kPlaced;
  // A rename was under way: it may have happened, and the machine may have taken the file. With
  // none under way the staged file was taken away (a virus scanner, the folder replaced): the
  // machine never had it, whatever file may be under its name now.
  return order.renaming ? Fate::kPlaced : Fate::kVanished;
}

void OrderRecord::Proved(const std::string& sn, Order& order, const std::string& name) {
  order.final = name;
  order.placed = true;
  try {
    // The name it got (the second's, when its own was taken); not flushed: lost in a crash, the
    // "renaming" line still counts the file placed.
    Add(RecordLine(kPlacedTag, sn, {name}), false);
  } catch (const std::exception&) {
    // The file is placed all the same, and the record, written anew before the next order is
    // begun, says so.
  }
}

bool OrderRecord::Withdraw(const std::string& sn) {
  auto it = orders_.find(sn);
  if (it == orders_.end() || it->second.placed) return true;
  if (!RemoveUnfinished(it->second)) return false;
  Forget(sn);
  return true;
}

unsigned long OrderRecord::Marked(const OrderOutcome& outcome, const LocalTime& when) {
  // A record not yet read holds nothing of this run (marked while Paused, before the program's
  // folder let it be read): its places among the markings are still to be learnt from it.
  if (!read_) return 0;
  const unsigned long seq = ++lastMarking_;
  const std::string time = Format("%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                                  when.minute, when.second);
  Unlogged& marking = unlogged_[seq];
  marking.line = RecordLine(kMarked, outcome.sn,
                            {std::to_string(seq), time, outcome.dno, outcome.machineNumber,
                             std::to_string(outcome.drugs < 0 ? 0 : outcome.drugs), outcome.paused ? "1" : "0",
                             outcome.file});
  marking.outcome = outcome;
  marking.outcome.markSeq = seq;
  marking.outcome.markedAt = time;
  orders_.erase(outcome.sn);
  // Not flushed: a power cut that takes the line takes the order's log line with it too, and the
  // order, still in flight, is told as gone from the pending orders by the next scan. While the
  // record needs mending, the marking is written with the mending.
  if (trusted_) {
    try {
      Add(marking.line, false);
    } catch (const std::exception&) {
      // Written with the mending, before the next order is begun.
    }
  }
  return seq;
}

void OrderRecord::LinesLogged(unsigned long seq) {
  logged_ = std::max(logged_, seq);
}

std::string OrderRecord::LoggedMark() {
  unsigned long logged = logged_;
  // A marking of an earlier run still to be told (the record was read by a scan, and the log has
  // not yet heard of it) is never passed.
  if (!toTell_.empty()) logged = std::min(logged, toTell_.front() - 1);
  if (logged <= loggedOnDisk_) return "";
  loggedOnDisk_ = logged;
  unlogged_.erase(unlogged_.begin(), unlogged_.upper_bound(logged));
  return RecordLine(kLogged, std::to_string(logged));
}

void OrderRecord::WriteLoggedMark() {
  const std::string mark = LoggedMark();  // while the record needs mending, left out of the mending
  if (trusted_ && !mark.empty()) {
    try {
      Add(mark, false);
    } catch (const std::exception&) {
      // Written with the mending, before the next order is begun.
    }
  }
  StartAfreshWhenIdle();
}

std::vector<OrderOutcome> OrderRecord::TakeUnlogged() {
  std::vector<OrderOutcome> told;
  for (unsigned long seq : toTell_)
    if (auto it = unlogged_.find(seq); it != unlogged_.end()) told.push_back(it->second.outcome);
  toTell_.clear();
  return told;
}

std::vector<OrderOutcome> OrderRecord::Unacknowledged() const {
  std::vector<OrderOutcome> all;
  for (const auto& [seq, marking] : unlogged_) all.push_back(marking.outcome);
  return all;
}

void OrderRecord::StartAfreshWhenIdle() {
  if (!orders_.empty() || !unlogged_.empty() || size_ < kStartAfreshAt) return;
  trusted_ = false;  // nothing in flight: the record starts afresh
  try {
    Mend();
  } catch (const std::exception&) {
    // Tried again before the next order is begun.
  }
}

void OrderRecord::Forget(const std::string& sn, bool durable) {
  orders_.erase(sn);
  if (orders_.empty() && unlogged_.empty() && size_ >= kStartAfreshAt) {
    trusted_ = false;  // nothing in flight: the record starts afresh
    try {
      Mend();
    } catch (const std::exception&) {
      // Tried again before the next order is begun.
    }
    return;
  }
  // While the record needs mending, the forgetting is written with the mending, before the next
  // order is begun: a mending tried here for each order marked would hold the scan up for as
  // long as another program holds the record.
  if (!trusted_) return;
  try {
    Add(RecordLine(kMarked, sn), durable);
  } catch (const std::exception&) {
    // Not worth ending a scan for: the forgetting is written with the mending, before the next
    // order is begun.
  }
}

std::vector<OrderRecord::Forgotten> OrderRecord::KeepOnlyPending(const std::string& query,
                                                                  const std::set<std::string>& pendingSns) {
  std::vector<std::string> noLongerPending;
  for (const auto& [sn, order] : orders_)
    if ((order.query.empty() || order.query == query) && !pendingSns.count(sn)) noLongerPending.push_back(sn);
  std::vector<Forgotten> gone;
  for (const std::string& sn : noLongerPending)
    if (std::optional<Forgotten> forgotten = Release(sn)) gone.push_back(*forgotten);
  return gone;
}

std::optional<OrderRecord::Forgotten> OrderRecord::Release(const std::string& sn) {
  auto it = orders_.find(sn);
  if (it == orders_.end()) return Forgotten{sn, "", false, ""};
  const Order& order = it->second;
  // Written and not known placed: judged as Place judges it; a folder that does not answer keeps
  // it recorded, its staged file not removable either.
  bool delivered = order.placed;
  if (!delivered && !order.final.empty()) {
    try {
      delivered = StagedFileFate(order) == Fate::kPlaced;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (!delivered && RemoveStaged(order) != FileSystem::Removal::kGone) return std::nullopt;
  Forgotten forgotten{sn, order.final, delivered, order.query};
  Forget(sn);
  return forgotten;
}

std::string OrderRecord::TakeLeftover(const std::string& sn) {
  auto it = leftovers_.find(sn);
  if (it == leftovers_.end()) return "";
  const std::string path = it->second;
  leftovers_.erase(it);
  return path;
}

const OrderRecord::Order* OrderRecord::Find(const std::string& sn) const {
  auto it = orders_.find(sn);
  return it == orders_.end() ? nullptr : &it->second;
}

bool OrderRecord::Written(const std::string& sn) const {
  const Order* order = Find(sn);
  return order && !order->final.empty();
}

std::optional<std::vector<std::string>> OrderRecord::DetailSns(const std::string& sn) const {
  const Order* order = Find(sn);
  return order ? order->detailSns : std::nullopt;
}

bool OrderRecord::Placed(const std::string& sn) const {
  const Order* order = Find(sn);
  return order && order->placed;
}

std::string OrderRecord::FileName(const std::string& sn) const {
  const Order* order = Find(sn);
  return order ? order->final : "";
}

std::string OrderRecord::StagedName(const std::string& sn) const {
  const Order* order = Find(sn);
  return order ? order->staged : "";
}

std::string OrderRecord::BagSum(const std::string& sn) const {
  const Order* order = Find(sn);
  return order ? order->bagSum : "";
}

FileSystem::Removal OrderRecord::RemoveStaged(const Order& order) const { return fileSystem_.RemoveFile(order.staged); }

bool OrderRecord::RemoveUnfinished(const Order& order) const {
  switch (RemoveStaged(order)) {
    case FileSystem::Removal::kGone:
      return true;
    case FileSystem::Removal::kHeld:
      return false;
    case FileSystem::Removal::kFailed:
      break;
  }
  throw Error(Format("Cannot remove the unfinished exchange file %s", order.staged.c_str()));
}

void OrderRecord::Add(const std::string& line, bool durable) {
  if (!trusted_ && !Mend()) throw Fault("寫入", Error("held by another program"));
  try {
    file_.Append(line, durable);
  } catch (const std::exception& why) {
    trusted_ = false;
    throw Fault("寫入", why);
  }
  size_ += line.size();
}

std::string OrderRecord::Content() const {
  // The markings first: one of an SN that is in flight again (an order sent again under it) must
  // not end the new order's lines when the record is read back.
  std::string text;
  for (const auto& [seq, marking] : unlogged_) text += marking.line;
  for (const auto& [sn, order] : orders_) {
    if (order.final.empty()) {
      text += RecordLine(kBegun, sn, {order.staged, order.query});
      continue;
    }
    text += WrittenLine(sn, order.staged, order.final, order.query, order.detailSns, order.bagSum);
    if (order.placed && !order.bagSum.empty()) text += RecordLine(kPlacedTag, sn, {order.final});
    if (order.renaming && !order.placed) text += RecordLine(kRenaming, sn);
  }
  return text;
}

Error OrderRecord::Fault(const std::string& doing, const std::exception& why) const {
  return Error(Format("無法%s訂單紀錄檔 %s: %s\r\n修復前不輸出任何交換檔", doing.c_str(), file_.Name().c_str(), why.what()));
}
