// The durable record of orders between their exchange file and their marking, so that no crash,
// restart, full disk or lost connection makes an order's bag twice or leaves half a file for the
// packaging machine, which takes each file the moment it appears. For each order written while
// Running:
//
//   1. "begun": the staging name, recorded before the file is made there. The staging name is in
//      the export folder but is one the machine does not read;
//   2. the file is created under the staging name, written, flushed and closed;
//   3. "written": recorded with the staging name and the name the machine reads;
//   4. a transaction takes the header from pending to handled (only while it is still pending)
//      and marks its details; an order no longer pending is rolled back, its staged file removed;
//   5. inside that transaction the file is renamed to the name the machine reads (write-through):
//      the machine only ever sees a whole file, one the record holds as written, of an order
//      this bridge has taken; "placed" is recorded (flushed) as soon as the rename has returned
//      success; then the commit;
//   6. "marked": the order leaves the record.
//
// Placed means the rename may have happened: a rename that returned success, or one recorded as
// begun ("renaming", flushed before it is tried) with no word that it was refused. The machine
// takes each file the moment it appears, so a file placed and taken leaves nothing behind;
// neither does a staged file that a virus scanner quarantined or that went with a folder recreated
// empty. Only the "renaming" line tells the two apart: a staged file gone with none under way was
// never the machine's, and is written again.
//
// At start, a staged file begun but never recorded written is removed (the machine never saw
// it) and the order, still pending in the table, is written again. An order recorded written
// whose staged file is still there is left for the scan that takes its row to place; one proved
// placed is marked by the next scan that finds it pending, never written again; one whose staged
// file is gone with no proof of its rename was never placed, leaves the record, and is written
// again.
//
// Each change is one line, "<tag>\t<SN>[\t<field>...]\t<checksum>\r\n": "B" with the staging
// name and the header query that found the order, "W" with the staging name, the machine's name,
// the query, the SNs of the detail rows in the file (comma-separated) and the bag's checksum, "R"
// before each rename is tried, "U" after one refused before it happened, "P" with the name the
// file was placed under, "M" when its rows are marked (alone when its file was withdrawn or it
// left the pending orders otherwise; a marking by this program carries its place among the
// markings, its time, order number, machine number, drug count, whether Paused, and its file, so
// that its log line can be written from the record should the program end before it). "L" in
// place of the SN, with a marking's place, says the log has the lines of every marking up to it. Paths are absolute; paths and queries have tab,
// CR, LF and '%' escaped as %XX; a line cut short by a crash or with a wrong checksum ends the
// record there: nothing after it was ever acknowledged. A change that cannot be written (a full
// disk, a share gone) leaves the file's end in doubt: the record is written anew whole before any
// further order is begun, and no order is begun until that has worked. A file that another
// program holds open for a moment (a virus scanner, a backup agent) holds up only what needs it:
// the order waits, or the record stays to be written anew, and a later scan tries again.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/exchange_file.h"
#include "app/file_system.h"
#include "app/order_outcome.h"
#include "app/record_file.h"
#include "base/error.h"
#include "base/local_time.h"

class OrderRecord {
 public:
  OrderRecord(RecordFile& file, const FileSystem& fileSystem, ExchangeFileSink& files)
      : file_(file), fileSystem_(fileSystem), files_(files) {}

  struct Vanished {
    std::string sn;
    std::string staged;
    std::string final;
  };
  struct Recovery {
    std::vector<std::string> removed;  // staged files never recorded written
    std::vector<Vanished> vanished;    // written, their staged files gone before any rename
    size_t inFlight = 0;               // orders written and not yet marked
    size_t unlogged = 0;               // orders marked whose log lines never were written
  };
  // Reads the record, removes the staged files that were never recorded written, forgets the
  // written ones whose staged file is gone without a proof of their rename (they are written
  // again), and writes the record anew with only the orders still in flight. A file that cannot
  // be removed now stays recorded and is tried again later. Throws,
  // naming the record, when it cannot be read or written: until a later try succeeds (each order
  // begun tries again), no order is begun. A record that another program holds when it is to be
  // written anew is left needing mending, without an error.
  Recovery Recover();

