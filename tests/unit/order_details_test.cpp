// Whose drugs a detail row is, and when an order's rows have settled enough to pack.
#include "app/order_details.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Sns(const std::vector<DetailRow>& rows) {
  std::vector<std::string> sns;
  for (const DetailRow& row : rows) sns.push_back(row.sn);
  return sns;
}

// By order number, a row is another order's when its BSN is the SN of another header under that
// number; any other BSN (empty, 0, a prescription id, -1) is this order's, unless some rows name
// this header by its SN (then the table fills BSN with header SNs, and any other number is
// another order's, its header deleted or not). By SN every row is the order's.
TEST(OrderDetailsTest, ARowWhoseBsnNamesAnotherHeaderIsNotThisOrdersDrug) {
  const std::vector<DetailRow> unnamed = {{"12", "", "b"}, {"13", "0", "c"}, {"14", "9", "x"}, {"15", "-1", "d"},
                                          {"16", "778899", "e"}};
  const OrderDrugs byDno = SplitByOwner("DNO", "10", unnamed, {"9", "10"});
  EXPECT_EQ(Sns(byDno.own), (std::vector<std::string>{"12", "13", "15", "16"}));
  EXPECT_EQ(Sns(byDno.others), (std::vector<std::string>{"14"}));
  EXPECT_TRUE(SplitByOwner("DNO", "10", unnamed, {"10"}).others.empty());  // no header 9: names none
  std::vector<DetailRow> named = unnamed;
  named.push_back({"11", "10", "a"});
  named.push_back({"17", " 10 ", "f"});  // padded, the same number
  const OrderDrugs mixed = SplitByOwner("DNO", "10", named, {"10"});
  EXPECT_EQ(Sns(mixed.own), (std::vector<std::string>{"12", "13", "11", "17"}));
  EXPECT_EQ(Sns(mixed.others), (std::vector<std::string>{"14", "15", "16"}));
  const OrderDrugs byBsn = SplitByOwner("BSN", "10", named);
  EXPECT_EQ(byBsn.own.size(), named.size());
  EXPECT_TRUE(byBsn.others.empty());
}

TEST(OrderDetailsTest, AnOrderIsPackedOnlyOnceItsRowsHaveStayedTheSame) {
  using V = DetailSettling::Verdict;
  struct Step {
    const char* sn;
    std::int64_t atMs;
    std::vector<std::string> rows;
    V verdict;
  } steps[] = {
      {"1", 0, {"11", "12"}, V::kFirstSeen},   // committed whole
      {"1", 200, {"11", "12"}, V::kFirstSeen},  // the same, too soon after
      {"1", 300, {"11", "12"}, V::kSettled},    // the second look
      {"2", 1000, {}, V::kNoDrugs},             // a header saved first
      {"2", 6000, {"21"}, V::kArriving},        // its drugs coming in: saved row by row
      {"2", 6400, {"21"}, V::kFirstSeen},       // now a poll's wait for every order
      {"2", 10000, {"21"}, V::kSettled},
      {"3", 11000, {"31"}, V::kFirstSeen},
      {"3", 11400, {"31"}, V::kFirstSeen},
      {"3", 15000, {"31"}, V::kSettled},
  };
  // A table that has shown orders saved whole already.
  DetailSettling settling(DetailSettling::kSettleMs, DetailSettling::kNoDrugsWaitMs, DetailSettling::kRowByRowSettleMs, 0);
  for (const Step& step : steps) {
    EXPECT_EQ(settling.Observe(step.sn, step.rows, step.atMs), step.verdict) << step.sn << " at " << step.atMs;
    EXPECT_EQ(settling.Quick(), step.atMs < 6000) << step.atMs;
  }

  // None at all: packed without drugs only after the longer wait.
  EXPECT_EQ(settling.Observe("4", {}, 0), V::kNoDrugs);
  EXPECT_EQ(settling.Observe("4", {}, 14999), V::kNoDrugs);
  EXPECT_EQ(settling.Observe("4", {}, 15000), V::kSettled);

  // An order no longer pending is forgotten: seen again, it starts afresh.
  settling.KeepOnly({"4"});
  EXPECT_EQ(settling.Observe("1", {"11", "12"}, 20000), V::kFirstSeen);

  // Orders saved whole earn the short wait; a drug that came late ends it for good.
  DetailSettling learning(DetailSettling::kSettleMs, DetailSettling::kNoDrugsWaitMs, DetailSettling::kRowByRowSettleMs, 2);
  for (const char* sn : {"5", "6"}) {
    EXPECT_FALSE(learning.Quick());
    EXPECT_EQ(learning.Observe(sn, {"1"}, 30000), V::kFirstSeen);
    EXPECT_EQ(learning.Observe(sn, {"1"}, 30400), V::kFirstSeen);  // a poll's wait while learning
    EXPECT_EQ(learning.Observe(sn, {"1"}, 34000), V::kSettled);
  }
  EXPECT_TRUE(learning.Quick());
  learning.DrugCameLate();
  EXPECT_FALSE(learning.Quick());
}

}  // namespace
