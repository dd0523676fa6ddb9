// One scan of the order table: the pending headers of this family and machine are listed in the
// waiting list, get their exchange files (Running only) and are marked handled.
//
// Against the plain cycle, five guards keep an order from being packed twice or never:
// - an order's file and its marking are kept in a durable record (see OrderRecord): a file is
//   made under a staging name and renamed for the machine only once the record holds it whole,
//   and a header whose file was written but whose marking failed is not written again, by a
//   later scan or after a restart; only its placing and marking are retried;
// - an order whose file's name is still taken waits for a later scan; the orders behind it go on;
//   so does one whose file another program (a virus scanner, a backup agent) holds open, and,
//   while such a program holds the record, every order not yet written;
// - a header and its details are marked together, in one transaction, or not at all, and only
//   while the header is still pending; the file is placed inside that transaction, so an order
//   withdrawn or taken by another bridge meanwhile gets no bag;
// - a header whose SN is not an integer cannot be marked, and one whose order number cannot name
//   a file (a separator, a device name, too long) can never be written: either gets no file and
//   no statement, is listed with a marker that says why, and the scan goes on past it;
// - while Disconnected a scan lists the pending orders but marks none, so they wait for Running;
// - every bag is whole and its own: an order is packed only once its detail rows have been found
//   the same by two scans a few seconds apart (one with none waits longer), the rows marked are
//   exactly those in its file, each still its row, or nothing of it takes effect; in the DNO link mode two pending orders under one order number are both held, and a
//   row whose BSN names another header is not this order's drug. Pending detail rows whose order
//   is no longer pending are listed and told, never packed or marked.
//
// The details of a batch of orders are read by one statement, so that a table without the
// indexes the per-order reads want is read once per batch rather than once per order.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/exchange_file.h"
#include "app/operating_state.h"
#include "app/order_outcome.h"
#include "app/order_details.h"
#include "app/order_engine.h"
#include "app/order_record.h"
#include "app/scan_stages.h"

class ScanView {
 public:
  virtual ~ScanView() = default;
  // A scan clears the list, adds its lines and then ends the list, also when it fails: the lines
  // may be drawn all at once at the end (drawing the list line by line costs more than the rest
  // of an order's work).
  virtual void ClearWaitingList() = 0;
  virtual void AddWaitingLine(const std::string& line) = 0;
  virtual void EndWaitingList() = 0;
  // Between two orders, the one before done (its file on disk and its rows marked) and the next
  // not begun: the window answers what it was asked meanwhile (painting, page switches, the
  // buttons, a close), so a long scan never freezes it. What it changes counts from the next
  // order.
  virtual void BetweenOrders() = 0;
  // What became of each order, once it is done (or the scan ended at it).
  virtual void OrderDone(const OrderOutcome& outcome) { (void)outcome; }
  // An order the scan only looked at (to compare its drugs with a later scan's): nothing became
  // of it, but it is still pending.
  virtual void OrderSeen(const OrderOutcome& outcome) { (void)outcome; }
  // Something the log is to hear of the scan's findings.
  virtual void Note(const std::string& text) { (void)text; }
  virtual void SetLastCheck(const std::string& text) = 0;
  virtual void SetClearAllEnabled(bool enabled) = 0;
};

// What one scan works with, taken when it starts and used for every statement and file of it:
// whatever a person types or chooses meanwhile counts from the next scan, so no order's details
// are asked for under another machine number, or its file made in another folder, than its
// header's.
struct ScanSettings {
  std::string family;         // "N", "2" or "3"
  std::string linkField;      // "DNO" or "BSN"
  std::string machineNumber;
  std::string exportDir;      // absolute
  OperatingState state = OperatingState::kDisconnected;
};

// After a scan that saw orders for the first time, the tick that looks at their drugs again (see
// Scanner::LookDue) comes this soon. Rows saved one by one with gaps shorter than this differ
// between the two reads, and the order waits for them; a bag committed whole reaches the machine
// this long after it was first seen, not a whole poll later.
inline constexpr int kSecondLookMs = 400;

