// Scans against real databases: the waiting list, the exchange files handed to the sink, the
// rows marked, and the guards against packing an order twice or never.
#include "app/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/odbc_order_engine.h"
#include "backends.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_view.h"
#include "fakes/memory_record_file.h"
#include "fakes/recording_sink.h"

namespace {

class ScanTest : public testing::TestWithParam<const Backend*> {
 protected:
  void SetUp() override {
    SKIP_UNLESS_AVAILABLE(*GetParam());
    // Packed at first sight, but where a test is about when an order's drugs have settled.
    scanner.SetDetailSettling(DetailSettling(0, 0));
    sink.fileSystem = &fileSystem;
    GetParam()->configure(db, "quillmar");
    Query setup(db);
    setup.RunStatement("DROP TABLE IF EXISTS Refuse");
    setup.RunStatement("DROP TABLE IF EXISTS MedicineBAG2");
    setup.RunStatement(
        "CREATE TABLE MedicineBAG2 (SN integer, BSN integer, KIND char(1), ST char(1), flag2 char(1), "
        "FLAG3 varchar(10), DNO varchar(30), DATA1 varchar(4000))");
  }

  void Insert(const std::string& sn, const std::string& bsn, const char* kind, const char* family,
              const char* machine, const std::string& dno, const std::string& data1, const char* st = "1") {
    Query(db).RunStatement("INSERT INTO MedicineBAG2 VALUES (" + sn + ", " + bsn + ", '" + kind + "', '" + st +
                           "', '" + family + "', '" + machine + "', '" + dno + "', " + GetParam()->literal(data1) + ")");
  }

  std::string St(int sn) {
    Query q(db);
    q.OpenResult("Select ST from MedicineBAG2 where SN=" + std::to_string(sn));
    return q.ColumnText("ST");
  }

  // A trigger makes every UPDATE of the row with this SN fail, until the Refuse table is emptied.
  void RefuseUpdatesOf(int sn) {
    Query(db).RunStatement("CREATE TABLE Refuse (sn integer)");
    Query(db).RunStatement("INSERT INTO Refuse VALUES (" + std::to_string(sn) + ")");
    if (GetParam() == &kSqlite) {
      Query(db).RunStatement(
          "CREATE TRIGGER refuse BEFORE UPDATE ON MedicineBAG2 WHEN OLD.SN IN (SELECT sn FROM Refuse) "
          "BEGIN SELECT RAISE(ABORT, 'update refused'); END");
    } else {
      Query(db).RunStatement(
          "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF OLD.SN IN (SELECT sn FROM Refuse) "
          "THEN RAISE EXCEPTION 'update refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
      Query(db).RunStatement(
          "CREATE TRIGGER refuse BEFORE UPDATE ON MedicineBAG2 FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
  }

  // No rows, no files, nothing told: a table case begins afresh.
  void EmptyTable() {
    Query(db).RunStatement("DELETE FROM MedicineBAG2");
    sink.files.clear();
    fileSystem.files.clear();
    view.outcomes.clear();
  }

  // A Running JVM scan during which the hospital's system runs `change` once the first order is
  // done: after the next orders' rows were read, before they are marked.
  void ScanChangingAfterTheFirstOrder(const std::string& change) {
    view.ordersAnswered = 0;
    view.onBetweenOrders = [&] {
      if (view.ordersAnswered == 1) Query(db).RunStatement(change);
    };
    scanner.Scan(Settings("N", OperatingState::kRunning));
    view.onBetweenOrders = nullptr;
  }

  ScanSettings Settings(const std::string& family, OperatingState state, const std::string& link = "DNO") {
    ScanSettings s;
    s.family = family;
    s.linkField = link;
    s.machineNumber = "1";
    s.exportDir = "c:\\out";
    s.state = state;
    return s;
  }

  Database db;
  OdbcOrderEngine engine{db};
  FakeView view;
  RecordingSink sink;
  FakeClock clock;  // 2022-01-21 14:03:09
  FakeFileSystem fileSystem;
  MemoryRecordFile recordFile;
  OrderRecord record{recordFile, fileSystem, sink};
  Scanner scanner{engine, sink, clock, view, record};
};

const std::string kJvmPad(177, '.');

TEST_P(ScanTest, JvmRunningWritesListsAndMarks) {
  Insert("1", "NULL", "H", "N", "1", "A1", kJvmPad + "許功蓋藥品包裝機台");
  Insert("2", "1", "D", "N", "1", "A1", "d1 ");
  Insert("3", "1", "D", "N", "1", "A1", "d2");
  Insert("4", "NULL", "H", "N", "1", "A2", "short");           // no details, name empty
  Insert("5", "NULL", "H", "N", "2", "B1", kJvmPad + "other");  // another machine
  Insert("6", "NULL", "H", "2", "1", "C1", kJvmPad + "other");  // another family
  EXPECT_EQ(scanner.Scan(Settings("N", OperatingState::kRunning)), Scanner::Outcome::kDone);
  EXPECT_EQ(view.lastCheck, "上次檢查: 2022-01-21 14:03:09");
  EXPECT_EQ(view.lines, (std::vector<std::string>{"許功蓋藥品   2藥(*)", "   0藥(*)"}));
  EXPECT_TRUE(view.clearAllEnabled);
  ASSERT_EQ(sink.files.size(), 2u);
  EXPECT_EQ(sink.files[0].dno, "A1");
  EXPECT_EQ(sink.files[0].folder, "c:\\out");
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|" + kJvmPad + "許功蓋藥品包裝機台|JVPEND||JVMHEAD|d1 d2|JVMEND|");
  EXPECT_EQ(sink.files[1].text, "|JVPHEAD|short|JVPEND||JVMHEAD||JVMEND|");
  for (int sn : {1, 2, 3, 4}) EXPECT_EQ(St(sn), "2") << sn;
  for (int sn : {5, 6}) EXPECT_EQ(St(sn), "1") << sn;

  // Nothing pending: the list empties and the clear-all button goes off.
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_TRUE(view.lines.empty());
  EXPECT_FALSE(view.clearAllEnabled);
}

TEST_P(ScanTest, LineFamilyRunningOneLinePerDetailAndNoFileWithoutDetails) {
  Insert("10", "NULL", "H", "2", "1", "T1", "123456ABCDEFGHIJKL");
  Insert("11", "10", "D", "2", "1", "T1", "x");
  Insert("12", "10", "D", "2", "1", "T1", "y");
  Insert("13", "NULL", "H", "2", "1", "T2", "123456NODETAILS");
  scanner.Scan(Settings("2", OperatingState::kRunning));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "123456ABCDEFGHIJKLx\r\n123456ABCDEFGHIJKLy\r\n");
  // No ordering clause for this family: compared without regard to order.
  std::vector<std::string> lines = view.lines;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"ABCDEFGHIJ   2藥(*)", "NODETAILS   0藥(*)"}));
  EXPECT_EQ(St(13), "2");  // marked although no file was due
}

