// The record of orders in flight across crashes and full disks: what a restart finds, at every
// point where power can fail, and what the machine can have seen by then.
#include "app/order_record.h"

#include <gtest/gtest.h>

#include "app/daily_log.h"
#include "base/error.h"
#include "fakes/fake_file_system.h"
#include "fakes/memory_record_file.h"
#include "fakes/recording_sink.h"

namespace {

const std::string kFolder = "c:\\out";
const std::string kStaged = StagingFileName(kFolder, "1");
const std::string kFinal = kFolder + "\\A1.txt";
const std::string kQuery = QueryKey("N", "1");
const std::string kBag = BagChecksum("order");
constexpr Placement::Kind kPlaced = Placement::Kind::kPlaced;

const LocalTime kMarkedAt{2026, 12, 14, 3, 12, 45};

// Order `sn` marked with its bag of two drugs: with `file` while Running, Paused without one.
unsigned long Mark(OrderRecord& record, const std::string& sn, const std::string& file = "") {
  OrderOutcome marked{OrderOutcome::Kind::kMarked, sn, "A" + sn, "1", file};
  marked.drugs = 2;
  marked.paused = file.empty();
  return record.Marked(marked, kMarkedAt);
}

// The record, the file system it shares with the writer, and the writer.
struct Console {
  Console() { files.fileSystem = &fileSystem; }
  // One order taken through its steps with `record`; throws where a step fails.
  // Returns the marking's place, for the log's word that its line is written.
  unsigned long Order(OrderRecord& record, const std::string& sn, const std::string& dno) {
    const ExchangeFilePaths paths = files.PathsFor(kFolder, dno, sn);
    if (!record.FileBegun(sn, paths.staged, kQuery)) throw Error("not begun");
    files.StageJvmFile(paths, "order " + sn);
    record.FileWritten(sn, paths.final, {}, kBag);
    if (record.Place(sn) != kPlaced) throw Error("not placed");
    return Mark(record, sn, record.FileName(sn));
  }
  bool Has(const std::string& path) const { return fileSystem.files.count(path) > 0; }
  // A record read at start, as the program has it before its first scan.
  OrderRecord Started() {
    OrderRecord record(file, fileSystem, files);
    record.Recover();
    return record;
  }
  // Order 1 staged and recorded written, its name held by an earlier file: not placed.
  void OrderWithItsNameTaken(OrderRecord& record) {
    files.taken.insert(kFinal);
    EXPECT_THROW(Order(record, "1", "A1"), Error);
  }