  // Before the order's file is made under `staged`; `query` names the header query that found
  // it (family and machine number, see QueryKey). The record is mended first when a change
  // before could not be written; a staged file of an earlier try elsewhere is removed. False,
  // with nothing recorded, while another program holds either file (the record still needs
  // mending then): the order waits, no file is made. Throws when either cannot be done for
  // another reason: then no file is made either.
  bool FileBegun(const std::string& sn, const std::string& staged, const std::string& query);
  // The staged file could not be made after all: the order is as if never begun once no file is
  // left there.
  void FileAbandoned(const std::string& sn);
  // The staged file is whole on disk; the machine will know it as `final`; `detailSns` are the
  // detail rows in it, the ones its marking is to take; `bagSum` the BagChecksum of its text, to
  // check the rows against before they are marked. When this cannot be recorded, this throws and
  // the order stays begun, its staged file kept (see the definition).
  void FileWritten(const std::string& sn, const std::string& final, const std::vector<std::string>& detailSns,
                   const std::string& bagSum);
  // Renames a written order's staged file to its name for the machine (or, when that is taken, to
  // the name for this second) and records the rename. kPlaced once the machine can have it;
  // kVanished when its staged file was gone before any rename was proved: the machine never had
  // it, and the order leaves the record, to be written again; otherwise the order waits, its
  // names taken, its staged file held by another program, or the rename denied. Throws when the
  // folder cannot be reached.
  Placement::Kind Place(const std::string& sn);
  // Before an order is marked without a file (Paused): a staged file of its is removed, so that
  // nothing of a scan that writes no files can reach the machine. False while another program
  // holds that file: the order waits, unmarked. Throws when it cannot be removed for another
  // reason.
  bool Withdraw(const std::string& sn);
  // The order's rows are marked (`outcome` as the log is to tell it, at `when`); forgetting its
  // file needs no haste (a record that still says "written" only makes a later scan mark the
  // order again, which changes nothing). The marking stays in the record until its log line is
  // written (LinesLogged): a program killed in between, with the line still on its way to the
  // log, finds it at its next start (Recovery::unlogged). Returns its place among the markings,
  // for LinesLogged.
  unsigned long Marked(const OrderOutcome& outcome, const LocalTime& when);
  // The log has the lines of every marking up to `seq`, on disk; put in the record by
  // WriteLoggedMark.
  void LinesLogged(unsigned long seq);
  // Puts what LinesLogged was told on disk now; only while no scan runs.
  void WriteLoggedMark();
  // The markings a program that ended before their log lines left in the record, each as the log
  // is to tell it (`markedAt` saying when it was marked), once; the record keeps them until
  // LinesLogged says their lines are written.
  std::vector<OrderOutcome> TakeUnlogged();
  // Every marking the record holds for the log, as the log is to tell it.
  std::vector<OrderOutcome> Unacknowledged() const;

  // A scan's header query `query` has found the orders still pending: an order in flight found
  // by that same query that is not among them has been marked (a crash came between its marking
  // and its forgetting, or the hospital marked it), and is forgotten with its staged file, so
  // that an order placed again under its SN is a new one. Orders of other queries (another
  // machine number, typed in for a while) are not this query's to forget.
  // Returns the orders forgotten, so that what became of each can be told.
  struct Forgotten {
    std::string sn;
    std::string final;   // the name its file was given or was to have; empty when never written
    bool delivered;      // the machine had the file (its staged file renamed)
    std::string query;   // the header query that found it; empty for a record of an older version
  };
  std::vector<Forgotten> KeepOnlyPending(const std::string& query, const std::set<std::string>& pendingSns);
  // The order's header is no longer pending (withdrawn, marked by hand, or taken by another
  // bridge): it is forgotten, and its staged file removed unless the machine may have had it.
  // Empty while its staged file cannot be removed: it stays recorded, and a later scan that no
  // longer finds it pending forgets it. An order not in flight is forgotten as never delivered.
  std::optional<Forgotten> Release(const std::string& sn);

  // The staged file of an earlier try of the order that could not be removed when it was begun
  // anew (its folder did not answer), once: for the log. Empty when there is none.
  std::string TakeLeftover(const std::string& sn);

  // Its file is complete on disk and its rows are not yet marked.
  bool Written(const std::string& sn) const;
  // The detail rows in its written file; none known for an order recorded by an older version.
  std::optional<std::vector<std::string>> DetailSns(const std::string& sn) const;
  // Its file has been renamed for the machine, which may have packed it.
  bool Placed(const std::string& sn) const;
  // The name the machine reads for its file; empty when it has none in flight.
  std::string FileName(const std::string& sn) const;
  // Where its file is staged; empty when it has none in flight.
  std::string StagedName(const std::string& sn) const;
  // The BagChecksum of its written file; empty when none is known (an older record's order).
  std::string BagSum(const std::string& sn) const;
  size_t InFlight() const { return orders_.size(); }
  // A change could not be written and the record has not been written anew since: no order is
  // begun until Mend has worked.
  bool NeedsMending() const { return !trusted_; }
  // Writes the record anew whole when it needs it. True once it is trusted; false while another
  // program holds its file (it still needs mending, and is tried again later); throws, naming the
  // record and why, when it cannot be done for another reason.
  bool Mend();