TEST_P(ScanTest, PausedListsWithoutStarMarksAndWritesNothing) {
  Insert("1", "NULL", "H", "3", "1", "V1", "123456VITALBAG01");
  Insert("2", "1", "D", "3", "1", "V1", "d");
  scanner.Scan(Settings("3", OperatingState::kPaused));
  EXPECT_EQ(view.lines, (std::vector<std::string>{"VITALBAG01   1藥"}));
  EXPECT_TRUE(sink.files.empty());
  EXPECT_EQ(St(1), "2");
  EXPECT_EQ(St(2), "2");
}

TEST_P(ScanTest, DisconnectedListsButLeavesOrdersPending) {
  Insert("1", "NULL", "H", "N", "1", "A1", "x");
  scanner.Scan(Settings("N", OperatingState::kDisconnected));
  EXPECT_EQ(view.lines, (std::vector<std::string>{"   0藥"}));
  EXPECT_TRUE(sink.files.empty());
  EXPECT_EQ(St(1), "1");
}

TEST_P(ScanTest, LinkModeBsnFetchesHandledDetailsToo) {
  Insert("1", "NULL", "H", "N", "1", "A1", "H");
  Insert("2", "1", "D", "N", "1", "OTHER", "a", "2");  // already handled, other DNO: BSN still ties it
  Insert("3", "1", "D", "N", "1", "A1", "b");
  Insert("4", "NULL", "D", "N", "1", "A1", "c");        // DNO matches, but no BSN
  scanner.Scan(Settings("N", OperatingState::kRunning, "BSN"));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|ab|JVMEND|");
  EXPECT_EQ(St(4), "1");
}

// By order number the rows in the bag are the ones marked, whether their BSN names the header or
// nothing; a row whose BSN names another header (an order withdrawn, its drugs left pending) is
// not this order's drug: it is neither packed nor marked.
TEST_P(ScanTest, LinkModeDnoMarksTheDetailsInTheBagAndLeavesAnotherOrdersDrugs) {
  Insert("1", "NULL", "H", "N", "1", "A1", "H");
  Insert("2", "1", "D", "N", "1", "A1", "a");
  Insert("3", "NULL", "D", "N", "1", "A1", "b");
  Insert("4", "0", "D", "N", "1", "A1", "c");
  Insert("9", "NULL", "H", "N", "1", "A1", "H", "9");  // withdrawn, its drug left pending
  Insert("5", "9", "D", "N", "1", "A1", "x");
  scanner.Scan(Settings("N", OperatingState::kRunning, "DNO"));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|abc|JVMEND|");
  EXPECT_EQ(St(2), "2");
  EXPECT_EQ(St(3), "2");
  EXPECT_EQ(St(4), "2");
  EXPECT_EQ(St(5), "1");
}

TEST_P(ScanTest, AFailedFileEndsTheScanAndIsRetried) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  Insert("2", "NULL", "H", "N", "1", "A2", "second");
  sink.failNext = true;
  EXPECT_THROW(scanner.Scan(Settings("N", OperatingState::kRunning)), Error);
  EXPECT_EQ(St(1), "1");
  EXPECT_EQ(St(2), "1");
  EXPECT_EQ(record.InFlight(), 0u);  // the failed file left nothing behind to account for
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(sink.files.size(), 2u);
  EXPECT_EQ(St(1), "2");
  EXPECT_EQ(St(2), "2");
}

// The database refuses to mark one order for a while, the connection good: its file is staged and
// recorded but never placed (the machine sees a file only inside the taking of its row), the
// order behind it goes through in the same scan, and the retries place and mark it, never write it
// again.
TEST_P(ScanTest, ARefusedOrderIsNotWrittenTwiceAndHoldsNoneBehindIt) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  Insert("2", "NULL", "H", "N", "1", "A2", "second");
  RefuseUpdatesOf(1);

  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_NE(scanner.Refusal().find("update refused"), std::string::npos) << scanner.Refusal();
  EXPECT_EQ(view.lines, (std::vector<std::string>{"   0藥(*)" + std::string(kRefusedMarker), "   0藥(*)"}));
  EXPECT_EQ(sink.files.size(), 1u);  // the refused one staged, not placed; the next one both
  EXPECT_TRUE(record.Written("1"));
  EXPECT_EQ(St(1), "1");
  EXPECT_EQ(St(2), "2");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(sink.files.size(), 1u);
  Query(db).RunStatement("DELETE FROM Refuse");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_TRUE(scanner.Refusal().empty());
  EXPECT_EQ(view.lines, (std::vector<std::string>{"   0藥(*)"}));
  EXPECT_EQ(sink.files.size(), 2u);
  EXPECT_EQ(St(1), "2");
}

