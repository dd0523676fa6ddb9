// The daily log: one text file a day beside the program, one line per event, so that when a
// ward asks in the morning what became of a bag at 3 am, the answer is there: every order's
// outcome and file name, every state change and who made it, every connection lost and every
// error box. Code page 950 like everything else, readable in Notepad.
//
// The log never holds the bridge up: a line that cannot be written is kept in memory (up to a
// limit) and tried again with the next flush; meanwhile the window says the log is not being
// written. Lines are written as they come and put on disk at each flush (the end of a scan, the
// end of the program), never once per order.
#pragma once

#include <string>

#include "app/clock.h"
#include "app/order_outcome.h"

// Where the day files are.
class LogFolder {
 public:
  virtual ~LogFolder() = default;
  // Appends to the file of `day` (made, with its folder, when missing). Throws on a failure.
  virtual void Append(const LocalTime& day, const std::string& bytes) = 0;
  // Puts what was appended on disk. Throws on a failure.
  virtual void Flush() = 0;
  // Removes the day files of days before `first`.
  virtual void RemoveBefore(const LocalTime& first) = 0;
};

class DailyLog {
 public:
  DailyLog(LogFolder& folder, const Clock& clock) : folder_(folder), clock_(clock) {}

  // One event: "<YYYY-MM-DD HH:NN:SS.mmm> <text>" and CR LF.
  void Write(const std::string& text);
  void Order(const OrderOutcome& outcome);
  // Everything written so far on disk; at the first line of a new day (and at the first flush),
  // the files of days more than kKeepDays ago are removed.
  void Flush();
  // True while lines wait in memory because the folder refused them.
  bool Failing() const { return failing_; }

  static constexpr int kKeepDays = 90;

 private:
  void Deliver();
  void RemoveOldDays(const LocalTime& today);

  LogFolder& folder_;
  const Clock& clock_;
  std::string waiting_;  // lines not yet written, with the day of the first of them
  LocalTime waitingDay_{};
  bool failing_ = false;
  int daysKeptFrom_ = 0;  // the day number whose old files were last removed
  size_t dropped_ = 0;    // lines lost to the memory limit while failing
  static constexpr size_t kMostWaiting = 1024 * 1024;
};

// Days since 1970-01-01 of a date, and back: for keeping the last kKeepDays days.
int DayNumber(int year, int month, int day);
LocalTime DateOfDayNumber(int days);

// The text of an order's outcome in the log.
std::string OrderOutcomeText(const OrderOutcome& outcome);