// The waiting-list markers of a header whose SN cannot be used, and of one whose order number
// cannot name its file.
inline constexpr const char* kUnusableSnMarker = "   SN無效,未處理";
inline constexpr const char* kUnusableDnoMarker = "   DNO無法作檔名,未處理";
// The marker of an order a statement of its own was refused for (a trigger, a lock, a
// permission), the connection still good: it waits for a later scan, the orders behind it go on.
inline constexpr const char* kRefusedMarker = "   資料庫拒絕,稍後再處理";
// The marker of an order a statement of its own waited too long for (a row another program holds
// locked): it waits for a later scan without a box, the orders behind it go on.
inline constexpr const char* kLockedMarker = "   資料被其他程式鎖定,稍後再處理";
// The waiting list's one line when the header query waited too long (the table locked by another
// program): the scan is skipped, the next tick tries again; the connection is good.
inline constexpr const char* kTableBusyLine = "MedicineBAG2 資料表被其他程式鎖定,這次略過,稍後再試";
// The marker of an order whose file's name is still taken by an earlier file: it waits for a
// later scan.
inline constexpr const char* kNameTakenMarker = "   檔名已存在,稍後再處理";
// The marker of an order whose file (or whose unfinished file of an earlier try) another program
// holds open still after a second of tries: it waits for a later scan.
inline constexpr const char* kFileHeldMarker = "   檔案被其他程式占用,稍後再處理";
// The marker of an order whose header was no longer pending when it was to be taken: withdrawn
// by the hospital, handled by hand, or taken by another bridge. It gets no bag from this one.
inline constexpr const char* kNoLongerPendingMarker = "   已不是待處理(撤回或已由他處處理),不包藥";
// The marker of an order written earlier whose staged file is in a folder that does not answer (a
// share away, the export folder of settings changed since): it waits, the orders behind it go on.
inline constexpr const char* kFolderAwayMarker = "   交換檔資料夾無法存取,稍後再處理";
// The markers of an order held because its drugs are in doubt: none found yet; found, and to be
// packed when a later scan finds the same; still arriving, or changed under its marking; another
// pending order under the same order number; only rows that name another order's header.
inline constexpr const char* kNoDrugsYetMarker = "   尚未收到藥品資料,等待中";
inline constexpr const char* kSettlingMarker = "   確認藥品資料中";
inline constexpr const char* kDrugsArrivingMarker = "   藥品資料仍在變動,稍後再處理";
inline constexpr const char* kSharedDnoMarker = "   批價序號重複,暫不包藥";
inline constexpr const char* kOthersDrugsMarker = "   藥品屬於其他處方(BSN不符),暫不包藥";
// The marker of an order one of whose rows shares its SN with another row of its kind (two
// pending headers, two of its drug rows): a marking by SN cannot tell them apart.
inline constexpr const char* kSharedSnMarker = "   SN重複,暫不包藥";
// The marker of an order whose marking's row count cannot be right (none given, or none changed
// while its header is still pending): rolled back, never packed on a guess.
inline constexpr const char* kCountsOffMarker = "   資料庫回報的列數不符,暫不包藥";
// The marker of an order whose staged file was gone before its rename (a virus scanner, the
// export folder replaced): the machine never had it, and a later scan writes it again.
inline constexpr const char* kStagedVanishedMarker = "   暫存檔消失,稍後重新輸出";
// The marker of an order whose file the user may not rename in the export folder.
inline constexpr const char* kRenameDeniedMarker = "   無權限改名交換檔,稍後再處理";
// The marker of a pending detail row whose order is no longer pending.
inline constexpr const char* kLeftBehindMarker = "   處方已不是待處理,藥品未包未標記";
// The waiting list's first line while the record of orders in flight cannot be written.
inline constexpr const char* kRecordFaultLine = "訂單紀錄檔無法寫入,暫停輸出交換檔";
// The waiting list's first line while another program holds the record, which needs writing anew:
// no order is begun, the orders already written go on, and a later scan tries again.
inline constexpr const char* kRecordHeldLine = "訂單紀錄檔被其他程式占用,暫停輸出交換檔";

// The bag's name in a header's DATA1: 10 bytes from byte 178 (JVM) or 7, counted from 1, cut by
// bytes.
std::string BagName(const std::string& family, const std::string& data1);

// "上次檢查: YYYY-MM-DD HH:NN:ss" with the locale's time separator.
std::string LastCheckText(const LocalTime& time, const std::string& timeSeparator);

class Scanner {
 public:
  // kHeaderQueryBusy: the header query waited too long, on a connection still good.
  enum class Outcome { kDone, kHeaderQueryFailed, kHeaderQueryBusy };

