// Trying again an operation that another program holds up for a moment. On Windows an antivirus,
// an indexer or a backup agent opens a file just after it is closed; a rename or delete of it then
// fails for a few hundred milliseconds, and a try a little later works.
#pragma once

#include <functional>

// What one try of such an operation came to.
enum class TryResult {
  kDone,
  kHeld,    // another program may hold what it needs: worth another try soon
  kFailed,  // failed for a reason that a moment does not mend
};

// The pauses between tries, growing: about a second in all, which outlasts a usual hold, and no
// longer, since a scan waits on the window's thread.
inline constexpr unsigned kHeldPausesMs[] = {20, 40, 80, 160, 300, 400};

// Tries `once`, and again after each of kHeldPausesMs (passed to `pause`, which waits that long)
// while it comes back held. What the last try came to: kHeld once the pauses are spent.
TryResult RetryWhileHeld(const std::function<TryResult()>& once, const std::function<void(unsigned)>& pause);