// The hospital withdraws orders the scan has already read: one set to ST='9' and one deleted
// while the scan is at the order before them. Neither gets a file, the '9' stays, nothing of
// either is left staged or in flight, and the order behind them goes through.
TEST_P(ScanTest, OrdersWithdrawnDuringTheScanGetNoBag) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  Insert("2", "NULL", "H", "N", "1", "A2", "withdrawn");
  Insert("3", "NULL", "H", "N", "1", "A3", "deleted");
  Insert("4", "NULL", "H", "N", "1", "A4", "last");
  view.onBetweenOrders = [this] {
    if (view.ordersAnswered != 1) return;
    Query(db).RunStatement("Update MedicineBAG2 Set ST='9' where SN=2");
    Query(db).RunStatement("Delete from MedicineBAG2 where SN=3");
  };
  scanner.Scan(Settings("N", OperatingState::kRunning));
  std::vector<std::string> placed;
  for (const RecordingSink::File& file : sink.files) placed.push_back(file.dno);
  EXPECT_EQ(placed, (std::vector<std::string>{"A1", "A4"}));
  EXPECT_EQ(St(2), "9");
  EXPECT_EQ(St(4), "2");
  ASSERT_EQ(view.outcomes.size(), 4u);
  EXPECT_EQ(view.outcomes[1].kind, OrderOutcome::Kind::kWithdrawn);
  EXPECT_EQ(view.outcomes[2].kind, OrderOutcome::Kind::kWithdrawn);
  EXPECT_EQ(record.InFlight(), 0u);
  EXPECT_EQ(fileSystem.files, (std::set<std::string>{"c:\\out\\A1.txt", "c:\\out\\A4.txt"}));
}

TEST_P(ScanTest, AHeaderAndItsDetailsAreMarkedTogetherOrNotAtAll) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  Insert("2", "1", "D", "N", "1", "A1", "d");
  Insert("3", "1", "D", "N", "1", "A1", "e");
  RefuseUpdatesOf(3);  // the second detail row
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_FALSE(scanner.Refusal().empty());
  EXPECT_EQ(St(1), "1");  // the header's marking is undone with the details'
  EXPECT_EQ(St(2), "1");
  EXPECT_EQ(St(3), "1");
  EXPECT_TRUE(sink.files.empty());  // the taking rolled back before its file was placed

  Query(db).RunStatement("DELETE FROM Refuse");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(sink.files.size(), 1u);  // placed and marked now, written once
  EXPECT_EQ(St(1), "2");
  EXPECT_EQ(St(2), "2");
  EXPECT_EQ(St(3), "2");
  // Automatic commit is back: a statement on its own takes effect at once.
  Query(db).RunStatement("Update MedicineBAG2 Set ST='1' where SN=3");
  Database other;
  GetParam()->configure(other, "quillmar");
  Query seen(other);
  seen.OpenResult("select ST from MedicineBAG2 where SN=3");
  EXPECT_EQ(seen.ColumnText("ST"), "1");
}

TEST_P(ScanTest, AnOrderWrittenButNotMarkedIsNeverWrittenAgainAcrossRestarts) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  RefuseUpdatesOf(1);
  for (int start = 0; start < 4; ++start) {
    // Each start reads the record anew, as the program does.
    OrderRecord restarted(recordFile, fileSystem, sink);
    restarted.Recover();
    Scanner scanner(engine, sink, clock, view, restarted);
    scanner.SetDetailSettling(DetailSettling(0, 0));
    scanner.Scan(Settings("N", OperatingState::kRunning));
    EXPECT_FALSE(scanner.Refusal().empty());
  }
  // Written once, staged; never placed while its row cannot be taken, at a start neither.
  EXPECT_TRUE(sink.files.empty());
  EXPECT_EQ(fileSystem.files.size(), 1u);
  Query(db).RunStatement("DELETE FROM Refuse");
  OrderRecord restarted(recordFile, fileSystem, sink);
  restarted.Recover();
  Scanner again(engine, sink, clock, view, restarted);
  again.SetDetailSettling(DetailSettling(0, 0));  // its file is written: no settling anyway
  again.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(St(1), "2");
  EXPECT_EQ(restarted.InFlight(), 0u);
}

// An order whose file's name is still taken by an earlier file waits, staged, for a later scan:
// the orders behind it go on, nothing is marked before its file is in place, and a Paused scan
// withdraws the staged file before it marks the order.
TEST_P(ScanTest, ATakenNameHoldsOnlyItsOwnOrder) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  Insert("2", "NULL", "H", "N", "1", "A2", "second");
  Insert("3", "NULL", "H", "N", "1", "A3", "third");
  sink.taken = {"c:\\out\\A1.txt", "c:\\out\\A3.txt"};
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(view.lines, (std::vector<std::string>{kNameTakenMarker, "   0藥(*)", kNameTakenMarker}));
  EXPECT_EQ(St(1), "1");
  EXPECT_EQ(St(2), "2");
  ASSERT_EQ(sink.files.size(), 1u);
  sink.taken.erase("c:\\out\\A1.txt");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(St(1), "2");
  EXPECT_EQ(sink.files.size(), 2u);  // placed, not written again
  EXPECT_EQ(fileSystem.files.count(StagingFileName("c:\\out", "3")), 1u);
  scanner.Scan(Settings("N", OperatingState::kPaused));
  EXPECT_EQ(St(3), "2");
  EXPECT_EQ(fileSystem.files.count(StagingFileName("c:\\out", "3")), 0u);  // never reached the machine
  EXPECT_EQ(sink.files.size(), 2u);
  EXPECT_EQ(record.InFlight(), 0u);
}

// While the record cannot be written no file is made; the waiting list says so, and the orders
// go through once it can be.
TEST_P(ScanTest, NoFileWhileTheRecordCannotBeWritten) {
  Insert("1", "NULL", "H", "N", "1", "A1", "first");
  record.Recover();
  recordFile.room = 10;
  EXPECT_THROW(scanner.Scan(Settings("N", OperatingState::kRunning)), Error);
  EXPECT_THROW(scanner.Scan(Settings("N", OperatingState::kRunning)), Error);
  EXPECT_EQ(view.lines, std::vector<std::string>{kRecordFaultLine});
  EXPECT_TRUE(sink.files.empty());
  EXPECT_TRUE(fileSystem.files.empty());  // nothing staged left either
  EXPECT_EQ(St(1), "1");
  recordFile.room = -1;
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(St(1), "2");
}

