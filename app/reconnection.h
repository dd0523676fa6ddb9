// The way back after the connection was lost while Running: the bridge tries again by itself, at
// every tick at first and then less often, up to once a minute, until the database answers; then
// it runs again. A console left alone at night thus packs again as soon as the server is back,
// without costing a server that stays away a connect every five seconds all night.
//
// Time is a steady clock's milliseconds (Clock::SteadyMs), given by the caller: a change of the
// wall clock neither hurries nor holds back a try.
#pragma once

#include <cstdint>
#include <string>

class Reconnection {
 public:
  // Seconds from a failed try to the next: 5 (a tick) for the first four, then 10, 20, 40, and 60
  // from then on.
  static int DelayAfter(int failedTries);

  bool Active() const { return active_; }
  void Begin(std::int64_t nowMs);
  // Whether the next try is due at `nowMs`. A tick may come a little before its five seconds are
  // up: a try is due from a second before its time.
  bool Due(std::int64_t nowMs) const;
  // A try failed at `nowMs`: the next is scheduled. True when the reason differs from the last
  // try's (so also for the first), which is what the log keeps.
  bool Failed(std::int64_t nowMs, const std::string& reason);
  void End() { active_ = false; }

  int FailedTries() const { return failedTries_; }
  const std::string& Reason() const { return reason_; }
  // Whole seconds since Begin.
  int SecondsSinceBegin(std::int64_t nowMs) const { return static_cast<int>((nowMs - beganMs_) / 1000); }
  // When the next try is due.
  std::int64_t NextTryMs() const { return nextTryMs_; }

 private:
  bool active_ = false;
  std::int64_t beganMs_ = 0;
  std::int64_t nextTryMs_ = 0;
  int failedTries_ = 0;
  std::string reason_;
};
