// Trying again while another program holds things up.
#include "base/retry.h"

TryResult RetryWhileHeld(const std::function<TryResult()>& once, const std::function<void(unsigned)>& pause) {
  TryResult result = once();
  for (unsigned ms : kHeldPausesMs) {
    if (result != TryResult::kHeld) break;
    pause(ms);
    result = once();
  }
  return result;
}
