// Trying again while another program holds a file: how many tries, with what pauses, and what
// the caller is told.
#include "base/retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

namespace {

TEST(RetryTest, TriesAgainOnlyWhileHeldAndOnlyForAboutASecond) {
  constexpr TryResult kDone = TryResult::kDone, kHeld = TryResult::kHeld, kFailed = TryResult::kFailed;
  const size_t allTries = std::size(kHeldPausesMs) + 1;
  std::vector<TryResult> freeAtLast(allTries - 1, kHeld);
  freeAtLast.push_back(kDone);
  struct Case {
    const char* what;
    std::vector<TryResult> tries;  // what each try comes to, the last one repeated
    TryResult told;
    size_t tried;
  } cases[] = {
      {"done at once", {kDone}, kDone, 1},                                       // 0
      {"held twice, then free", {kHeld, kHeld, kDone}, kDone, 3},                 // 1
      {"free on the very last try", freeAtLast, kDone, allTries},               // 2
      {"held throughout", {kHeld}, kHeld, allTries},                              // 3
      {"failed for good: not tried again", {kFailed}, kFailed, 1},                // 4
      {"held, then failed for good", {kHeld, kFailed, kDone}, kFailed, 2},        // 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t tried = 0;
    std::vector<unsigned> pauses;
    const TryResult told = RetryWhileHeld(
        [&] { return c.tries[std::min(tried++, c.tries.size() - 1)]; }, [&](unsigned ms) { pauses.push_back(ms); });
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(pauses.size(), tried - 1);  // a pause before each try again, none after the last
  }
}

TEST(RetryTest, ThePausesGrowAndLastAboutASecondInAll) {
  std::vector<unsigned> pauses;
  RetryWhileHeld([] { return TryResult::kHeld; }, [&](unsigned ms) { pauses.push_back(ms); });
  ASSERT_GE(pauses.size(), 3u);
  EXPECT_TRUE(std::is_sorted(pauses.begin(), pauses.end()));
  EXPECT_LT(pauses.front(), 50u);  // a hold of a few milliseconds costs a few milliseconds
  const unsigned total = std::accumulate(pauses.begin(), pauses.end(), 0u);
  EXPECT_GE(total, 700u);   // outlasts a hold of a few hundred milliseconds
  EXPECT_LE(total, 1200u);  // the window waits no longer
}

}  // namespace
