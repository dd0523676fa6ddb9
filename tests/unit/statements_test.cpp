// Statement texts, byte for byte.
#include "app/statements.h"

#include <gtest/gtest.h>

namespace {

// The family code fills flag2 and the machine number FLAG3; only family N appends Order by SN, and
// the other families get no ordering.
TEST(StatementsTest, HeaderQueries) {
  EXPECT_EQ(HeaderQuery("N", "1"),
            "Select * from MedicineBAG2 where ST='1' and flag2='N' and kind='H' and FLAG3='1' Order by SN");
  EXPECT_EQ(HeaderQuery("2", "3"), "Select * from MedicineBAG2 where ST='1' and flag2='2' and kind='H' and FLAG3='3'");
  EXPECT_EQ(HeaderQuery("3", "2"), "Select * from MedicineBAG2 where ST='1' and flag2='3' and kind='H' and FLAG3='2'");
}

// With the DNO link, family N puts FLAG3 before DNO and keeps its doubled blanks while 2 and 3 put
// it after; with BSN every family selects by the header's SN alone, unquoted.
TEST(StatementsTest, DetailQueriesByFamilyAndLinkMode) {
  struct Case { const char* family; const char* link; const char* sql; } cases[] = {
      {"N", "DNO",
       "Select * from MedicineBAG2 where ST='1' and flag2='N'  AND kind='D' and FLAG3='1'  and DNO='A123'"},  // 0
      {"2", "DNO", "Select * from MedicineBAG2 where ST='1' and flag2='2' AND kind='D' and DNO='A123' and FLAG3='1'"},
      {"3", "DNO", "Select * from MedicineBAG2 where ST='1' and flag2='3' AND kind='D' and DNO='A123' and FLAG3='1'"},
      {"N", "BSN", "Select * from MedicineBAG2 where KIND='D' and BSN=57"},  // 3: no status or family filter
      {"2", "BSN", "Select * from MedicineBAG2 where KIND='D' and BSN=57"},
      {"3", "BSN", "Select * from MedicineBAG2 where KIND='D' and BSN=57"},
  };
  // Each case passes machine 1, order A123 and header SN 57, so the expected texts show where each
  // argument lands.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(DetailQuery(cases[i].family, cases[i].link, "1", "A123", "57"), cases[i].sql) << i;
}

TEST(StatementsTest, UpdatesAndQuotes) {
  // The header update also requires ST 1, so a header already handled is not touched again;
  // details are marked by BSN alone.
  EXPECT_EQ(MarkHeaderHandled("57"), "Update MedicineBAG2 Set ST='2' where SN=57 and KIND='H' and ST='1'");
  EXPECT_EQ(MarkDetailsHandled("57"), "Update MedicineBAG2 Set ST='2' where BSN=57");
  // The family fills flag2 and the machine number FLAG3, and only rows still at ST 1 are set to 2.
  EXPECT_EQ(ClearAllPending("2", "1"), "Update MedicineBAG2 Set ST='2' where flag2='2' and ST='1' and FLAG3='1'");
  // An embedded quote stays inside the value instead of ending it.
  EXPECT_EQ(ClearAllPending("N", "1' or '1'='1"),
            "Update MedicineBAG2 Set ST='2' where flag2='N' and ST='1' and FLAG3='1'' or ''1''=''1'");
  EXPECT_EQ(DetailQuery("2", "DNO", "1", "O'Brien", ""),
            "Select * from MedicineBAG2 where ST='1' and flag2='2' AND kind='D' and DNO='O''Brien' and FLAG3='1'");
  EXPECT_EQ(Quoted("許功蓋"), "'許功蓋'");  // trail bytes 5C are not quotes
}

// The statements of a batch and of one order's marking select by the detail query's conditions,
// so that what is marked is what was read.
TEST(StatementsTest, BatchReadsAndMarkings) {
  // The statements are built as the array is initialised and link only labels a failure; DNO
  // values are quoted with quotes doubled, BSN values stay bare, and PendingDetailLinks groups by
  // the link column with a count and the highest SN.
  struct Case { const char* link; std::string sql; const char* expected; } cases[] = {
      {"DNO", DetailBatchQuery("N", "DNO", "1", {"A1", "O'B"}),
       "Select * from MedicineBAG2 where ST='1' and flag2='N' AND kind='D' and FLAG3='1' and DNO in ('A1','O''B') "
       "Order by SN"},
      {"BSN", DetailBatchQuery("N", "BSN", "1", {"5", "7"}),
       "Select * from MedicineBAG2 where KIND='D' and BSN in (5,7) Order by SN"},
      {"DNO", MarkDetailsRead("2", "DNO", "3", "A1", "5", {"51", "52"}),
       "Update MedicineBAG2 Set ST='2' where ST='1' and flag2='2' AND kind='D' and FLAG3='3' and DNO='A1' and SN in "
       "(51,52)"},
      {"BSN", MarkDetailsRead("2", "BSN", "3", "A1", "5", {"51"}),
       "Update MedicineBAG2 Set ST='2' where KIND='D' and BSN=5 and SN in (51)"},
      {"DNO", PendingDetailLinks("N", "DNO", "1"),
       "Select DNO AS LINK, count(*) AS DETAILS, max(SN) AS LASTSN from MedicineBAG2 where ST='1' and flag2='N' and kind='D' and "
       "FLAG3='1' group by DNO"},
      {"BSN", PendingDetailsOf("N", "BSN", "1", {"5"}),
       "Select * from MedicineBAG2 where ST='1' and flag2='N' and kind='D' and FLAG3='1' and BSN in (5)"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].sql, cases[i].expected) << i << cases[i].link;
}

// A usable SN is an optional minus and digits only, within the signed 64-bit range checked by
// value, so leading zeros pass while blanks, a sign alone, decimals and any other character do
// not.
TEST(StatementsTest, UsableSn) {
  struct Case { const char* sn; bool usable; } cases[] = {
      {"57", true}, {"0", true}, {"-3", true}, {"", false}, {"-", false}, {"5 7", false}, {"57.0", false},
      {"1;drop", false}, {" 57", false},
      {"1234567890123456789", true},     // 19 digits, as a bigint key holds them
      {"9223372036854775807", true},     // the largest bigint
      {"9223372036854775808", false},    // one more
      {"-9223372036854775808", true},    // the smallest
      {"-9223372036854775809", false},
      {"18446744073709551626", false},   // wraps to 10 in 64 bits
      {"000000000000000000000057", true},  // its value counts, not its length
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(IsUsableSn(cases[i].sn), cases[i].usable) << i;
}

}  // namespace