// A scan under another machine number (typed in for a while) is not the query that found an
// order in flight: it does not forget it, so the order is not written a second time.
TEST_P(ScanTest, AnOrderInFlightIsForgottenOnlyByItsOwnQuery) {
  Insert("5", "NULL", "H", "N", "1", "A5", "order");
  RefuseUpdatesOf(5);
  scanner.Scan(Settings("N", OperatingState::kRunning));
  ScanSettings otherMachine = Settings("N", OperatingState::kRunning);
  otherMachine.machineNumber = "2";
  scanner.Scan(otherMachine);
  Query(db).RunStatement("DELETE FROM Refuse");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(St(5), "2");
  EXPECT_EQ(sink.files.size(), 1u);
}

TEST_P(ScanTest, AHeaderWithoutAUsableSnIsSkippedNotBlocking) {
  Insert("NULL", "NULL", "H", "N", "1", "A0", "no serial");
  Insert("7", "NULL", "H", "N", "1", "A7", "fine");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].dno, "A7");
  EXPECT_EQ(St(7), "2");
  ASSERT_EQ(view.lines.size(), 2u);
  EXPECT_NE(std::find(view.lines.begin(), view.lines.end(), std::string(kUnusableSnMarker)), view.lines.end());
}

TEST_P(ScanTest, AnOrderNumberThatCannotNameAFileIsSkippedNotBlocking) {
  // In SN order, for a JVM machine: each bad one first, then a good one behind it.
  const std::string tooLong(300, 'x');
  if (GetParam() == &kPostgres)  // a table with room for such a number (SQLite has no limit)
    Query(db).RunStatement("ALTER TABLE MedicineBAG2 ALTER COLUMN DNO TYPE varchar(400)");
  Insert("1", "NULL", "H", "N", "1", "a\\b", "separator");
  Insert("2", "NULL", "H", "N", "1", "CON.1", "device");
  Insert("3", "NULL", "H", "N", "1", tooLong, "long");
  Insert("4", "NULL", "H", "N", "1", "A4", "fine");
  for (OperatingState state : {OperatingState::kRunning, OperatingState::kPaused}) {
    sink.files.clear();
    scanner.Scan(Settings("N", state));
    EXPECT_EQ(view.lines, (std::vector<std::string>{kUnusableDnoMarker, kUnusableDnoMarker, kUnusableDnoMarker,
                                                   state == OperatingState::kRunning ? "   0藥(*)" : "   0藥"}));
    EXPECT_EQ(sink.files.size(), state == OperatingState::kRunning ? 1u : 0u);
    for (int sn : {1, 2, 3}) EXPECT_EQ(St(sn), "1") << sn;  // left for the hospital to mend
    EXPECT_EQ(St(4), "2");
    Query(db).RunStatement("Update MedicineBAG2 Set ST='1' where SN=4");
  }
}

TEST_P(ScanTest, HeaderQueryFailureIsListed) {
  Query(db).RunStatement("DROP TABLE MedicineBAG2");
  EXPECT_EQ(scanner.Scan(Settings("N", OperatingState::kRunning)), Scanner::Outcome::kHeaderQueryFailed);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_FALSE(view.lines[0].empty());
}

// Whole bags, as a hospital's system that saves each row on its own makes them: an order is packed
// once two scans a scan interval apart found the same rows; a header with none waits 15 s.
TEST_P(ScanTest, AnOrderIsPackedOnceItsDrugsHaveSettled) {
  scanner.SetDetailSettling(DetailSettling());
  const ScanSettings running = Settings("N", OperatingState::kRunning);
  Insert("1", "NULL", "H", "N", "1", "A1", "H");
  Insert("10", "1", "D", "N", "1", "A1", "a");
  Insert("2", "NULL", "H", "N", "1", "A2", "H");  // its drugs not yet saved
  scanner.Scan(running);
  EXPECT_EQ(view.lines, (std::vector<std::string>{kSettlingMarker, kNoDrugsYetMarker}));
  Insert("11", "1", "D", "N", "1", "A1", "b");  // still arriving
  clock.Advance(5);
  scanner.Scan(running);
  EXPECT_EQ(view.lines, (std::vector<std::string>{kDrugsArrivingMarker, kNoDrugsYetMarker}));
  EXPECT_TRUE(sink.files.empty());
  clock.Advance(5);
  scanner.Scan(running);
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|ab|JVMEND|");
  EXPECT_EQ(St(10) + St(11) + St(2), "221");
  clock.Advance(5);
  scanner.Scan(running);  // 15 s without drugs
  ASSERT_EQ(sink.files.size(), 2u);
  EXPECT_EQ(sink.files[1].text, "|JVPHEAD|H|JVPEND||JVMHEAD||JVMEND|");
}