  MemoryRecordFile file;
  FakeFileSystem fileSystem;
  RecordingSink files;
};

TEST(OrderRecordTest, WhatARestartFindsAfterAPowerCutAtEachStep) {
  struct Case {
    const char* when;
    int step, bytes;
    bool stagedRemoved, stagedKept, written;  // kept: for the scan that takes its row to place
  } cases[] = {
      {"no crash", 0, 0, false, false, false},
      {"while recording the begin, nothing on disk", 1, 0, false, false, false},
      {"while recording the begin, half a line", 1, 7, false, false, false},
      {"with the file staged, while recording it written", 2, 0, true, false, false},
      {"... half of that line on disk", 2, 9, true, false, false},
      {"written, before the rename", 3, 0, false, true, true},  // never placed at start
      {"renamed, before the marking", 4, 0, false, false, true},
      {"marked, the forgetting not yet on disk", 5, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    Console console;
    {
      OrderRecord record(console.file, console.fileSystem, console.files);
      record.Recover();
      const ExchangeFilePaths paths = console.files.PathsFor(kFolder, "A1", "1");
      try {
        if (c.step == 1) console.file.crashAfter = c.bytes;
        record.FileBegun("1", paths.staged, kQuery);
        console.files.StageJvmFile(paths, "whole");
        if (c.step == 2) console.file.crashAfter = c.bytes;
        record.FileWritten("1", paths.final, {}, kBag);
        if (c.step == 3) throw Error("power cut before the rename");
        record.Place("1");
        if (c.step == 4) throw Error("power cut before the marking");
        Mark(record, "1", kFinal);
        if (c.step == 5) throw Error("power cut after the marking");
      } catch (...) {
      }
      if (c.step) console.file.Crash();  // what the system had not yet put on disk is lost
    }
    // The machine could see the file only where the record held it whole.
    const bool seenBeforeTheCrash = c.step == 0 || c.step >= 4;
    EXPECT_EQ(console.Has(kFinal), seenBeforeTheCrash);

    OrderRecord restarted(console.file, console.fileSystem, console.files);
    const OrderRecord::Recovery recovery = restarted.Recover();
    EXPECT_EQ(recovery.removed, c.stagedRemoved ? std::vector<std::string>{kStaged} : std::vector<std::string>{});
    EXPECT_EQ(console.Has(kStaged), c.stagedKept);  // nothing else staged is left behind
    EXPECT_EQ(console.Has(kFinal), seenBeforeTheCrash);
    EXPECT_EQ(restarted.Written("1"), c.written);  // then only marked, never written again
    EXPECT_EQ(recovery.inFlight, c.written ? 1u : 0u);
    // Recovery leaves a clean record: a second restart finds the same and does nothing.
    OrderRecord again(console.file, console.fileSystem, console.files);
    const OrderRecord::Recovery second = again.Recover();
    EXPECT_TRUE(second.removed.empty());
    EXPECT_EQ(again.Written("1"), c.written);
  }
}

TEST(OrderRecordTest, ABrokenLineEndsTheRecordThere) {
  Console console;
  {
    OrderRecord record(console.file, console.fileSystem, console.files);
    record.Recover();
    for (const char* sn : {"1", "2"}) {
      const ExchangeFilePaths paths = console.files.PathsFor(kFolder, std::string("A") + sn, sn);
      record.FileBegun(sn, paths.staged, kQuery);
      console.files.StageJvmFile(paths, "order");
      record.FileWritten(sn, paths.final, {}, kBag);
    }
  }
  // A byte changed in the third line: the second order's lines no longer count.
  const size_t third = console.file.disk.find("B\t2");
  console.file.disk[third + 2] = '3';
  OrderRecord restarted = console.Started();
  EXPECT_TRUE(restarted.Written("1"));
  EXPECT_FALSE(restarted.Written("2"));
  EXPECT_FALSE(restarted.Written("3"));
}

// An order begun in a folder that does not answer now (a share away, the settings since pointed
// elsewhere) and never recorded written: begun anew where it is asked, its old staged file left
// there (the machine never reads it) and told once, rather than the order, and every order
// behind it, held for good.
TEST(OrderRecordTest, AStagedFileThatCannotBeRemovedIsLeftThereAndTold) {
  Console console;
  const std::string elsewhere = StagingFileName("d:\\other", "1");
  {
    OrderRecord record(console.file, console.fileSystem, console.files);
    record.Recover();
    record.FileBegun("1", elsewhere, kQuery);  // then a crash
  }
  console.fileSystem.files.insert(elsewhere);
  console.fileSystem.stuck.insert(elsewhere);  // the folder is away, say
  OrderRecord restarted(console.file, console.fileSystem, console.files);
  EXPECT_TRUE(restarted.Recover().removed.empty());
  EXPECT_EQ(restarted.InFlight(), 1u);
  console.Order(restarted, "1", "A1");
  EXPECT_EQ(restarted.TakeLeftover("1"), elsewhere);
  EXPECT_EQ(restarted.TakeLeftover("1"), "");  // told once
  EXPECT_TRUE(console.Has(kFinal));
  EXPECT_EQ(restarted.InFlight(), 0u);
}

// Begun, written and its rename under way, each on disk before the next step; placed and marked
// without haste.
TEST(OrderRecordTest, ThreeDurableWritesPerOrderAndAFreshStartOnceItHasGrown) {
  Console console;
  OrderRecord record = console.Started();
  EXPECT_EQ(console.file.replacements, 1);
  int orders = 0;
  while (console.file.replacements == 1) {
    const std::string sn = std::to_string(++orders);
    // Its log line written: the record lets the marking go once a scan is over.
    record.LinesLogged(console.Order(record, sn, "A" + sn));
    record.WriteLoggedMark();
    ASSERT_LT(orders, 100000);
  }
  EXPECT_EQ(console.file.durableWrites, 3 * orders);  // begun, written, renaming
  EXPECT_GT(orders, 100);  // not started afresh with every order
  EXPECT_EQ(console.file.disk, "");
  EXPECT_EQ(record.InFlight(), 0u);
}

TEST(OrderRecordTest, AnOrderNoLongerPendingIsForgottenForGoodWithItsStagedFile) {
  Console console;
  OrderRecord record = console.Started();
  for (const char* sn : {"1", "3", "4", "5"}) {
    const ExchangeFilePaths paths = console.files.PathsFor(kFolder, std::string("A") + sn, sn);
    record.FileBegun(sn, paths.staged, kQuery);
    console.files.StageJvmFile(paths, "x");
    record.FileWritten(sn, paths.final, {}, kBag);
    if (std::string(sn) == "1" || std::string(sn) == "3") record.Place(sn);  // 4 and 5: their names were taken
  }
  // 5's staged file was taken away before its rename: the machine never had it.
  console.fileSystem.files.erase(StagingFileName(kFolder, "5"));
  // another machine number, typed in for a while
  EXPECT_TRUE(record.KeepOnlyPending(QueryKey("N", "2"), {}).empty());
  EXPECT_EQ(record.InFlight(), 4u);
  const std::vector<OrderRecord::Forgotten> forgotten = record.KeepOnlyPending(kQuery, {"3"});
  // Each told with its file's name and whether the machine had it.
  struct Told {
    std::string sn, final;
    bool delivered;
  };
  std::vector<Told> told;
  for (const auto& order : forgotten) told.push_back({order.sn, order.final, order.delivered});
  ASSERT_EQ(told.size(), 3u);
  for (size_t i = 0; i < told.size(); ++i) {
    const std::string sn = told[i].sn;
    EXPECT_EQ(told[i].final, console.files.PathsFor(kFolder, "A" + sn, sn).final);
    EXPECT_EQ(told[i].delivered, sn == "1") << sn;
  }
  EXPECT_FALSE(record.Written("1"));  // marked meanwhile: placed again, it is a new order
  EXPECT_TRUE(record.Written("3"));
  EXPECT_FALSE(record.Written("4"));  // cleared before the machine saw it
  EXPECT_FALSE(console.Has(StagingFileName(kFolder, "4")));
  EXPECT_EQ(record.InFlight(), 1u);
  OrderRecord restarted = console.Started();
  EXPECT_FALSE(restarted.Written("1"));
  EXPECT_TRUE(restarted.Written("3"));
  EXPECT_EQ(restarted.InFlight(), 1u);
}

TEST(OrderRecordTest, ATakenNameHoldsTheOrderStagedUntilItFrees) {
  Console console;
  OrderRecord record = console.Started();
  console.OrderWithItsNameTaken(record);
  EXPECT_TRUE(console.Has(kStaged));
  EXPECT_TRUE(record.Written("1"));
  EXPECT_EQ(record.Place("1"), Placement::Kind::kNameTaken);  // still taken: tried again later
  console.files.taken.clear();
  EXPECT_EQ(record.Place("1"), kPlaced);
  EXPECT_EQ(console.files.files.size(), 1u);
  // A folder that does not answer says nothing of whether the file was placed.
  Console away;
  OrderRecord other = away.Started();
  away.OrderWithItsNameTaken(other);
  away.fileSystem.unreachable.insert(kStaged);
  EXPECT_THROW(other.Place("1"), Error);
  EXPECT_TRUE(other.Written("1"));
}

// Placed means the rename may have happened: one that returned success, or one recorded as begun
// (flushed before it is tried) with no word of its refusal. A staged file simply gone with no
// rename under way proves nothing (a virus scanner took it, or the folder was recreated empty):
// the machine never had that bag, and the order leaves the record to be written again. Each
// case: one order written, then what its first rename and the folder did, then a later try.
TEST(OrderRecordTest, PlacedMeansTheRenameMayHaveHappened) {
  enum Rename { kRenamed, kGoneBeforeIt, kReplyLost, kNotTried, kHeldOpen, kDeniedToTheUser };
  struct Case {
    const char* what;
    Rename rename;      // its first try, right after it was written
    bool stagedGone;    // then the staged file is gone (after kNotTried or kHeldOpen)
    bool finalThere;    // then a file is under its name
    bool folderAway;    // then its folder does not answer for a try
    Placement::Kind looked;  // what it came to (for a first try that ended it, that try's)
    bool inFlight;      // still recorded written after it, and after a power cut then
  } cases[] = {
      /* 0 */ {"renamed, then taken by the machine", kRenamed, false, false, false, kPlaced, true},
      /* 1 */ {"taken away before the rename", kGoneBeforeIt, false, false, false, Placement::Kind::kVanished, false},
      /* 2 */ {"renamed, its reply lost", kReplyLost, false, false, false, kPlaced, true},
      /* 3 */ {"staged file gone before a later try", kNotTried, true, false, false, Placement::Kind::kVanished, false},
      /* 4 */ {"gone, another file under its name", kNotTried, true, true, false, Placement::Kind::kVanished, false},
      /* 5 */ {"still staged at a later try", kNotTried, false, false, false, kPlaced, true},
      /* 6 */ {"held, then gone", kHeldOpen, true, false, false, Placement::Kind::kVanished, false},
      /* 7 */ {"renaming denied to the user", kDeniedToTheUser, false, false, false, Placement::Kind::kDenied, true},
      /* 8 */ {"its folder away, then back", kNotTried, false, false, true, kPlaced, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    OrderRecord record = console.Started();
    const ExchangeFilePaths paths = console.files.PathsFor(kFolder, "A1", "1");
    ASSERT_TRUE(record.FileBegun("1", paths.staged, kQuery));
    console.files.StageJvmFile(paths, "order");
    record.FileWritten("1", paths.final, {}, kBag);
    if (c.rename == kGoneBeforeIt) console.fileSystem.files.erase(paths.staged);
    if (c.rename == kHeldOpen) console.fileSystem.held.insert(paths.staged);
    if (c.rename == kDeniedToTheUser) console.files.denied = true;
    if (c.rename == kNotTried) console.files.taken.insert(paths.final);  // the first try waits
    console.files.loseReply = c.rename == kReplyLost;
    Placement::Kind kind = Placement::Kind::kNameTaken;
    try {
      kind = record.Place("1");
    } catch (const Error&) {
      EXPECT_EQ(c.rename, kReplyLost);  // nothing known: the order waits
      kind = record.Place("1");         // a later look: the staged file gone, a rename under way
    }
    if (c.rename == kNotTried || c.rename == kHeldOpen) {
      console.files.taken.clear();
      console.fileSystem.held.clear();
      if (c.stagedGone) console.fileSystem.files.erase(paths.staged);
      if (c.finalThere) console.fileSystem.files.insert(paths.final);
      if (c.folderAway) {
        console.fileSystem.unreachable.insert(paths.staged);
        EXPECT_THROW(record.Place("1"), Error);
        console.fileSystem.unreachable.clear();
      }
      kind = record.Place("1");
    }
    if (c.rename == kRenamed) console.fileSystem.files.erase(paths.final);  // the machine took it
    EXPECT_EQ(kind, c.looked);
    EXPECT_EQ(record.Written("1"), c.inFlight);
    EXPECT_EQ(record.Placed("1"), c.looked == kPlaced);
    // A power cut now: a restart finds the same, never writing again what may have been placed.
    console.file.Crash();
    OrderRecord restarted(console.file, console.fileSystem, console.files);
    const OrderRecord::Recovery recovery = restarted.Recover();
    EXPECT_TRUE(recovery.vanished.empty());  // a vanished order left the record on disk at once
    EXPECT_EQ(restarted.Written("1"), c.inFlight);
    EXPECT_EQ(restarted.Placed("1"), c.looked == kPlaced);
  }
}

// What a restart finds of an order recorded written, by the record's lines and what is left in
// the folder: a rename under way (R, with no U after it) or done (P) counts the order placed; a
// staged file gone with none under way was never the machine's, whatever file has its name.
TEST(OrderRecordTest, ARestartPlacesOnlyWhatMayHaveBeenRenamed) {
  struct Case {
    const char* what;
    const char* lines;  // after its W line: R, U or P, in order
    bool stagedThere, finalThere, olderRecord, folderAway;
    bool inFlight, placed, vanished;
  } cases[] = {
      /* 0 */ {"renamed, the machine took it", "RP", false, false, false, false, true, true, false},
      /* 1 */ {"a power cut during the rename", "R", false, false, false, false, true, true, false},
      /* 2 */ {"a rename refused, then the file gone", "RU", false, false, false, false, false, false, true},
      /* 3 */ {"still staged", "RU", true, false, false, false, true, false, false},
      /* 4 */ {"no rename, another file under its name", "", false, true, false, false, false, false, true},
      /* 5 */ {"no rename, nothing left", "", false, false, false, false, false, false, true},
      /* 6 */ {"an older version's record, nothing left", "", false, false, true, false, true, true, false},
      /* 7 */ {"its folder away at start: judged later", "", false, false, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    const std::string fields = "W\t1\t" + kStaged + "\t" + kFinal + "\t" + kQuery + "\t" + (c.olderRecord ? "" : "\t" + kBag);
    console.file.disk = fields + "\t" + RecordChecksum(fields) + "\r\n";
    for (const char* tag = c.lines; *tag; ++tag) {
      const std::string line = std::string(1, *tag) + "\t1" + (*tag == 'P' ? "\t" + kFinal : "");
      console.file.disk += line + "\t" + RecordChecksum(line) + "\r\n";
    }
    if (c.stagedThere) console.fileSystem.files.insert(kStaged);
    if (c.finalThere) console.fileSystem.files.insert(kFinal);
    if (c.folderAway) console.fileSystem.unreachable = {kStaged, kFinal};
    OrderRecord restarted(console.file, console.fileSystem, console.files);
    const OrderRecord::Recovery recovery = restarted.Recover();
    EXPECT_EQ(restarted.Written("1"), c.inFlight);
    EXPECT_EQ(restarted.Placed("1"), c.placed);
    ASSERT_EQ(recovery.vanished.size(), c.vanished ? 1u : 0u);
    if (c.vanished) {
      EXPECT_EQ(recovery.vanished[0].sn, "1");
      EXPECT_EQ(recovery.vanished[0].staged, kStaged);
      EXPECT_EQ(recovery.vanished[0].final, kFinal);
    }
    // Written anew as found: a second restart finds the same.
    OrderRecord again(console.file, console.fileSystem, console.files);
    again.Recover();
    EXPECT_EQ(again.Written("1"), c.inFlight);
    EXPECT_EQ(again.Placed("1"), c.placed);
  }
}

TEST(OrderRecordTest, APausedScanWithdrawsAStagedFileBeforeMarking) {
  Console console;
  OrderRecord record = console.Started();
  console.OrderWithItsNameTaken(record);
  console.fileSystem.stuck.insert(kStaged);
  EXPECT_THROW(record.Withdraw("1"), Error);  // not marked while the file may still go out
  console.fileSystem.stuck.clear();
  record.Withdraw("1");
  EXPECT_FALSE(console.Has(kStaged));
  EXPECT_EQ(record.InFlight(), 0u);
  EXPECT_TRUE(console.files.files.empty());
}

// A virus scanner or a backup agent holds a staged file open past the writer's tries: what needs
// that file waits, nothing is counted done that is not, and once it is free each order goes on,
// its file made once.
TEST(OrderRecordTest, AStagedFileHeldByAnotherProgramHoldsOnlyItsOrder) {
  Console console;
  OrderRecord record = console.Started();
  // Order 1 written, its staged file then held.
  const ExchangeFilePaths first = console.files.PathsFor(kFolder, "A1", "1");
  ASSERT_TRUE(record.FileBegun("1", first.staged, kQuery));
  console.files.StageJvmFile(first, "order 1");
  record.FileWritten("1", first.final, {}, kBag);
  console.fileSystem.held.insert(first.staged);
  EXPECT_EQ(record.Place("1"), Placement::Kind::kHeld);
  EXPECT_FALSE(record.Withdraw("1"));  // a Paused scan does not mark it while it may still go out
  EXPECT_TRUE(record.KeepOnlyPending(kQuery, {}).empty());  // nor is it forgotten
  // Order 2 begun by an earlier try in another export folder, its staged file held there.
  const std::string elsewhere = StagingFileName("d:\\other", "2");
  ASSERT_TRUE(record.FileBegun("2", elsewhere, kQuery));
  console.fileSystem.files.insert(elsewhere);
  console.fileSystem.held.insert(elsewhere);
  const std::string before = console.file.disk;
  EXPECT_FALSE(record.FileBegun("2", StagingFileName(kFolder, "2"), kQuery));
  EXPECT_EQ(console.file.disk, before);  // nothing recorded, so no file is made
  EXPECT_FALSE(record.NeedsMending());   // the record itself is sound
  // A restart meanwhile keeps both as they are.
  OrderRecord restarted(console.file, console.fileSystem, console.files);
  const OrderRecord::Recovery recovery = restarted.Recover();
  EXPECT_TRUE(recovery.removed.empty());
  EXPECT_EQ(recovery.inFlight, 2u);
  EXPECT_TRUE(restarted.Written("1"));
  EXPECT_TRUE(console.files.files.empty());
  // Free: order 1 goes out once, order 2 is begun afresh.
  console.fileSystem.held.clear();
  EXPECT_EQ(restarted.Place("1"), kPlaced);
  EXPECT_TRUE(restarted.FileBegun("2", StagingFileName(kFolder, "2"), kQuery));
  EXPECT_FALSE(console.Has(elsewhere));
  EXPECT_EQ(console.files.files.size(), 1u);
}

// A backup agent holds the record when it is to be written anew: no error; no order is begun and
// nothing is added to a record in doubt, while what was written goes on; a later try writes it
// anew.
TEST(OrderRecordTest, ARecordHeldByAnotherProgramIsWrittenAnewLater) {
  Console console;
  {
    OrderRecord record = console.Started();
    console.OrderWithItsNameTaken(record);  // order 1 in flight
  }
  console.file.held = true;
  OrderRecord record(console.file, console.fileSystem, console.files);
  EXPECT_NO_THROW(record.Recover());
  EXPECT_TRUE(record.NeedsMending());
  EXPECT_FALSE(record.Mend());
  const std::string before = console.file.disk + console.file.pending;
  EXPECT_FALSE(record.FileBegun("2", StagingFileName(kFolder, "2"), kQuery));
  console.files.taken.clear();
  // Nor is a rename tried that the record cannot say was under way: the order waits.
  EXPECT_EQ(record.Place("1"), Placement::Kind::kHeld);
  EXPECT_TRUE(console.files.files.empty());
  EXPECT_EQ(console.file.disk + console.file.pending, before);
  console.file.held = false;
  EXPECT_EQ(record.Place("1"), kPlaced);  // written anew first
  Mark(record, "1", kFinal);
  console.Order(record, "2", "A2");
  EXPECT_FALSE(record.NeedsMending());
  OrderRecord restarted = console.Started();
  EXPECT_FALSE(restarted.Written("1"));  // its forgetting came with the mending
  EXPECT_EQ(restarted.InFlight(), 0u);
  EXPECT_EQ(console.files.files.size(), 2u);
}

// A full disk cuts a line short: nothing is begun until the record has been written anew, and
// the lines after the mending count at the next start.
TEST(OrderRecordTest, AFailedAppendIsMendedBeforeTheNextOrder) {
  Console console;
  OrderRecord record = console.Started();
  console.Order(record, "1", "A1");
  const ExchangeFilePaths second = console.files.PathsFor(kFolder, "A2", "2");
  record.FileBegun("2", second.staged, kQuery);
  console.files.StageJvmFile(second, "x");
  console.file.room = 5;
  try {
    record.FileWritten("2", second.final, {}, kBag);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "無法寫入訂單紀錄檔 c:\\korva\\KORVAvsJVM.pending: I/O error 112\r\n修復前不輸出任何交換檔");
  }
  // Not recorded whole: the machine never gets it. Kept all the same: had the line reached the
  // disk, a restart that found no staged file would take it for placed.
  EXPECT_TRUE(console.Has(second.staged));
  EXPECT_FALSE(record.Written("2"));
  EXPECT_TRUE(record.NeedsMending());
  EXPECT_THROW(record.FileBegun("3", StagingFileName(kFolder, "3"), kQuery), Error);  // still full
  console.file.room = -1;
  console.Order(record, "3", "A3");
  const ExchangeFilePaths fourth = console.files.PathsFor(kFolder, "A4", "4");
  record.FileBegun("4", fourth.staged, kQuery);
  console.files.StageJvmFile(fourth, "x");
  record.FileWritten("4", fourth.final, {}, kBag);  // then a crash
  OrderRecord restarted = console.Started();
  EXPECT_TRUE(restarted.Written("4"));
  EXPECT_FALSE(restarted.Written("2"));
  EXPECT_FALSE(console.Has(second.staged));  // begun only, as the mending wrote it: removed
  EXPECT_EQ(restarted.InFlight(), 1u);
}

TEST(OrderRecordTest, ARecordThatCannotBeReadIsReadBeforeAnythingIsBegun) {
  Console console;
  {
    OrderRecord record(console.file, console.fileSystem, console.files);
    record.Recover();
    record.FileBegun("1", kStaged, kQuery);
    record.FileWritten("1", kFinal, {}, kBag);
  }
  console.fileSystem.files.insert(kStaged);
  console.file.failReads = true;
  OrderRecord restarted(console.file, console.fileSystem, console.files);
  EXPECT_THROW(restarted.Recover(), Error);
  EXPECT_THROW(restarted.FileBegun("2", StagingFileName(kFolder, "2"), kQuery), Error);
  console.file.failReads = false;
  restarted.FileBegun("2", StagingFileName(kFolder, "2"), kQuery);  // read first, not overwritten
  EXPECT_TRUE(restarted.Written("1"));
}

TEST(OrderRecordTest, PathsSurviveTabsLineEndsAndBig5) {
  const std::string folder = "c:\\藥\ta%b\r\n許功蓋";
  Console console;
  {
    OrderRecord record(console.file, console.fileSystem, console.files);
    record.Recover();
    const ExchangeFilePaths paths = console.files.PathsFor(folder, "A1", "1");
    record.FileBegun("1", paths.staged, kQuery);
    console.files.StageJvmFile(paths, "x");  // then a crash
  }
  OrderRecord restarted(console.file, console.fileSystem, console.files);
  EXPECT_EQ(restarted.Recover().removed, std::vector<std::string>{StagingFileName(folder, "1")});
  EXPECT_EQ(UnescapeRecordField(EscapeRecordField("%41\t")), "%41\t");
}

TEST(OrderRecordTest, ARecordOfTheVersionBeforeStagingIsStillUnderstood) {
  // That version made the file under its final name and recorded it begun, then written.
  Console console;
  const std::string old = kFolder + "\\A2_090507.txt";
  console.fileSystem.files = {kFinal, old};
  for (const std::string& fields : {"B\t1\t" + kFinal, std::string("W\t1"), "B\t2\t" + old})
    console.file.disk += fields + "\t" + RecordChecksum(fields) + "\r\n";
  OrderRecord restarted(console.file, console.fileSystem, console.files);
  const OrderRecord::Recovery recovery = restarted.Recover();
  EXPECT_EQ(recovery.removed, std::vector<std::string>{old});  // perhaps cut short
  EXPECT_TRUE(restarted.Written("1"));
  EXPECT_EQ(restarted.Place("1"), kPlaced);
  EXPECT_TRUE(console.Has(kFinal));
}

// Killed between markings and their log lines: the next start has each line to write, with when
// it was marked, for as long as the log has not said it has it; a line the log has is never told
// again.
TEST(OrderRecordTest, AMarkingWhoseLogLineNeverCameIsToldAtTheNextStart) {
  Console console;
  const std::string fileOf2 = kFolder + "\\A2.txt";
  {
    OrderRecord record = console.Started();
    record.LinesLogged(console.Order(record, "1", "A1"));  // its line written, as a scan's end says,
    record.WriteLoggedMark();
    console.Order(record, "2", "A2");                      // these still on their way
    Mark(record, "3");  // Paused: no file
  }  // killed: what the system was given stays, flushed or not
  const auto startAgain = [&console] {
    OrderRecord record(console.file, console.fileSystem, console.files);
    EXPECT_EQ(record.Recover().inFlight, 0u);
    return record;
  };
  OrderRecord restarted = startAgain();
  std::vector<OrderOutcome> told = restarted.TakeUnlogged();
  ASSERT_EQ(told.size(), 2u);
  const char* kFilledIn = " (程式在寫入日誌前中斷,此行由訂單紀錄補記,標記於 2026-12-14 03:12:45)";
  EXPECT_EQ(OrderOutcomeText(told[0]), "訂單 SN=2 DNO=A2 機台=1 已輸出並標記 2藥 檔案=" + fileOf2 + kFilledIn);
  EXPECT_EQ(OrderOutcomeText(told[1]), std::string("訂單 SN=3 DNO=A3 機台=1 停滯中標記 2藥,未輸出檔案") + kFilledIn);
  EXPECT_TRUE(restarted.TakeUnlogged().empty());  // told once a run

  // Killed again before they reached the log: the record, written anew at the start, still has them.
  OrderRecord second = startAgain();
  EXPECT_EQ(second.TakeUnlogged().size(), 2u);
  second.LinesLogged(told.back().markSeq);
  second.WriteLoggedMark();
  EXPECT_TRUE(startAgain().TakeUnlogged().empty());
}

TEST(OrderRecordTest, ItsFileIsNamedAfterTheProgram) {
  EXPECT_EQ(RecordFileName("KORVAvsJVM.exe"), "KORVAvsJVM.pending");
  EXPECT_EQ(RecordFileName("KORVA.vs.TOSHO.EXE"), "KORVA.vs.TOSHO.pending");
}

}  // namespace
