// The daily log: one text file a day beside the program, one line per event, so that when a
// ward asks in the morning what became of a bag at 3 am, the answer is there: every order's
// outcome and file name, every state change and who made it, every connection lost and every
// error box. Code page 950 like everything else, readable in Notepad.
//
// The log never holds the bridge up: a line that cannot be written is kept in memory (up to a
// limit), with the day it happened, and tried again with the next flush; meanwhile the window
// says the log is not being written, and at the end a box says how many lines were never
// written and where. Lines are written as they come and put on disk at each flush (the end of a
// scan, the end of the program), never once per order. A line is written once: what a full disk
// took of a batch stays written, and the rest follows it.
//
// An order that waits, is refused, skipped or only listed comes back every 5 seconds with the
// same outcome, for hours if nobody mends it: its line is written when that outcome begins, and
// the line of what comes next (marked, withdrawn, another fault, or gone from the table) says
// how many scans it lasted and since when.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "app/clock.h"
#include "app/order_outcome.h"

// Where the day files are.
class LogFolder {
 public:
  virtual ~LogFolder() = default;
  // Appends to the file of `day` (made, with its folder, when missing) as much of `bytes` as the
  // disk takes, and returns how much that was: fewer than all when the disk is full. The rest,
  // appended next, continues where this ended, also in the middle of a line. Throws when nothing
  // can be written for another reason (the folder or the file cannot be opened).
  virtual size_t Append(const LocalTime& day, const std::string& bytes) = 0;
  // Puts what was appended on disk. Throws on a failure.
  virtual void Flush() = 0;
  // What the file of `day` holds; empty when there is none. Throws when it cannot be read.
  virtual std::string Read(const LocalTime& day) const = 0;
  // Removes the day files of days before `first`.
  virtual void RemoveBefore(const LocalTime& first) = 0;
  // The folder, as a person is told where the log is.
  virtual std::string Where() const = 0;
};

class DailyLog {
 public:
  DailyLog(LogFolder& folder, const Clock& clock) : folder_(folder), clock_(clock) {}

  // One event: "<YYYY-MM-DD HH:NN:SS.mmm> <text>" and CR LF, in the file of the day it happened.
  void Write(const std::string& text);
  // What became of an order in a scan; an outcome the order had in the scan before is counted,
  // not written again.
  void Order(const OrderOutcome& outcome);
  // The order was found pending by this scan and only looked at (its drugs to be compared with a
  // later scan's): nothing to write, but it has not left the pending orders.
  void OrderSeen(const OrderOutcome& outcome);
  // A scan begins, and one ends that went through every order pending: an order whose repeated
  // outcome it no longer found has left the table's pending orders without a word (withdrawn,
  // or marked elsewhere, or the machine number changed), and is told so with its count.
  void ScanBegins() { ++scan_; }
  void ScanComplete();
  // The lines of `day`, written or waiting in memory; what the file holds is left out when it
  // cannot be read.
  std::string DayText(const LocalTime& day) const;
  // Everything written so far on disk; at the first flush of a day, also while the log cannot
  // be written (it frees room), the files of days more than kKeepDays ago are removed.
  void Flush();
  // The program ends: each order still repeating an outcome is told with its count, and
  // everything is flushed. Unwritten() then says what never reached the disk.
  void Close(const std::string& lastLine);
  // True while lines wait in memory because the folder refused them.
  bool Failing() const { return failing_; }
  // Lines not written: kept in memory, or lost to the memory limit.
  size_t Unwritten() const { return heldLines_ + lost_; }
  // Lines lost to the memory limit so far.
  size_t Lost() const { return lost_; }
  // Where the log is, and why it last failed ("" while it never has).
  std::string Where() const { return folder_.Where(); }
  const std::string& Why() const { return why_; }

  static constexpr int kKeepDays = 90;

 private:
  // Lines of one day not yet written.
  struct Held {
    LocalTime day;
    std::string bytes;
    size_t lines = 0;
  };
  // An order whose outcome repeats scan after scan.
  struct Repeat {
    std::string text;  // of the outcome, as written when it began
    std::string what;  // in a few words, for the line that ends it
    LocalTime since;
    int scans = 0;
    int seenIn = 0;  // the scan that last found it
  };
  void Append(const std::string& text);
  void Deliver();
  void RemoveOldDays(const LocalTime& today);
  // " (<what> N 次掃描, HH:NN:SS 起, ...)" for a repeat that ends now.
  std::string Ended(const Repeat& repeat) const;

  LogFolder& folder_;
  const Clock& clock_;
  std::deque<Held> held_;
  size_t heldBytes_ = 0;
  size_t heldLines_ = 0;
  bool failing_ = false;
  std::string why_;
  int daysKeptFrom_ = 0;  // the day number whose old files were last removed
  size_t lost_ = 0;       // lines lost to the memory limit while failing
  size_t lostTold_ = 0;   // of them, already told in the log
  std::map<std::string, Repeat> repeats_;  // by SN
  int scan_ = 0;
  static constexpr size_t kMostHeld = 1024 * 1024;
};

// Days since 1970-01-01 of a date, and back: for keeping the last kKeepDays days.
int DayNumber(int year, int month, int day);
LocalTime DateOfDayNumber(int days);

// The text of an order's outcome in the log.
std::string OrderOutcomeText(const OrderOutcome& outcome);
// Whether an outcome is one that comes back scan after scan until something changes.
bool OutcomeRepeats(const OrderOutcome& outcome);