// A row withdrawn (or gone) between the read of an order's drugs and its marking: nothing of the
// order takes effect, its staged file goes, and it is read again; the orders beside it go on. A
// row saved in that moment is not in the bag: it stays pending, and is told as a drug left behind.
TEST_P(ScanTest, RowsThatChangeUnderTheMarkingAreNeverMarkedWithoutTheirBag) {
  struct Case {
    const char* what;
    const char* change;
    bool heldBack;
    const char* bag;
    const char* st;  // of rows 20, 21 and 22 at the end, those still there
  } cases[] = {
      {"a drug withdrawn", "Update MedicineBAG2 Set ST='9' where SN=21", true, "a", "29"},
      {"a drug deleted", "DELETE FROM MedicineBAG2 where SN=21", true, "a", "2"},
      {"a drug added", "INSERT INTO MedicineBAG2 VALUES (22, 2, 'D', '1', 'N', '1', 'A2', 'c')", false, "ab", "221"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyTable();
    Insert("1", "NULL", "H", "N", "1", "A1", "H");
    Insert("2", "NULL", "H", "N", "1", "A2", "H");
    Insert("3", "NULL", "H", "N", "1", "A3", "H");
    Insert("20", "2", "D", "N", "1", "A2", "a");
    Insert("21", "2", "D", "N", "1", "A2", "b");
    ScanChangingAfterTheFirstOrder(c.change);
    if (c.heldBack) {
      EXPECT_EQ(view.lines[1], kDrugsArrivingMarker);
      EXPECT_EQ(St(2) + St(20), "11");
      ASSERT_EQ(sink.files.size(), 2u);  // the orders beside it
      EXPECT_EQ(fileSystem.files.size(), 2u) << "its staged file stayed";  // the two placed
      scanner.Scan(Settings("N", OperatingState::kRunning));
    }
    ASSERT_EQ(sink.files.size(), 3u);
    EXPECT_EQ(sink.files[c.heldBack ? 2 : 1].text, std::string("|JVPHEAD|H|JVPEND||JVMHEAD|") + c.bag + "|JVMEND|");
    std::string st;
    for (int sn : {20, 21, 22}) {
      Query row(db);
      row.OpenResult("Select ST from MedicineBAG2 where SN=" + std::to_string(sn));
      st += row.AtEnd() ? "" : row.ColumnText("ST");
    }
    EXPECT_EQ(St(2), "2");
    EXPECT_EQ(st, c.st);
  }
}

// By order number, a row is another order's only when its BSN is another header's SN under that
// number: hospitals fill BSN with all kinds of things (a prescription id, -1, blanks), and such
// rows are the order's. Two pending orders under one number are each packed with their own rows
// when every row names one of them; when the rows cannot be told apart (BSN empty), neither is
// packed, one box names the number, and once one is withdrawn the other is packed.
TEST_P(ScanTest, WhoseADrugIsByItsBsnUnderOneOrderNumber) {
  struct Row {
    const char *sn, *bsn, *kind, *st, *data1;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;  // all under the order number DUP
    std::vector<std::string> bags;  // in SN order of their headers; "" for one held
    const char* boxNames;
  } cases[] = {
      /* 0 */ {"a prescription id", {{"1", "NULL", "H", "1", "H"}, {"10", "778899", "D", "1", "a"}}, {"a"}, ""},
      /* 1 */ {"-1", {{"1", "NULL", "H", "1", "H"}, {"10", "-1", "D", "1", "a"}}, {"a"}, ""},
      /* 2 */ {"blank", {{"1", "NULL", "H", "1", "H"}, {"10", "NULL", "D", "1", "a"}}, {"a"}, ""},
      /* 3 */ {"another header's, withdrawn",
               {{"1", "NULL", "H", "1", "H"}, {"7", "NULL", "H", "9", "H"}, {"10", "1", "D", "1", "a"},
                {"11", "7", "D", "1", "x"}},
               {"a"}, ""},
      /* 4 */ {"two pending orders, BSN filled",
               {{"1", "NULL", "H", "1", "H"}, {"2", "NULL", "H", "1", "H"}, {"10", "1", "D", "1", "a"},
                {"20", "2", "D", "1", "b"}},
               {"a", "b"}, ""},
      /* 5 */ {"two pending orders, BSN empty",
               {{"1", "NULL", "H", "1", "H"}, {"2", "NULL", "H", "1", "H"}, {"10", "NULL", "D", "1", "a"},
                {"20", "NULL", "D", "1", "b"}},
               {"", ""}, "DUP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyTable();
    for (const Row& row : c.rows) Insert(row.sn, row.bsn, row.kind, "N", "1", "DUP", row.data1, row.st);
    scanner.Scan(Settings("N", OperatingState::kRunning, "DNO"));
    std::vector<std::string> bags;
    for (const RecordingSink::File& file : sink.files) bags.push_back(file.text);
    std::vector<std::string> expected;
    for (const std::string& bag : c.bags)
      if (!bag.empty()) expected.push_back("|JVPHEAD|H|JVPEND||JVMHEAD|" + bag + "|JVMEND|");
    EXPECT_EQ(bags, expected);
    const std::string box = scanner.Refusal();
    EXPECT_EQ(!box.empty() && box.find(c.boxNames) != std::string::npos, *c.boxNames != 0) << box;
  }
  // The held pair: one withdrawn, the other packed with its own drug.
  Query(db).RunStatement("Update MedicineBAG2 Set ST='9' where SN in (1, 10)");
  scanner.Scan(Settings("N", OperatingState::kRunning, "DNO"));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|b|JVMEND|");
  EXPECT_EQ(St(20), "2");
}

// Pending drugs whose order is no longer pending are listed every scan, and told once each (log
// and box) after the longer wait; nothing marks or packs them.
TEST_P(ScanTest, DrugsLeftBehindAreListedAndToldOnce) {
  scanner.Scan(Settings("N", OperatingState::kRunning));  // the first look: nothing of the past
  Insert("1", "NULL", "H", "N", "1", "A1", "H", "9");  // withdrawn, its drugs left pending
  Insert("10", "1", "D", "N", "1", "A1", "a");
  Insert("11", "1", "D", "N", "1", "A1", "b");
  std::vector<int> toldPerScan;
  for (int scan = 0; scan < 6; ++scan) {
    view.outcomes.clear();
    scanner.Scan(Settings("N", OperatingState::kRunning));
    toldPerScan.push_back(static_cast<int>(view.outcomes.size()));
    if (scan == 3) {
      EXPECT_EQ(view.lines, (std::vector<std::string>{std::string("DNO A1 SN 10") + kLeftBehindMarker,
                                                      std::string("DNO A1 SN 11") + kLeftBehindMarker}));
      EXPECT_NE(scanner.Refusal().find("DNO A1"), std::string::npos);
      EXPECT_EQ(view.outcomes[0].kind, OrderOutcome::Kind::kLeftBehind);
      EXPECT_EQ(view.outcomes[0].message, "a");
    } else {
      EXPECT_EQ(scanner.Refusal(), "");
    }
    clock.Advance(5);
  }
  EXPECT_EQ(toldPerScan, (std::vector<int>{0, 0, 0, 2, 0, 0}));
  EXPECT_EQ(St(10) + St(11), "11");
  EXPECT_TRUE(sink.files.empty());
}

// Orders beyond one batch of detail reads, in both link modes and both kinds of file: every order
// packed once with its own drugs, every row marked, a drug taken out of one order of the second
// batch after its read holding only that order, packed by the next scan without it.
TEST_P(ScanTest, ABacklogAcrossBatchesPacksEveryOrderOnceWhole) {
  struct Case {
    const char* family;
    const char* link;
  } cases[] = {{"N", "DNO"}, {"N", "BSN"}, {"2", "DNO"}, {"3", "BSN"}};
  const int orders = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.link);
    Query(db).RunStatement("DELETE FROM MedicineBAG2");
    sink.files.clear();
    std::string rows;
    for (int o = 1; o <= orders; ++o) {
      const std::string sn = std::to_string(o), dno = "'R" + sn + "'";
      rows += (rows.empty() ? "" : ",") + ("(" + sn + ", NULL, 'H', '1', '" + c.family + "', '1', " + dno + ", 'H" + sn + "')");
      for (int d = 1; d <= 2; ++d)
        rows += ",(" + std::to_string(o * 10 + 100000 + d) + ", " + sn + ", 'D', '1', '" + c.family + "', '1', " + dno +
                ", 'd" + sn + "." + std::to_string(d) + "')";
    }
    Query(db).RunStatement("INSERT INTO MedicineBAG2 VALUES " + rows);
    view.onBetweenOrders = [&] {
      if (view.ordersAnswered == 220)  // order 230's rows were read with its batch, before this
        Query(db).RunStatement("DELETE FROM MedicineBAG2 where SN=102302");
    };
    view.ordersAnswered = 0;
    scanner.Scan(Settings(c.family, OperatingState::kRunning, c.link));
    view.onBetweenOrders = nullptr;
    const bool jvm = std::string(c.family) == "N";
    ASSERT_EQ(sink.files.size(), static_cast<size_t>(orders - 1));
    EXPECT_EQ(St(230), "1");
    scanner.Scan(Settings(c.family, OperatingState::kRunning, c.link));
    Query pending(db);
    pending.OpenResult("Select count(*) AS N from MedicineBAG2 where ST='1'");
    EXPECT_EQ(pending.ColumnText("N"), "0");
    // Every order's file holds its own drugs and only them, once.
    std::map<std::string, int> bags;
    for (const RecordingSink::File& file : sink.files) ++bags[file.dno];
    EXPECT_EQ(bags.size(), static_cast<size_t>(orders));
    for (const auto& [dno, count] : bags) EXPECT_EQ(count, 1) << dno;
    const std::string& last = sink.files.back().text;
    if (jvm)
      EXPECT_EQ(last, "|JVPHEAD|H230|JVPEND||JVMHEAD|d230.1|JVMEND|");
    else
      EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
  }
}

