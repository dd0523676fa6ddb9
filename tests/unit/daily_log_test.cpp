// The daily log: its lines, its days, a folder that refuses it for a while, and the 90 days kept.
#include "app/daily_log.h"

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "fakes/memory_log_folder.h"

namespace {

class DailyLogTest : public testing::Test {
 protected:
  MemoryLogFolder folder;
  FakeClock clock;
  DailyLog log{folder, clock};
};

TEST_F(DailyLogTest, OneLinePerEventWithTheTimeToTheMillisecond) {
  clock.time = {2026, 12, 13, 3, 4, 5, 67};
  log.Write("已連線");
  log.Write("I/O error 112.\r\n修復前不輸出任何交換檔");  // a box's text of two lines
  OrderOutcome written{OrderOutcome::Kind::kMarked, "41", "A1", "1", "Z:\\out\\A1_030405.txt"};
  log.Order(written);
  EXPECT_EQ(folder.All(),
            "2026-12-13 03:04:05.067 已連線\r\n"
            "2026-12-13 03:04:05.067 I/O error 112. / 修復前不輸出任何交換檔\r\n"
            "2026-12-13 03:04:05.067 訂單 SN=41 DNO=A1 機台=1 已輸出並標記 檔案=Z:\\out\\A1_030405.txt\r\n");
  EXPECT_EQ(folder.flushes, 0);  // written as they come, put on disk at the flush
  log.Flush();
  EXPECT_EQ(folder.flushes, 1);
}

TEST_F(DailyLogTest, EachDayItsFileAndNinetyDaysKept) {
  for (int day : {1, 2, 3}) folder.days[DayNumber(2026, 9, day)] = "old\r\n";  // 2026-09-15 is 90 days back
  folder.days[DayNumber(2026, 9, 15)] = "kept\r\n";
  clock.time = {2026, 12, 13, 23, 59, 59, 999};
  log.Write("last of the day");
  log.Flush();  // the first flush removes what is too old
  EXPECT_EQ(folder.days.count(DayNumber(2026, 9, 3)), 0u);
  EXPECT_EQ(folder.days.count(DayNumber(2026, 9, 15)), 1u);
  clock.time = {2026, 12, 14, 0, 0, 0, 1};
  log.Write("first of the next");
  log.Flush();  // and so does the first flush of a new day
  EXPECT_EQ(folder.days.count(DayNumber(2026, 9, 15)), 0u);
  EXPECT_EQ(folder.days[DayNumber(2026, 12, 13)], "2026-12-13 23:59:59.999 last of the day\r\n");
  EXPECT_EQ(folder.days[DayNumber(2026, 12, 14)], "2026-12-14 00:00:00.001 first of the next\r\n");
  EXPECT_EQ(DateOfDayNumber(DayNumber(2024, 2, 29)).day, 29);
  EXPECT_EQ(DayNumber(2026, 3, 1) - DayNumber(2026, 2, 28), 1);
}

TEST_F(DailyLogTest, AFolderThatRefusesTheLogHoldsNothingUpAndLosesNothing) {
  folder.refuse = true;
  log.Write("one");
  log.Write("two");
  log.Flush();
  EXPECT_TRUE(log.Failing());
  EXPECT_EQ(folder.All(), "");
  folder.refuse = false;
  log.Flush();  // the next scan's flush tries again
  EXPECT_FALSE(log.Failing());
  EXPECT_EQ(folder.All(), "2022-01-21 14:03:09.000 one\r\n2022-01-21 14:03:09.000 two\r\n");
}

// The log's own faults: a disk that fills in the middle of a line, lines held across midnight
// while the folder refuses them, a full disk whose old days are the room it needs, and the end of
// the program with lines never written.
TEST_F(DailyLogTest, AShortWriteIsContinuedNeverSentAgain) {
  const std::string one = "2022-01-21 14:03:09.000 one\r\n";
  folder.room = one.size() + 10;  // the disk fills in the middle of the second line
  log.Write("one");
  log.Write("two");
  log.Write("three");
  log.Flush();
  EXPECT_TRUE(log.Failing());
  EXPECT_EQ(log.Unwritten(), 2u);  // the line cut short, and the one after it
  EXPECT_EQ(folder.All(), one + "2022-01-21");
  folder.room = std::string::npos;  // room again
  log.Flush();
  EXPECT_FALSE(log.Failing());
  EXPECT_EQ(log.Unwritten(), 0u);
  EXPECT_EQ(folder.All(), one + "2022-01-21 14:03:09.000 two\r\n2022-01-21 14:03:09.000 three\r\n");
}

TEST_F(DailyLogTest, LinesHeldOverMidnightGoToTheDayTheyHappened) {
  folder.refuse = true;
  clock.time = {2026, 12, 13, 23, 59, 59, 900};
  log.Write("before midnight");
  clock.time = {2026, 12, 14, 0, 0, 0, 100};
  log.Write("after midnight");
  log.Flush();
  EXPECT_EQ(log.Unwritten(), 2u);
  folder.refuse = false;
  log.Flush();
  EXPECT_EQ(folder.days[DayNumber(2026, 12, 13)], "2026-12-13 23:59:59.900 before midnight\r\n");
  EXPECT_EQ(folder.days[DayNumber(2026, 12, 14)], "2026-12-14 00:00:00.100 after midnight\r\n");
}

TEST_F(DailyLogTest, OldDaysAreRemovedAlsoWhileTheDiskIsFullAndFreeItsRoom) {
  clock.time = {2026, 12, 13, 8, 0, 0};
  folder.days[DayNumber(2026, 9, 1)] = std::string(500, 'x');  // older than 90 days
  folder.room = 0;
  log.Write("the disk is full");
  EXPECT_TRUE(log.Failing());
  log.Flush();  // the old day goes first, and its room takes the line
  EXPECT_EQ(folder.days.count(DayNumber(2026, 9, 1)), 0u);
  EXPECT_FALSE(log.Failing());
  EXPECT_EQ(folder.All(), "2026-12-13 08:00:00.000 the disk is full\r\n");
}

TEST_F(DailyLogTest, AtTheEndWhatWasNeverWrittenIsCountedWithWhereAndWhy) {
  folder.room = 0;
  for (int line = 0; line < 5; ++line) log.Write("order");
  log.Close("程式結束");
  EXPECT_EQ(log.Unwritten(), 6u);
  EXPECT_EQ(log.Where(), "C:\\KORVA\\log");
  EXPECT_NE(log.Why().find("磁碟已滿"), std::string::npos);
  EXPECT_EQ(folder.All(), "");
}

// An order refused scan after scan is written when the refusal begins and when it ends, with how
// long it lasted; one that leaves the pending orders without a word, or is still waiting when the
// program ends, is told with its count as well.
TEST_F(DailyLogTest, ARepeatedOutcomeIsWrittenWhenItBeginsAndEndsWithItsCount) {
  OrderOutcome refused{OrderOutcome::Kind::kRefused, "1", "A1", "1", "Z:\\o\\A1_140309.txt", "update refused"};
  OrderOutcome skipped{OrderOutcome::Kind::kSkipped, "x", "N1", "1", "", "SN is not a number"};
  OrderOutcome listed{OrderOutcome::Kind::kListed, "3", "C3", "1"};
  for (int scan = 0; scan < 30; ++scan) {
    log.ScanBegins();
    log.Order(refused);
    if (scan < 10) log.Order(skipped);  // mended by the hospital after 10 scans
    log.Order(listed);
    log.ScanComplete();
    clock.Advance(5);
  }
  log.ScanBegins();
  OrderOutcome marked = refused;
  marked.kind = OrderOutcome::Kind::kMarked;
  marked.message.clear();
  log.Order(marked);
  log.Order(listed);
  log.Close("程式結束");
  EXPECT_EQ(folder.All(),
            "2022-01-21 14:03:09.000 訂單 SN=1 DNO=A1 機台=1 資料庫拒絕,待下次 檔案=Z:\\o\\A1_140309.txt 訊息=update refused\r\n"
            "2022-01-21 14:03:09.000 訂單 SN=x DNO=N1 機台=1 略過: SN is not a number\r\n"
            "2022-01-21 14:03:09.000 訂單 SN=3 DNO=C3 機台=1 斷線中只列出,未標記\r\n"
            "2022-01-21 14:03:59.000 訂單 SN=x DNO=N1 機台=1 已不在本機台的待處理訂單中,本程式未再處理 (之前略過 10 次掃描, 14:03:09 起 50秒)\r\n"
            "2022-01-21 14:05:39.000 訂單 SN=1 DNO=A1 機台=1 已輸出並標記 檔案=Z:\\o\\A1_140309.txt (之前資料庫拒絕 30 次掃描, 14:03:09 起 2分30秒)\r\n"
            "2022-01-21 14:05:39.000 訂單 SN=3 DNO=C3 機台=1 程式結束時仍未處理 (之前斷線中只列出 31 次掃描, 14:03:09 起 2分30秒)\r\n"
            "2022-01-21 14:05:39.000 程式結束\r\n");
}

// An order held, then only looked at again by the next scan (its drugs to be compared with a
// later one's): it is still pending, and no line may say it left.
TEST_F(DailyLogTest, AnOrderOnlyLookedAtAgainHasNotLeftThePendingOrders) {
  OrderOutcome held{OrderOutcome::Kind::kHeld, "1", "A1", "1", "", "藥品資料在標記前變動,重新讀取"};
  OrderOutcome looked = held;
  looked.message.clear();
  OrderOutcome marked = held;
  marked.kind = OrderOutcome::Kind::kMarked;
  marked.file = "Z:\\o\\A1_140319.txt";
  const OrderOutcome* scans[] = {&held, &looked, &marked};
  for (const OrderOutcome* outcome : scans) {
    log.ScanBegins();
    if (outcome == &looked)
      log.OrderSeen(*outcome);
    else
      log.Order(*outcome);
    log.ScanComplete();
    clock.Advance(5);
  }
  log.Flush();
  EXPECT_EQ(folder.All().find("已不在本機台的待處理訂單中"), std::string::npos) << folder.All();
  EXPECT_NE(folder.All().find("已輸出並標記 檔案=Z:\\o\\A1_140319.txt (之前暫不包藥 1 次掃描"), std::string::npos)
      << folder.All();
}

TEST(DailyLogTextTest, WhatBecameOfAnOrder) {
  struct Case {
    OrderOutcome outcome;
    const char* text;
  } cases[] = {
      {{OrderOutcome::Kind::kMarked, "1", "A", "1", "", "", ScanStage::kMarking, true},
       "訂單 SN=1 DNO=A 機台=1 停滯中標記,未輸出檔案"},
      // Its file placed by a Running scan whose marking was refused, marked once Paused.
      {{OrderOutcome::Kind::kMarked, "1", "A", "1", "Z:\\o\\A_1.txt", "", ScanStage::kMarking, true},
       "訂單 SN=1 DNO=A 機台=1 停滯中標記,檔案先前已交給包藥機 檔案=Z:\\o\\A_1.txt"},
      {{OrderOutcome::Kind::kSkipped, "x", "A", "1", "", "SN is not a number"}, "訂單 SN=x DNO=A 機台=1 略過: SN is not a number"},
      {{OrderOutcome::Kind::kRefused, "2", "B", "1", "Z:\\o\\B_1.txt", "update refused"},
       "訂單 SN=2 DNO=B 機台=1 資料庫拒絕,待下次 檔案=Z:\\o\\B_1.txt 訊息=update refused"},
      {{OrderOutcome::Kind::kRefused, "2", "B", "1", "", "lock timeout", ScanStage::kMarking, false, false, true},
       "訂單 SN=2 DNO=B 機台=1 資料被其他程式鎖定,待下次 訊息=lock timeout"},
      {{OrderOutcome::Kind::kFailed, "3", "C", "1", "", "Invalid filename"}, "訂單 SN=3 DNO=C 機台=1 失敗,掃描中止 訊息=Invalid filename"},
      {{OrderOutcome::Kind::kGone, "4", "D", "1", "Z:\\o\\D_120000.txt"},
       "訂單 SN=4 DNO=D 機台=1 已不在待處理,檔案先前已交給包藥機 檔案=Z:\\o\\D_120000.txt"},
      {{OrderOutcome::Kind::kCleared, "6", "F", "2"}, "訂單 SN=6 DNO=F 機台=2 清空全部,標記為已處理,未輸出檔案"},
      {{OrderOutcome::Kind::kWithdrawn, "5", "E", "1", "Z:\\o\\E_120000.txt"},
       "訂單 SN=5 DNO=E 機台=1 已不在待處理(撤回或已由他處處理),未交給包藥機,暫存檔已刪除"},
      // No longer pending when it was to be taken, with no file made (Paused, say).
      {{OrderOutcome::Kind::kWithdrawn, "9", "J", "1"}, "訂單 SN=9 DNO=J 機台=1 已不在待處理(撤回或已由他處處理),未交給包藥機"},
      {{OrderOutcome::Kind::kWaiting, "7", "G", "1", "Z:\\o\\G_120000.txt", "its file's name is taken"},
       "訂單 SN=7 DNO=G 機台=1 已輸出,檔名被占用,待下次移入 檔案=Z:\\o\\G_120000.txt"},
      // Held by another program: written, or not yet.
      {{OrderOutcome::Kind::kWaiting, "8", "H", "1", "Z:\\o\\H_120000.txt", "held", ScanStage::kFile, false, true},
       "訂單 SN=8 DNO=H 機台=1 已輸出,檔案被其他程式占用,待下次處理 檔案=Z:\\o\\H_120000.txt 訊息=held"},
      {{OrderOutcome::Kind::kWaiting, "9", "I", "1", "", "held", ScanStage::kFile, false, true},
       "訂單 SN=9 DNO=I 機台=1 未輸出,檔案被其他程式占用,待下次處理 訊息=held"},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderOutcomeText(c.outcome), c.text);
}

}  // namespace
