// The record of orders in flight across crashes: what a restart finds, at every point where
// power can fail.
#include "app/order_record.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "fakes/fake_file_system.h"
#include "fakes/memory_record_file.h"

namespace {

const std::string kPath = "c:\\out\\A1_140309.txt";

// One order taken through its steps; `crashStep` names the step during which power fails
// (0 = none: the program ends normally), `bytesOnDisk` how much of that step's durable write
// reached the disk.
struct PowerCutRun {
  MemoryRecordFile file;
  FakeFileSystem fileSystem;

  void Order(int crashStep, int bytesOnDisk) {
    OrderRecord record(file, fileSystem);
    record.Recover();
    try {
      if (crashStep == 1) file.crashAfter = bytesOnDisk;
      record.FileBegun("1", kPath);
      fileSystem.files.insert(kPath);  // created and written
      if (crashStep == 2) file.crashAfter = bytesOnDisk;
      record.FileWritten("1");
      if (crashStep == 3) throw Error("power cut before the marking");
      record.Marked("1");
      if (crashStep == 4) throw Error("power cut after the marking");
    } catch (const Error&) {
    }
    if (crashStep) file.Crash();  // what the system had not yet put on disk is lost
  }
};

TEST(OrderRecordTest, WhatARestartFindsAfterAPowerCutAtEachStep) {
  struct Case {
    const char* when;
    int step, bytes;
    bool fileRemoved, written, inFlight;
  } cases[] = {
      {"no crash", 0, 0, false, false, false},
      {"while recording the begin, nothing on disk", 1, 0, false, false, false},
      {"while recording the begin, half a line", 1, 7, false, false, false},
      {"with the file made, while recording it written", 2, 0, true, false, false},
      {"... half of that line on disk", 2, 5, true, false, false},
      {"written, before the marking", 3, 0, false, true, true},
      {"marked, the forgetting not yet on disk", 4, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    PowerCutRun run;
    run.Order(c.step, c.bytes);
    OrderRecord restarted(run.file, run.fileSystem);
    const std::vector<std::string> removed = restarted.Recover();
    EXPECT_EQ(removed, c.fileRemoved ? std::vector<std::string>{kPath} : std::vector<std::string>{});
    // The file stays only where it was recorded whole.
    EXPECT_EQ(run.fileSystem.files.count(kPath) == 1, c.step == 0 || c.step >= 3);
    EXPECT_EQ(restarted.Written("1"), c.written);
    EXPECT_EQ(restarted.InFlight() > 0, c.inFlight);
    // Recovery leaves a clean record: a second restart finds the same and removes nothing.
    OrderRecord again(run.file, run.fileSystem);
    EXPECT_TRUE(again.Recover().empty());
    EXPECT_EQ(again.Written("1"), c.written);
  }
}

TEST(OrderRecordTest, ABrokenLineEndsTheRecordThere) {
  MemoryRecordFile file;
  FakeFileSystem fileSystem;
  {
    OrderRecord record(file, fileSystem);
    record.FileBegun("1", "c:\\out\\A1.txt");
    record.FileWritten("1");
    record.FileBegun("2", "c:\\out\\A2.txt");
    record.FileWritten("2");
  }
  // A byte changed in the third line: the second order's lines no longer count.
  const size_t third = file.disk.find("B\t2");
  file.disk[third + 2] = '3';
  OrderRecord restarted(file, fileSystem);
  EXPECT_EQ(restarted.Recover(), std::vector<std::string>{});
  EXPECT_TRUE(restarted.Written("1"));
  EXPECT_FALSE(restarted.Written("2"));
  EXPECT_FALSE(restarted.Written("3"));
}

TEST(OrderRecordTest, ACutFileThatCannotBeRemovedBlocksItsOrderUntilItCan) {
  MemoryRecordFile file;
  FakeFileSystem fileSystem;
  {
    OrderRecord record(file, fileSystem);
    record.FileBegun("1", "c:\\out\\A1_1.txt");  // then a crash
  }
  fileSystem.stuck.insert("c:\\out\\A1_1.txt");  // the folder is away, say
  OrderRecord restarted(file, fileSystem);
  EXPECT_TRUE(restarted.Recover().empty());
  EXPECT_EQ(restarted.InFlight(), 1u);
  // Writing the order again under a new name is refused while the cut file may be there.
  EXPECT_THROW(restarted.FileBegun("1", "c:\\out\\A1_2.txt"), Error);
  fileSystem.stuck.clear();
  restarted.FileBegun("1", "c:\\out\\A1_2.txt");
  restarted.FileWritten("1");
  EXPECT_TRUE(restarted.Written("1"));
}

TEST(OrderRecordTest, TwoDurableWritesPerOrderAndAFreshStartOnceItHasGrown) {
  MemoryRecordFile file;
  FakeFileSystem fileSystem;
  OrderRecord record(file, fileSystem);
  record.Recover();
  EXPECT_EQ(file.replacements, 1);
  int orders = 0;
  while (file.replacements == 1) {
    const std::string sn = std::to_string(++orders);
    record.FileBegun(sn, "c:\\out\\" + sn + ".txt");
    record.FileWritten(sn);
    record.Marked(sn);
    record.Marked(sn);  // marked without a file in flight: nothing to record
    ASSERT_LT(orders, 100000);
  }
  EXPECT_EQ(file.durableWrites, 2 * orders);
  EXPECT_GT(orders, 100);  // not started afresh with every order
  EXPECT_EQ(file.disk, "");
  EXPECT_EQ(record.InFlight(), 0u);
}

TEST(OrderRecordTest, AWrittenOrderNoLongerPendingIsForgottenForGood) {
  MemoryRecordFile file;
  FakeFileSystem fileSystem;
  OrderRecord record(file, fileSystem);
  for (const char* sn : {"1", "3"}) {
    record.FileBegun(sn, std::string("c:\\out\\") + sn + ".txt");
    record.FileWritten(sn);
  }
  record.FileBegun("2", "c:\\out\\2.txt");  // begun only: left to the recovery
  record.KeepOnlyPending({"3"});
  EXPECT_FALSE(record.Written("1"));  // marked meanwhile: placed again, it is a new order
  EXPECT_TRUE(record.Written("3"));
  EXPECT_EQ(record.InFlight(), 2u);
  OrderRecord restarted(file, fileSystem);
  EXPECT_EQ(restarted.Recover(), std::vector<std::string>{"c:\\out\\2.txt"});
  EXPECT_FALSE(restarted.Written("1"));
  EXPECT_TRUE(restarted.Written("3"));
}

TEST(OrderRecordTest, ItsFileIsNamedAfterTheProgram) {
  EXPECT_EQ(RecordFileName("KORVAvsJVM.exe"), "KORVAvsJVM.pending");
  EXPECT_EQ(RecordFileName("KORVA.vs.TOSHO.EXE"), "KORVA.vs.TOSHO.pending");
}

}  // namespace
