// An order's drugs as the scan reads them, and when they may be packed: the hospital's system may
// save a header before its details, or each detail in a transaction of its own, and a bag made
// from what was there a moment too early would be missing drugs for good.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// One detail row: its SN, the header SN it names (BSN) and the text for the machine.
struct DetailRow {
  std::string sn;
  std::string bsn;
  std::string data1;
};

// The rows a header's detail read found, split into its own and those that name another header.
struct OrderDrugs {
  std::vector<DetailRow> own;
  std::vector<DetailRow> others;  // in the DNO link mode: BSN names a header that is not this one
  std::vector<std::string> OwnSns() const;
};

// By order number (DNO) the rows of every order ever sent under that number are found; a row
// whose BSN is the SN of another header under that number (`headersOfDno`: their SNs as numbers,
// pending or not; an order withdrawn with its drugs left pending, say) is not this order's drug.
// Any other BSN is this order's: empty, 0, or a value that names no header (hospitals fill BSN
// with a prescription id, -1, ...), unless other rows name this header by its SN: then every other
// number names another order. By SN (BSN) every row is the order's.
OrderDrugs SplitByOwner(const std::string& linkField, const std::string& headerSn, std::vector<DetailRow> rows,
                        const std::set<std::string>& headersOfDno = {});

// When an order's details are settled enough to pack. An order is packed only once a later read,
// at least kSettleMs on (the second look), has found the same detail rows as an earlier one:
// rows still arriving (saved one by one) change between the two. An order with no details at all
// waits longer, for a header saved well before its drugs, before it is packed without any.
//
// The short wait only catches rows saved a few hundred milliseconds apart, so it is earned: every
// order waits kRowByRowSettleMs, about a poll, until kWholeOrdersToTrust orders in a row were
// each found whole at first sight and the same a poll later (a system that saves a header with
// some drugs and more of them a second later is caught changing, sooner or later, by one of
// them). Once the table shows that the hospital's system saves an order row by row (drugs that
// came to an order read before, or that changed under its marking), every order waits the longer
// time for the rest of the run: that system is slower to pack but never gets a bag its later
// drugs missed.
class DetailSettling {
 public:
  static constexpr std::int64_t kSettleMs = 300;         // the second look's delay, less the timer's slack
  static constexpr std::int64_t kRowByRowSettleMs = 4000;  // one poll, less the timer's slack
  static constexpr std::int64_t kNoDrugsWaitMs = 15000;  // three scan intervals
  static constexpr int kWholeOrdersToTrust = 20;

  // A wait of 0 packs at first sight: for the checks of a bridge's other duties, which need no
  // second look.
  explicit DetailSettling(std::int64_t settleMs = kSettleMs, std::int64_t noDrugsWaitMs = kNoDrugsWaitMs,
                          std::int64_t rowByRowSettleMs = kRowByRowSettleMs, int wholeOrdersToTrust = kWholeOrdersToTrust)
      : settleMs_(settleMs),
        noDrugsWaitMs_(noDrugsWaitMs),
        rowByRowSettleMs_(rowByRowSettleMs),
        wholeOrdersToTrust_(wholeOrdersToTrust) {}

  // The table has shown an order saved row by row: every order waits the longer time since.
  bool RowByRow() const { return rowByRow_; }
  // Whether a second look soon after the first sight can find an order settled: the table has
  // shown orders saved whole, and never one saved row by row.
  bool Quick() const { return settleMs_ > 0 && !rowByRow_ && wholeOrders_ >= wholeOrdersToTrust_; }
  // A drug came to an order after it was read (found pending under an order already packed, or
  // under one whose marking it changed): the system saves row by row.
  void DrugCameLate() {
    rowByRow_ = true;
    wholeOrders_ = 0;
  }

  enum class Verdict {
    kSettled,   // the same rows as a scan at least the settling time before: pack
    kFirstSeen,  // not seen before with these rows: a later scan decides
    kArriving,   // the rows differ from the last scan's: still arriving
    kNoDrugs,    // no rows yet, for less than the longer wait
  };
  Verdict Observe(const std::string& sn, const std::vector<std::string>& detailSns, std::int64_t nowMs);
  // The order is to be looked at afresh: its rows changed under its marking.
  void Forget(const std::string& sn) { seen_.erase(sn); }
  // Only orders still pending are remembered.
  void KeepOnly(const std::set<std::string>& pendingSns);

 private:
  struct Seen {
    std::string fingerprint;
    std::int64_t since = 0;
    bool whole = false;  // found with drugs at first sight, never changed
  };
  std::int64_t settleMs_;
  std::int64_t noDrugsWaitMs_;
  std::int64_t rowByRowSettleMs_;
  int wholeOrdersToTrust_;
  int wholeOrders_ = 0;  // in a row, found whole at first sight and the same a poll later
  bool rowByRow_ = false;
  std::map<std::string, Seen> seen_;
};
