// The cadence of the tries after a lost connection.
#include "app/reconnection.h"

#include <utility>

namespace {

constexpr int kEveryTickTries = 4;
constexpr int kTickSeconds = 5;
constexpr int kLongestSeconds = 60;
constexpr std::int64_t kEarlyTickMs = 1000;

}  // namespace

int Reconnection::DelayAfter(int failedTries) {
  if (failedTries <= kEveryTickTries) return kTickSeconds;
  int seconds = kTickSeconds;
  // Doubles once per try past the fourth: 5 tries gives 10, 7 gives 40, and 8 reaches 80, which is
  // capped to 60 below.
  for (int n = kEveryTickTries; n < failedTries && seconds < kLongestSeconds; ++n) seconds *= 2;
  return seconds < kLongestSeconds ? seconds : kLongestSeconds;
}

void Reconnection::Begin(std::int64_t nowMs) {
  active_ = true;
  beganMs_ = nextTryMs_ = nowMs;
  failedTries_ = 0;
  reason_.clear();
}

// A try scheduled at 10000 ms is already due at 9000 ms.
bool Reconnection::Due(std::int64_t nowMs) const { return active_ && nowMs + kEarlyTickMs >= nextTryMs_; }

bool Reconnection::Failed(std::int64_t nowMs, const std::string& reason) {
  ++failedTries_;
  nextTryMs_ = nowMs + 1000LL * DelayAfter(failedTries_);
  // std::exchange stores the new reason and yields the previous one for the comparison; the first
  // failure always reports.
  return std::exchange(reason_, reason) != reason || failedTries_ == 1;
}