  Scanner(OrderEngine& engine, ExchangeFileSink& files, const Clock& clock, ScanView& view, OrderRecord& record)
      : engine_(engine), files_(files), clock_(clock), view_(view), record_(record) {}

  // An order whose own statement is refused while the connection is good is listed with its
  // marker and the scan goes on (Refusal() then holds the first such error of the scan, for one
  // box; an order that only waited too long for a lock needs no box); the connection lost, a file
  // that cannot be written or the record that cannot be written end the scan with their error
  // thrown. A file or the record held by another program for longer than its tries is no error:
  // what needs it waits for a later scan.
  // A scan asked for while one is under way (from the window, between two orders) is not run:
  // a scan is never entered twice.
  Outcome Scan(const ScanSettings& settings);
  // Orders the last scan saw for the first time wait for a second look at their drugs: one read
  // of just their rows (a statement per batch), LookAgain, due kSecondLookMs after that scan
  // rather than a whole poll later. Rows saved together with their header are the same then, and
  // the order is packed; rows still arriving one by one have changed, and the order waits.
  bool LookDue() const { return !firstSeen_.empty() && settling_.Quick(); }
  // The second look, with the settings of the scan that saw them (`settings`' state may have
  // changed since: Paused marks without a file, Disconnected lists). The waiting list shows the
  // scan's lines again, each order looked at with its line now; the look is not a pass over every
  // pending order (no drugs left behind, no order gone from the pending ones is told). Nothing
  // is looked at when the settings changed otherwise, or while the record must first be mended:
  // the next scan takes the orders up.
  Outcome LookAgain(const ScanSettings& settings);
  // What the last scan has to tell in a box: the first refused order's error, orders held under a
  // shared order number and drugs left behind newly found; empty when nothing.
  std::string Refusal() const;
  // Of it: the first refused order's error, which the next scan finds again, and the rest, each
  // told once for good.
  const std::string& FirstRefusal() const { return refusal_; }
  const std::vector<std::string>& Notices() const { return notices_; }
  // Why the last scan's header query failed, or waited too long.
  const std::string& HeaderError() const { return headerError_; }
  // Ends the scan under way after the order at hand, before the next one begins; the orders
  // left stay pending for the next scan. It may be asked from another thread than the scan's,
  // and from the moment the scan is about to begin: a stop is forgotten only when a scan ends
  // or ForgetStop is called.
  void StopAfterThisOrder() { stopAsked_ = true; }
  void ForgetStop() { stopAsked_ = false; }
  // Pending orders not packed for longer than kHoldTellMs, as the last complete scan found them.
  int OrdersHeldLong() const { return heldLong_; }
  static constexpr std::int64_t kHoldTellMs = 5 * 60 * 1000;
  void RecordStagesIn(const std::string& path) { stages_.RecordIn(path); }
  void SetDetailSettling(const DetailSettling& settling) { settling_ = settling; }

 private:
  // How many pending headers of this batch size have their details read by one statement.
  static constexpr size_t kBatchSize = 200;
  struct Header {
    std::string sn;
    std::string dno;
    std::string data1;
  };
  // What the header query found, walked once before any order is begun.
  struct Pending {
    std::set<std::string> sns;
    std::map<std::string, std::vector<std::string>> dnos;  // the pending headers' SNs under each order number
    std::map<std::string, int> sharedSns;  // SNs that more than one pending header carries, how many
  };
  // The detail rows of a batch, by link key (order number or header SN); `error` when their read
  // was refused on a good connection (`busy`: it waited too long for a lock).
  struct BatchDetails {
    std::map<std::string, std::vector<DetailRow>> byKey;
    // By order number (DNO mode), where whose a row is was in doubt: the SNs of every header
    // under it in the table, pending or not.
    std::map<std::string, std::set<std::string>> headersByDno;
    const std::set<std::string>& HeadersOf(const std::string& dno) const {
      static const std::set<std::string> none;
      const auto found = headersByDno.find(dno);
      return found == headersByDno.end() ? none : found->second;
    }
    std::string error;
    bool busy = false;
    // The second look in the DNO mode: the SNs of the pending headers under each order number.
    std::map<std::string, std::set<std::string>> pendingHeaders;
  };
  // What a marking must take: the detail rows in the bag, each still the order's.
  struct Marking {
    std::vector<std::string> detailSns;
    bool check = true;  // off for an order whose file the machine may have had already
  };