 private:
  struct Order {
    std::string staged;
    std::string final;  // empty until written
    bool placed = false;
    std::string query;  // empty for an order recorded before queries were
    // Staged and recorded written a moment ago by this run, its rename not yet tried: the file is
    // taken to be there, so placing it needs no look first (a file system call saved per order);
    // the writer's rename judges a file gone meanwhile as the look would.
    bool justWritten = false;
    // The detail rows in the file, once written; unknown for an order of an older record.
    std::optional<std::vector<std::string>> detailSns;
    // The checksum of the file's text, once written. Empty for an order recorded by a version
    // that proved no rename: its staged file gone is taken for renamed, as that version took it.
    std::string bagSum;
    // A rename was recorded as under way, and no word since of its not happening.
    bool renaming = false;
  };
  // Its rename was refused before it happened: recorded, so a staged file gone later is known
  // never to have been the machine's.
  void NotRenamed(const std::string& sn, Order& order);

  enum class Fate { kStillStaged, kPlaced, kVanished };
  // What became of a written order's staged file that is not known placed; throws when its folder
  // does not answer.
  Fate StagedFileFate(const Order& order) const;
  // The order's file has its name for the machine: recorded, on disk.
  void Proved(const std::string& sn, Order& order, const std::string& name);
  void Add(const std::string& line, bool durable);
  // Nothing in flight and nothing for the log: a record grown big is written anew, empty.
  void StartAfreshWhenIdle();
  // It leaves the record; `durable`: on disk before this returns (an order whose staged file
  // vanished, to be written again), otherwise whenever the system writes it.
  void Forget(const std::string& sn, bool durable = false);
  const Order* Find(const std::string& sn) const;
  FileSystem::Removal RemoveStaged(const Order& order) const;
  // Removes a staged file that must go before its order goes on: true once gone, false while
  // another program holds it; throws when it cannot be removed for another reason.
  bool RemoveUnfinished(const Order& order) const;
  std::string Content() const;
  Error Fault(const std::string& doing, const std::exception& why) const;

  RecordFile& file_;
  const FileSystem& fileSystem_;
  ExchangeFileSink& files_;
  std::map<std::string, Order> orders_;
  std::map<std::string, std::string> leftovers_;  // by SN: staged files of earlier tries left behind
  // A marking whose log line is not known written: its line in the record, and what the log is to
  // say of it should the program end first.
  struct Unlogged {
    std::string line;
    OrderOutcome outcome;
  };
  std::map<unsigned long, Unlogged> unlogged_;  // by their place among the markings
  std::vector<unsigned long> toTell_;           // of them, read at start and not yet taken
  unsigned long lastMarking_ = 0;
  unsigned long logged_ = 0;  // the markings whose lines the log has, as LinesLogged was told
  unsigned long loggedOnDisk_ = 0;
  // The line that says how far the log has got, "" when the record says it already; the
  // markings it covers leave the record (a rewrite leaves them out, line written or not).
  std::string LoggedMark();
  size_t size_ = 0;  // of the record file
  // False until the record has been read at start, and again after a change failed: the file
  // may not end where the record's content does.
  bool trusted_ = false;
  bool read_ = false;
  // The record is started afresh, once nothing is in flight, when it has grown this big.
  static constexpr size_t kStartAfreshAt = 64 * 1024;
};

// The record's file name beside the program: the program's own name with ".pending" for its
// extension (KORVAvsJVM.exe keeps KORVAvsJVM.pending).
std::string RecordFileName(const std::string& programFileName);

// The header query an order was found by: its family and machine number.
std::string QueryKey(const std::string& family, const std::string& machineNumber);

// The checksum that guards each line: FNV-1a over its bytes, 8 hex digits.
std::string RecordChecksum(const std::string& bytes);

// A path as one field of a record line and back: tab, CR, LF and '%' as %XX. None of these bytes
// is ever the second byte of a Big5 character, so a byte-wise escape keeps every character whole.
std::string EscapeRecordField(const std::string& text);
std::string UnescapeRecordField(const std::string& field);
