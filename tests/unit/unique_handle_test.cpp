// The handle owner: each handle closed exactly once, whoever ends up owning it, and a close
// that fails reported by Close() instead of lost.
#include "base/unique_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Handles are small integers, 0 is invalid; every close is recorded, and closing `failing`
// reports a failure.
struct RecordingTraits {
  using Handle = int;
  static Handle Invalid() { return 0; }
  static bool Close(Handle h) {
    closed.push_back(h);
    return h != failing;
  }
  static inline std::vector<int> closed;
  static inline int failing = -1;
};
using Owner = UniqueHandle<RecordingTraits>;

class UniqueHandleTest : public testing::Test {
 protected:
  void SetUp() override { RecordingTraits::closed.clear(); }
  const std::vector<int>& closed = RecordingTraits::closed;
};

TEST_F(UniqueHandleTest, EveryHandleIsClosedOnceWhateverItsOwner) {
  {
    Owner a(1);
    Owner b(std::move(a));  // moved: only b closes it
    Owner c(2);
    c = std::move(b);  // c closes 2 and takes 1
    EXPECT_EQ(closed, (std::vector<int>{2}));
    EXPECT_FALSE(a);
    c = std::move(c);  // onto itself: nothing changes
    EXPECT_EQ(c.get(), 1);
    Owner d(3);
    EXPECT_EQ(d.release(), 3);  // released: the caller's to close
    d.reset(4);
    d.reset();
    EXPECT_EQ(closed, (std::vector<int>{2, 4}));
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 4, 1}));
  Owner empty;
  empty.reset();
  EXPECT_EQ(closed.size(), 3u);  // the invalid value is never closed
}

TEST_F(UniqueHandleTest, CloseReportsAFailedCloseAndHoldsNothingAfterIt) {
  RecordingTraits::failing = 7;
  {
    Owner ok(5), bad(7), empty;
    EXPECT_TRUE(ok.Close());
    EXPECT_FALSE(bad.Close());
    EXPECT_TRUE(empty.Close());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(bad);
  }
  EXPECT_EQ(closed, (std::vector<int>{5, 7}));  // not again when the owners go
  RecordingTraits::failing = -1;
}

}  // namespace