  // Tells the order the scan ends at, and why.
  void TellFailed(const ScanSettings& settings, const Header& header, const std::exception& error, ScanStage stage,
                  const std::string& file);
  Pending WalkHeaders(OrderResult& headers);
  void ForgetOrdersNoLongerPending(const ScanSettings& settings, const Pending& pending);
  // False when a stop was asked for after one of its orders.
  bool ProcessBatch(const ScanSettings& settings, const std::vector<Header>& batch, const Pending& pending);
  BatchDetails ReadDetails(const ScanSettings& settings, const std::vector<Header>& batch, const Pending& pending);
  OrderOutcome ProcessHeader(const ScanSettings& settings, const Header& header, const BatchDetails& details,
                             const Pending& pending);
  // The order is held, listed with its marker; told to the log with `why`, unless `why` is empty
  // (an order only looked at a first time).
  OrderOutcome Held(OrderOutcome outcome, const std::string& name, const char* marker, const std::string& why);
  // Its rows changed under its marking: rolled back, its unplaced file removed, read again later.
  // `rowsCame`: rows were added or taken, not only a text edited.
  OrderOutcome DrugsChanged(OrderOutcome outcome, const std::string& name,
                            const std::string& why = "藥品資料在標記前變動,重新讀取", bool rowsCame = true);
  // The log hears, once, that the table's orders are saved row by row: every order waits longer.
  void TellRowByRow(const std::string& order);
  // The link keys (as compared) of the orders this run packed: a drug found left behind under one
  // of them came after its bag was made. Forgotten wholesale past kPackedKeysKept.
  std::set<std::string> packedKeys_;
  static constexpr size_t kPackedKeysKept = 10000;
  // The SNs of the headers under the batch's order numbers where whose a row is is in doubt.
  void ReadHeadersOfOrderNumbers(const ScanSettings& settings, const Pending& pending, BatchDetails& details);
  // How long each pending order has gone without its bag, told once past kHoldTellMs.
  void NoteHold(const OrderOutcome& outcome);
  void TellLongHolds(const Pending& pending);
  // The order's detail rows as its own detail query finds them: the server's matching.
  std::vector<DetailRow> OrderDetails(const ScanSettings& settings, const Header& header);
  // Its marking's row count cannot be right: held, counted for the scan's end.
  OrderOutcome CountsOff(OrderOutcome outcome, const std::string& name, const char* marker, const std::string& why);
  // After its marking changed no row: whether its header is pending all the same.
  bool HeaderStillPending(const std::string& sn);
  // At a scan's end: one box when every order's count was wrong, otherwise the SNs a marking
  // found shared.
  void TellCountsOff();
  // Rows of two orders, or two of one order's rows, under one SN: held, with one box per SN.
  OrderOutcome SharedSn(OrderOutcome outcome, const std::string& name, const std::string& sn, const std::string& why);
  // The bag's text as its rows now hold it, read inside the transaction that marked them; empty
  // when a row of it is missing, none when one is found twice (its SN not unique under its key).
  std::optional<std::string> BagAsMarked(const ScanSettings& settings, const OrderOutcome& outcome,
                                         const Marking& marking);
  // Its staged file was gone before its rename: rolled back, to be written again.
  OrderOutcome StagedFileVanished(OrderOutcome outcome, const std::string& name, const std::string& staged);
  // This machine's pending details whose order is no longer pending, listed each scan and told
  // once each, after they have stayed so for the longer wait.
  void FindDrugsLeftBehind(const ScanSettings& settings, const Pending& pending);
  // Called while the failure of an order's own statement is being handled: rethrows it when the
  // connection failed with it; otherwise the order, listed with its marker, is refused.
  OrderOutcome Refused(OrderOutcome outcome, const std::string& line, ScanStage stage, const std::string& message);
  // The order, listed with its marker, is refused (`busy`: it waited too long for a lock).
  OrderOutcome RefusedFor(OrderOutcome outcome, const std::string& line, ScanStage stage, const std::string& message,
                          bool busy);
  // Takes the order's rows from pending to handled, placing its file (Running) inside the same
  // transaction; the outcome of the order.
  OrderOutcome Take(OrderOutcome outcome, const std::string& name, const std::string& line, bool running,
                    const ScanSettings& settings, const Marking& marking);
  // The order's header was no longer pending when it was to be taken: no bag, and nothing of it
  // stays in flight.
  OrderOutcome NoLongerPending(OrderOutcome outcome, const std::string& name);
  // The order waits for a later scan: its names taken, or a file it needs held.
  OrderOutcome Waiting(OrderOutcome outcome, const std::string& name, Placement::Kind why);
  // Stages the order's file and records it written; no file for a line family without details.
  // False when it cannot be begun while another program holds a file it needs: the order waits.
  bool WriteFile(const ScanSettings& settings, const std::string& dno, const std::string& sn, const std::string& header,
                 const OrderDrugs& drugs);

