// The record of orders in flight: lines appended as each order moves on, read back at start.
#include "app/order_record.h"

#include <cstdint>

#include "base/error.h"
#include "base/text.h"

namespace {

constexpr char kBegun = 'B';
constexpr char kWritten = 'W';
constexpr char kMarked = 'M';
constexpr const char* kLineEnd = "\r\n";

// A line's fields: its tag, the order's SN and, for a begun file, the file's name.
std::string Fields(char tag, const std::string& sn, const std::string& path = "") {
  return std::string(1, tag) + "\t" + sn + (path.empty() ? "" : "\t" + path);
}

// One line of the record: its fields, their checksum, CR LF.
std::string RecordLine(const std::string& fields) { return fields + "\t" + RecordChecksum(fields) + kLineEnd; }

std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::string RecordFileName(const std::string& programFileName) {
  return programFileName.substr(0, programFileName.rfind('.')) + ".pending";
}

std::string RecordChecksum(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return Format("%08x", hash);
}

std::vector<std::string> OrderRecord::Recover() {
  orders_.clear();
  const std::string text = file_.Read();
  bool readable = true;
  for (size_t at = 0; at < text.size() && readable;) {
    const size_t end = text.find(kLineEnd, at);
    if (end == std::string::npos) break;  // cut short: never acknowledged
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const size_t lastTab = line.rfind('\t');
    if (lastTab == std::string::npos || RecordChecksum(line.substr(0, lastTab)) != line.substr(lastTab + 1)) break;
    const std::vector<std::string> fields = SplitTabs(line.substr(0, lastTab));
    const char tag = fields.size() >= 2 && fields[0].size() == 1 ? fields[0][0] : '\0';
    const std::string sn = fields.size() >= 2 ? fields[1] : "";
    if (tag == kBegun && fields.size() == 3) {
      orders_[sn] = {false, fields[2]};
    } else if (tag == kWritten && fields.size() == 2 && orders_.count(sn)) {
      orders_[sn].written = true;
    } else if (tag == kMarked && fields.size() == 2) {
      orders_.erase(sn);
    } else {
      readable = false;  // a line this program never writes: the record ends before it
    }
  }

  std::vector<std::string> removed;
  for (auto it = orders_.begin(); it != orders_.end();) {
    if (!it->second.written && fileSystem_.RemoveFile(it->second.path)) {
      removed.push_back(it->second.path);
      it = orders_.erase(it);
    } else {
      ++it;
    }
  }
  const std::string content = Content();
  file_.Replace(content);
  size_ = content.size();
  return removed;
}

void OrderRecord::FileBegun(const std::string& sn, const std::string& path) {
  auto earlier = orders_.find(sn);
  if (earlier != orders_.end() && !earlier->second.written && earlier->second.path != path &&
      !fileSystem_.RemoveFile(earlier->second.path))
    throw Error(Format("Cannot remove the unfinished exchange file %s", earlier->second.path.c_str()));
  Add(Fields(kBegun, sn, path), true);
  orders_[sn] = {false, path};
}

void OrderRecord::FileAbandoned(const std::string& sn, const std::string& path) {
  auto it = orders_.find(sn);
  if (it == orders_.end() || it->second.written || it->second.path != path) return;
  Marked(sn);  // forgotten the same way; were the line lost, the recovery finds no file there
}

void OrderRecord::FileWritten(const std::string& sn) {
  Add(Fields(kWritten, sn), true);
  orders_[sn].written = true;
}

void OrderRecord::Marked(const std::string& sn) {
  if (!orders_.count(sn)) return;  // nothing recorded: marked without a file
  orders_.erase(sn);
  if (orders_.empty() && size_ >= kStartAfreshAt) {
    file_.Replace("");  // nothing in flight: the record starts afresh
    size_ = 0;
  } else {
    Add(Fields(kMarked, sn), false);
  }
}

void OrderRecord::KeepOnlyPending(const std::set<std::string>& pendingSns) {
  std::vector<std::string> marked;
  for (const auto& [sn, order] : orders_)
    if (order.written && !pendingSns.count(sn)) marked.push_back(sn);
  for (const std::string& sn : marked) Marked(sn);
}

bool OrderRecord::Written(const std::string& sn) const {
  auto it = orders_.find(sn);
  return it != orders_.end() && it->second.written;
}

void OrderRecord::Add(const std::string& fields, bool durable) {
  const std::string line = RecordLine(fields);
  file_.Append(line, durable);
  size_ += line.size();
}

std::string OrderRecord::Content() const {
  std::string text;
  for (const auto& [sn, order] : orders_) {
    text += RecordLine(Fields(kBegun, sn, order.path));
    if (order.written) text += RecordLine(Fields(kWritten, sn));
  }
  return text;
}
