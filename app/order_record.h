// The durable record of orders between their exchange file and their marking, so that no crash,
// restart or lost connection makes an order's file twice or leaves half a file for the
// packaging machine. For each order written while Running:
//
//   1. "begun": the file's full name, recorded before the file is created;
//   2. the file is created, written, flushed and closed;
//   3. "written": recorded once the file is complete on disk;
//   4. the header and its details are marked handled, together, in one transaction;
//   5. "marked": the order leaves the record.
//
// At start, a file begun but never recorded written may be cut short: it is removed, and the
// order, still pending in the table, is written again. An order recorded written and not marked
// is marked by the next scan that finds it pending, never written again.
//
// Each change is one line, "<tag>\t<SN>[\t<path>]\t<checksum>\r\n"; a line cut short by a crash
// or with a wrong checksum ends the record there: nothing after it was ever acknowledged.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/file_system.h"
#include "app/record_file.h"

class OrderRecord {
 public:
  OrderRecord(RecordFile& file, const FileSystem& fileSystem) : file_(file), fileSystem_(fileSystem) {}

  // Reads the record, removes the files that a crash may have cut short, and writes the record
  // anew with only the orders still in flight. Returns the names of the files removed. A file
  // that cannot be removed now stays recorded, and is tried again before its order is written.
  std::vector<std::string> Recover();

  // Before the order's file is created under `path`. A file of an earlier try that was never
  // completed is removed first; when it cannot be, this throws and no new file is made, so the
  // machine never finds a cut file beside a whole one.
  void FileBegun(const std::string& sn, const std::string& path);
  // No file is left under `path` after all (it was not created, or was removed after a failed
  // write): the order is as if never begun.
  void FileAbandoned(const std::string& sn, const std::string& path);
  void FileWritten(const std::string& sn);
  // The order's rows are marked; forgetting it needs no haste (a record that still says
  // "written" only makes a later scan mark the order again, which changes nothing).
  void Marked(const std::string& sn);

  // A scan's header query has found the orders still pending: an order recorded written that is
  // not among them has been marked (a crash came between its marking and its forgetting, or the
  // hospital marked it), and is forgotten, so that an order placed again under its SN is a new
  // one.
  void KeepOnlyPending(const std::set<std::string>& pendingSns);

  // Its file is complete on disk and its rows are not yet marked.
  bool Written(const std::string& sn) const;
  size_t InFlight() const { return orders_.size(); }

 private:
  struct Order {
    bool written = false;
    std::string path;
  };
  void Add(const std::string& fields, bool durable);
  std::string Content() const;

  RecordFile& file_;
  const FileSystem& fileSystem_;
  std::map<std::string, Order> orders_;
  size_t size_ = 0;  // of the record file
  // The record is started afresh, once nothing is in flight, when it has grown this big.
  static constexpr size_t kStartAfreshAt = 64 * 1024;
};

// The record's file name beside the program: the program's own name with ".pending" for its
// extension (KORVAvsJVM.exe keeps KORVAvsJVM.pending).
std::string RecordFileName(const std::string& programFileName);

// The checksum that guards each line: FNV-1a over its bytes, 8 hex digits.
std::string RecordChecksum(const std::string& bytes);