  OrderEngine& engine_;
  ExchangeFileSink& files_;
  const Clock& clock_;
  ScanView& view_;
  OrderRecord& record_;
  bool scanning_ = false;
  std::atomic<bool> stopAsked_{false};
  std::string refusal_;
  std::vector<std::string> notices_;  // for the box, besides a refusal
  std::set<std::string> sharedDnosTold_;  // order numbers whose holding has had its box
  std::set<std::string> sharedSnsTold_;   // SNs whose holding has had its box
  std::set<std::string> deniedTold_;      // export folders whose refused renames have had their box
  std::map<std::string, int> vanishedTimes_;  // by header SN: staged files gone before their rename
  bool vanishedTold_ = false;             // the box of staged files taken again and again
  // By header SN: since when an order has waited, whether its wait has been told, and why it
  // waits (its order number and the reason), once a reason was given.
  struct Hold {
    std::int64_t since = 0;
    bool told = false;
    std::string why;
  };
  std::map<std::string, Hold> holds_;
  int heldLong_ = 0;
  // This scan's markings: how many had their counts checked, how many were wrong, and the SNs
  // whose header marking changed more than one row (and why); whether the box of every count
  // wrong has been shown since a count was last right.
  int countsAsked_ = 0;
  int countsOff_ = 0;
  std::map<std::string, std::string> countedSharedSns_;
  bool countsOffTold_ = false;
  DetailSettling settling_;
  // The orders the last scan saw for the first time, with what it found pending and how it was
  // set, for the second look.
  struct Seen {
    Header header;
    size_t line;  // its line in the scan's waiting list
  };
  std::vector<Seen> firstSeen_;
  Pending seenPending_;
  ScanSettings seenWith_;
  // The last scan's waiting list, line by line, for the look to show again with the lines of the
  // orders it looked at in their places (relisted_, by the scan's line; lookLines_ collects the
  // order at hand's); the line of each order looked at.
  std::vector<std::string> listed_;
  std::map<size_t, std::vector<std::string>> relisted_;
  std::vector<std::string> lookLines_;
  std::map<std::string, size_t> lineOfSeen_;
  bool looking_ = false;
  // The second look in the DNO mode: a pending header under the order number `dno` that the
  // scan's header query did not find.
  bool OrderCameUnder(const BatchDetails& details, const Pending& pending, const std::string& dno) const;
  // A line of the waiting list: to the window, or, during the second look, kept for its place.
  void List(const std::string& line);
  // Drugs left behind, by link key: since when it has had pending rows and no pending order,
  // up to which SN its rows are the past's (there at the program's first look: summed up, never
  // told one by one), how many rows and which highest SN it had when its rows were last read
  // (and whether they have been), since when it has had more, the rows listed and the SNs told.
  struct Stray {
    std::int64_t since = 0;
    long pastUpTo = 0;
    long rowsAtRead = 0;
    long lastSn = 0;
    bool read = false;
    std::int64_t grownSince = 0;
    std::vector<DetailRow> rows;
    std::set<std::string> toldSns;
  };
  std::map<std::string, Stray> leftBehind_;
  bool leftBehindLooked_ = false;
  bool leftBehindListed_ = false;
  static constexpr size_t kLeftBehindListed = 100;
  // The pending rows found at the program's first look whose order is no longer pending: told
  // once, as a sum, with the statement that shows them.
  void TellLeftovers(const ScanSettings& settings, long rows, long keys, long oldest);
  std::string headerError_;
  ScanStage stage_ = ScanStage::kHeaderFields;  // of the order at hand, for a failure's outcome
  // Another program held the record when this scan tried to write it anew: the orders not yet
  // written wait without trying again, each try costing a second.
  bool recordHeld_ = false;
  ScanStageTimes stages_;
};