// A text changed by the hospital after the order was read and before its rows are marked: the
// marking reads its rows back and finds the bag no longer theirs, so nothing of it is marked and
// its staged file goes; the next scans pack the text as it now is. A trailing blank counts.
TEST_P(ScanTest, ABagIsMarkedOnlyWhileItsRowsHoldItsTexts) {
  struct Case {
    const char* what;
    const char* change;
    const char* bag;  // order 2's file once packed
  } cases[] = {
      /* 0 */ {"its header's text", "Update MedicineBAG2 Set DATA1='H2' where SN=2", "|JVPHEAD|H2|JVPEND||JVMHEAD|ab|JVMEND|"},
      /* 1 */ {"a drug's dose", "Update MedicineBAG2 Set DATA1='B' where SN=21", "|JVPHEAD|H|JVPEND||JVMHEAD|aB|JVMEND|"},
      /* 2 */ {"a trailing blank", "Update MedicineBAG2 Set DATA1='a ' where SN=20", "|JVPHEAD|H|JVPEND||JVMHEAD|a b|JVMEND|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyTable();
    Insert("1", "NULL", "H", "N", "1", "A1", "H");
    Insert("2", "NULL", "H", "N", "1", "A2", "H");
    Insert("20", "2", "D", "N", "1", "A2", "a");
    Insert("21", "2", "D", "N", "1", "A2", "b");
    ScanChangingAfterTheFirstOrder(c.change);
    EXPECT_EQ(view.lines[1], kDrugsArrivingMarker);
    EXPECT_EQ(St(2) + St(20) + St(21), "111");
    ASSERT_EQ(sink.files.size(), 1u);
    EXPECT_EQ(fileSystem.files.size(), 1u) << "its staged file removed";
    EXPECT_FALSE(record.Written("2"));
    scanner.Scan(Settings("N", OperatingState::kRunning));
    ASSERT_EQ(sink.files.size(), 2u);
    EXPECT_EQ(sink.files[1].text, c.bag);
    EXPECT_EQ(St(2) + St(20) + St(21), "222");
  }
}

// A staged file taken away before its rename (a virus scanner's quarantine): the machine never
// had it, so its rows are not taken; the next scan writes and places it, once.
TEST_P(ScanTest, AStagedFileTakenAwayIsWrittenAgainNeverCountedPlaced) {
  Insert("1", "NULL", "H", "N", "1", "A1", "H");
  Insert("10", "1", "D", "N", "1", "A1", "a");
  sink.takeNextStaged = true;
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(view.lines, std::vector<std::string>{kStagedVanishedMarker});
  ASSERT_EQ(view.outcomes.size(), 1u);
  EXPECT_TRUE(view.outcomes[0].vanished);
  EXPECT_NE(view.outcomes[0].message.find(StagingFileName("c:\\out", "1")), std::string::npos);
  EXPECT_EQ(St(1) + St(10), "11");
  EXPECT_TRUE(sink.files.empty());
  EXPECT_EQ(record.InFlight(), 0u);
  scanner.Scan(Settings("N", OperatingState::kRunning));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|a|JVMEND|");
  EXPECT_EQ(St(1) + St(10), "22");
}

// Keys the table does not enforce: a marking by SN takes every row of that SN and kind, so rows
// of one kind under one SN hold their orders, with one box per SN; a drug whose SN is another
// order's header SN is no such row, and both orders are packed whole.
TEST_P(ScanTest, RowsSharingAnSnAreNeverMarkedForEachOther) {
  struct Row {
    const char *sn, *bsn, *kind, *machine, *dno, *data1;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::string> lines;
    const char* boxNames;  // in the box, or "" for none
    size_t files;
    const char* st;  // of every row, in the order inserted
  } cases[] = {
      /* 0 */ {"two pending headers, one SN",
               {{"1", "NULL", "H", "1", "A1", "H"}, {"1", "NULL", "H", "1", "A2", "H"}, {"10", "1", "D", "1", "A1", "a"}},
               {kSharedSnMarker, kSharedSnMarker}, "SN 都是 1", 0, "111"},
      /* 1 */ {"another machine's header under the SN",
               {{"3", "NULL", "H", "1", "A3", "H"}, {"3", "NULL", "H", "2", "B3", "H"}, {"30", "3", "D", "1", "A3", "a"}},
               {kSharedSnMarker}, "SN 都是 3", 0, "111"},
      /* 2 */ {"two drug rows of an order, one SN",
               {{"1", "NULL", "H", "1", "A1", "H"}, {"10", "1", "D", "1", "A1", "a"}, {"10", "1", "D", "1", "A1", "b"}},
               {kSharedSnMarker}, "SN 都是 10", 0, "111"},
      /* 3 */ {"a drug under another order's header SN",
               {{"5", "NULL", "H", "1", "A5", "H"}, {"7", "5", "D", "1", "A5", "a"}, {"7", "NULL", "H", "1", "A7", "H"},
                {"8", "7", "D", "1", "A7", "b"}},
               {"   1藥(*)", "   1藥(*)"}, "", 2, "2222"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyTable();
    for (const Row& row : c.rows) Insert(row.sn, row.bsn, row.kind, "N", row.machine, row.dno, row.data1);
    for (int scan = 0; scan < 2; ++scan) {
      scanner.Scan(Settings("N", OperatingState::kRunning));
      if (scan == 0) EXPECT_EQ(view.lines, c.lines);
      const std::string box = scanner.Refusal();
      EXPECT_EQ(scan == 0 && *c.boxNames && box.find(c.boxNames) != std::string::npos, scan == 0 && *c.boxNames) << box;
      if (scan == 1) EXPECT_EQ(box, "") << "told once";
    }
    EXPECT_EQ(sink.files.size(), c.files);
    std::string st;
    Query rows(db);
    rows.OpenResult("Select ST from MedicineBAG2");
    for (; !rows.AtEnd(); rows.NextRow()) st += rows.ColumnText("ST");
    EXPECT_EQ(st, c.st);
  }
}

// An SN the table reuses: a handled header of another order number under it is not this order's
// header, and the order is packed; a second header under its own number and SN is, and holds it.
TEST_P(ScanTest, AHandledHeaderUnderTheSameSnIsNotTheOrdersOwn) {
  Insert("1", "NULL", "H", "N", "1", "OLD1", "old", "2");  // packed long ago
  Insert("1", "NULL", "H", "N", "1", "A1", "H");
  Insert("10", "1", "D", "N", "1", "A1", "a");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  ASSERT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|a|JVMEND|");
  EXPECT_EQ(St(10), "2");
  Insert("2", "NULL", "H", "N", "1", "A2", "old", "2");
  Insert("2", "NULL", "H", "N", "1", "A2", "H");
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(view.lines, std::vector<std::string>{kSharedSnMarker});
  EXPECT_EQ(sink.files.size(), 1u);
}

// A folder the user may write in but not rename (delete) files in: the order waits, one box names
// the folder and the right IT must grant; once granted, the order goes out.
TEST_P(ScanTest, ARenameDeniedToTheUserIsToldOnceAndWaits) {
  Insert("1", "NULL", "H", "N", "1", "A1", "H");
  sink.denied = true;
  for (int scan = 0; scan < 2; ++scan) {
    scanner.Scan(Settings("N", OperatingState::kRunning));
    EXPECT_EQ(view.lines, std::vector<std::string>{kRenameDeniedMarker});
    const std::string box = scanner.Refusal();
    EXPECT_EQ(box.find("c:\\out") != std::string::npos && box.find("修改") != std::string::npos, scan == 0) << box;
  }
  EXPECT_EQ(St(1), "1");
  EXPECT_TRUE(record.Written("1"));
  sink.denied = false;
  scanner.Scan(Settings("N", OperatingState::kRunning));
  EXPECT_EQ(sink.files.size(), 1u);
  EXPECT_EQ(St(1), "2");
}

// Rows are the order's the way the server matched them to it. SQL Server ignores trailing blanks,
// compares under a case-insensitive collation, and converts a char or numeric BSN to compare it
// with an SN; SQLite's RTRIM and NOCASE collations and PostgreSQL's char(n), numeric and citext
// give tables that answer the same way. Each bag holds exactly its drugs; nothing stays pending.
TEST_P(ScanTest, RowsAreMatchedToTheirOrderAsTheServerMatchesThem) {
  const bool sqlite = GetParam() == &kSqlite;
  struct Case {
    const char* what;
    const char* link;
    const char* bsnType;
    const char* dnoType;
    const char* headerDno;
    const char* detailDno;
    const char* detailBsn;  // as written in the INSERT
    bool onPostgres;        // PostgreSQL refuses to compare char with an integer
  } cases[] = {
      /* 0 */ {"a padded char BSN", "BSN", "char(10) COLLATE RTRIM", "varchar(30)", "A1", "A1", "'1   '", false},
      /* 1 */ {"a numeric BSN", "BSN", "numeric(10,2)", "varchar(30)", "A1", "A1", "1", true},
      /* 2 */ {"a numeric BSN by order number", "DNO", "numeric(10,2)", "varchar(30)", "A1", "A1", "1", true},
      /* 3 */ {"an order number with trailing blanks", "DNO", "integer",
               sqlite ? "varchar(30) COLLATE RTRIM" : "char(10)", "A1", "A1   ", "1", true},
      /* 4 */ {"an order number in another case", "DNO", "integer", sqlite ? "varchar(30) COLLATE NOCASE" : "citext",
               "a1", "A1", "1", true},
  };
  if (!sqlite) Query(db).RunStatement("CREATE EXTENSION IF NOT EXISTS citext");
  for (const Case& c : cases) {
    if (!sqlite && !c.onPostgres) continue;
    SCOPED_TRACE(c.what);
    Query(db).RunStatement("DROP TABLE MedicineBAG2");
    Query(db).RunStatement(std::string("CREATE TABLE MedicineBAG2 (SN integer, BSN ") + c.bsnType +
                           ", KIND char(1), ST char(1), flag2 char(1), FLAG3 varchar(10), DNO " + c.dnoType +
                           ", DATA1 varchar(4000))");
    sink.files.clear();
    Insert("1", "NULL", "H", "N", "1", c.headerDno, "H");
    Insert("10", c.detailBsn, "D", "N", "1", c.detailDno, "a");
    Insert("11", c.detailBsn, "D", "N", "1", c.detailDno, "b");
    Insert("2", "NULL", "H", "N", "1", "B2", "H");  // another order of the batch, with its own drug
    Insert("20", "2", "D", "N", "1", "B2", "c");
    scanner.Scan(Settings("N", OperatingState::kRunning, c.link));
    ASSERT_EQ(sink.files.size(), 2u);
    EXPECT_EQ(sink.files[0].text, "|JVPHEAD|H|JVPEND||JVMHEAD|ab|JVMEND|");
    EXPECT_EQ(sink.files[1].text, "|JVPHEAD|H|JVPEND||JVMHEAD|c|JVMEND|");
    EXPECT_EQ(St(1) + St(10) + St(11) + St(2) + St(20), "22222");
  }
}

// Years of detail rows the previous program left pending (it marked details by BSN) are there at
// the first look: told once as a sum with the statement that shows them, never listed or told
// row by row; a row added later under one of their numbers is told, and one handled by hand
// leaves the list. A burst of orders meanwhile is packed as usual.
TEST_P(ScanTest, ThePastsLeftoversAreSummedUpOnceNotFloodingTheScans) {
  const std::string rows = GetParam() == &kSqlite
                               ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                 "SELECT 100000 + i, NULL, 'D', '1', 'N', '1', 'OLD' || (i % 4000), 'x' FROM n"
                               : "SELECT 100000 + i, NULL, 'D', '1', 'N', '1', 'OLD' || (i % 4000), 'x' "
                                 "FROM generate_series(1, 20000) AS i";
  Query(db).RunStatement("INSERT INTO MedicineBAG2 " + rows);
  scanner.SetDetailSettling(DetailSettling(0, 15000));
  scanner.Scan(Settings("N", OperatingState::kRunning));
  ASSERT_EQ(view.outcomes.size(), 1u);
  EXPECT_EQ(view.outcomes[0].kind, OrderOutcome::Kind::kLeftBehind);
  EXPECT_NE(view.outcomes[0].message.find("20000 筆"), std::string::npos) << view.outcomes[0].message;
  EXPECT_NE(view.outcomes[0].message.find("4000 個批價序號"), std::string::npos);
  EXPECT_NE(view.outcomes[0].message.find("not exists"), std::string::npos);
  EXPECT_NE(scanner.Refusal().find("20000"), std::string::npos);
  EXPECT_TRUE(view.lines.empty());
  // A burst, and a row added under an old number: the burst packed, the new row told once.
  for (int o = 1; o <= 20; ++o) {
    Insert(std::to_string(o), "NULL", "H", "N", "1", "B" + std::to_string(o), "H");
    Insert(std::to_string(1000 + o), std::to_string(o), "D", "N", "1", "B" + std::to_string(o), "d");
  }
  Insert("200000", "NULL", "D", "N", "1", "OLD7", "new");
  std::vector<size_t> told, listed, boxes;
  for (int scan = 0; scan < 6; ++scan) {
    clock.Advance(5);
    view.outcomes.clear();
    scanner.Scan(Settings("N", OperatingState::kRunning));
    told.push_back(std::count_if(view.outcomes.begin(), view.outcomes.end(),
                                 [](const OrderOutcome& o) { return o.kind == OrderOutcome::Kind::kLeftBehind; }));
    listed.push_back(view.lines.size());
    boxes.push_back(scanner.Refusal().empty() ? 0 : 1);
    if (scan == 4) Query(db).RunStatement("Update MedicineBAG2 Set ST='2' where SN=200000");  // by hand
  }
  EXPECT_EQ(sink.files.size(), 20u);
  EXPECT_EQ(told, (std::vector<size_t>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(listed, (std::vector<size_t>{20, 0, 0, 1, 1, 0}));
  EXPECT_EQ(boxes, (std::vector<size_t>{0, 0, 0, 1, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Databases, ScanTest, testing::Values(&kSqlite, &kPostgres),
                         [](const testing::TestParamInfo<const Backend*>& info) { return info.param->name; });

}  // namespace
