// The database engine against real databases: results read whole, column texts byte for byte,
// row counts, statements, the connection's life, and the messages of failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/error.h"
#include "backends.h"
#include "db/transaction.h"

namespace {

class EngineTest : public testing::TestWithParam<const Backend*> {
 protected:
  void SetUp() override {
    SKIP_UNLESS_AVAILABLE(*GetParam());
    GetParam()->configure(db, "quillmar");
    Query setup(db);
    setup.RunStatement("DROP TABLE IF EXISTS MedicineBAG2");
    setup.RunStatement(
        "CREATE TABLE MedicineBAG2 (SN integer primary key, BSN integer, KIND char(1), ST char(1), "
        "flag2 char(1), FLAG3 varchar(10), DNO varchar(30), DATA1 varchar(4000))");
    setup.RunStatement("DROP TABLE IF EXISTS Numbers");
    setup.RunStatement("DROP TABLE IF EXISTS Long");
    setup.RunStatement("CREATE TABLE Numbers (n integer, f double precision, r real)");
  }
  std::string Literal(const std::string& bytes) { return GetParam()->literal(bytes); }

  Database db;
};

TEST_P(EngineTest, WalksAWholeResultWithByteExactTexts) {
  // 許功蓋 has 0x5C as every second byte; the trailing blanks must stay.
  const std::string big5 = "許功蓋 藥  ";
  Query q(db);
  q.RunStatement("INSERT INTO MedicineBAG2 (SN, BSN, KIND, ST, DNO, DATA1) VALUES (3, NULL, 'H', '1', 'A3', " +
                 Literal(big5) + ")");
  q.RunStatement("INSERT INTO MedicineBAG2 (SN, KIND, ST, DNO, DATA1) VALUES (1, 'H', '1', 'A1', 'x')");
  q.RunStatement("INSERT INTO MedicineBAG2 (SN, KIND, ST, DNO, DATA1) VALUES (2, 'D', '1', NULL, NULL)");

  q.OpenResult("Select * from MedicineBAG2 where ST='1' Order by SN");
  EXPECT_FALSE(q.AtEnd());  // open, on its first row
  EXPECT_EQ(q.RowCount(), 3);
  EXPECT_EQ(q.ColumnText("SN"), "1");
  EXPECT_EQ(q.ColumnText("dno"), "A1");  // any case
  q.NextRow();
  EXPECT_EQ(q.ColumnText("DNO"), "");     // NULL reads as empty
  EXPECT_EQ(q.ColumnText("Data1"), "");
  EXPECT_EQ(q.ColumnText("BSN"), "");
  q.NextRow();
  EXPECT_FALSE(q.AtEnd());
  EXPECT_EQ(q.ColumnText("DATA1"), big5);
  EXPECT_EQ(q.ColumnText("kind"), "H");
  q.NextRow();
  EXPECT_TRUE(q.AtEnd());
  EXPECT_EQ(q.RowCount(), 3);  // the whole result's, whatever row is current
  try {
    q.ColumnText("NOPE");
    FAIL() << "a missing column must raise";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Field 'NOPE' not found");
  }
}

TEST_P(EngineTest, LongTextsComeWhole) {
  std::string big(3900, 'a');
  for (size_t i = 0; i < big.size(); i += 3) big[i] = 'Z';
  Query q(db);
  q.RunStatement("INSERT INTO MedicineBAG2 (SN, DATA1) VALUES (1, '" + big + "')");
  q.OpenResult("Select DATA1 from MedicineBAG2");
  EXPECT_EQ(q.ColumnText("DATA1"), big);
}

TEST_P(EngineTest, LongBig5TextsComeWholeWhereverAPieceEnds) {
  // Texts longer than one read, in two-byte characters, shifted by one byte so that a piece
  // ends inside a character in one of them: a driver may then hand over a byte less.
  Query q(db);
  q.RunStatement("CREATE TABLE Long (n integer, t text)");
  std::vector<std::string> texts;
  for (int shift = 0; shift < 2; ++shift) {
    std::string text(static_cast<size_t>(shift), 'a');
    while (text.size() < 9000) text += "許功蓋藥";
    texts.push_back(text);
    q.RunStatement("INSERT INTO Long VALUES (" + std::to_string(shift) + ", " + Literal(text) + ")");
  }
  q.OpenResult("Select t from Long order by n");
  for (const std::string& text : texts) {
    const std::string got = q.ColumnText("t");
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);  // not printed: 9000 bytes
    q.NextRow();
  }
}

TEST_P(EngineTest, EmptyResult) {
  Query q(db);
  q.OpenResult("Select * from MedicineBAG2 where ST='1'");
  EXPECT_TRUE(q.AtEnd());
  EXPECT_EQ(q.RowCount(), 0);
  EXPECT_EQ(q.ColumnText("DNO"), "");
}

TEST_P(EngineTest, NumbersAsText) {
  Query q(db);
  q.RunStatement("INSERT INTO Numbers VALUES (-42, 1.5, 0.25)");
  q.RunStatement("INSERT INTO Numbers VALUES (2147483647, 0.1, NULL)");
  q.RunStatement("INSERT INTO Numbers VALUES (0, 1e20, 2)");
  q.RunStatement("INSERT INTO Numbers VALUES (NULL, 0.000015, 1)");
  q.OpenResult("Select * from Numbers");
  struct Row { const char* n; const char* f; const char* r; } expected[] = {
      {"-42", "1.5", "0.25"}, {"2147483647", "0.1", ""}, {"0", "1E20", "2"}, {"", "1.5E-5", "1"}};
  for (size_t i = 0; i < std::size(expected); ++i, q.NextRow()) {
    EXPECT_EQ(q.ColumnText("n"), expected[i].n) << i;
    EXPECT_EQ(q.ColumnText("f"), expected[i].f) << i;
    EXPECT_EQ(q.ColumnText("r"), expected[i].r) << i;
  }
}

TEST_P(EngineTest, UpdatesRunWhileAResultIsWalked) {
  Query headers(db), update(db);
  for (int sn = 1; sn <= 3; ++sn)
    update.RunStatement("INSERT INTO MedicineBAG2 (SN, ST) VALUES (" + std::to_string(sn) + ", '1')");
  headers.OpenResult("Select * from MedicineBAG2 where ST='1' Order by SN");
  for (; !headers.AtEnd(); headers.NextRow())
    update.RunStatement("Update MedicineBAG2 Set ST='2' where SN=" + headers.ColumnText("SN"));
  update.RunStatement("Update MedicineBAG2 Set ST='2' where SN=99");  // no row: not an error
  headers.OpenResult("Select * from MedicineBAG2 where ST='1'");
  EXPECT_EQ(headers.RowCount(), 0);
}

// A statement's row count is its own: SQL Server sends an AFTER trigger's counts (and a selecting
// trigger's rows) as results before the statement's, so every result is read and the last count
// taken. PostgreSQL answers a batch of statements with a result each, which shows the same reading.
TEST_P(EngineTest, AStatementsRowCountIsItsOwnLastCount) {
  Query q(db);
  for (int sn = 1; sn <= 3; ++sn) q.RunStatement("INSERT INTO MedicineBAG2 (SN, ST) VALUES (" + std::to_string(sn) + ", '1')");
  struct Case {
    const char* sql;
    long rows;
    bool batch;  // several results: PostgreSQL only
  } cases[] = {
      /* 0 */ {"Update MedicineBAG2 Set ST='2' where SN=1", 1, false},
      /* 1 */ {"Update MedicineBAG2 Set ST='2' where SN=99", 0, false},
      /* 2 */ {"Update MedicineBAG2 Set ST='2' where SN in (1,2)", 2, false},
      /* 3 */ {"Update MedicineBAG2 Set ST='3' where SN in (1,2,3); Update MedicineBAG2 Set ST='2' where SN=1", 1, true},
      /* 4 */ {"Update MedicineBAG2 Set ST='3' where SN=1; Update MedicineBAG2 Set ST='2' where SN=99", 0, true},
      /* 5 */ {"Select SN from MedicineBAG2; Update MedicineBAG2 Set ST='2' where SN in (2,3)", 2, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    if (!cases[i].batch || GetParam() == &kPostgres) EXPECT_EQ(q.RunStatement(cases[i].sql), cases[i].rows) << i;
  // The connection is free for the next statement: no result was left unread.
  q.OpenResult("Select * from MedicineBAG2 where ST='2' Order by SN");
  EXPECT_EQ(q.RowCount(), 2);
}

// Dropping the connection with a transaction open (the program ending mid-order, a connection
// given up) rolls it back first: no session is left holding the order's rows locked.
TEST_P(EngineTest, DisconnectingRollsBackWhatIsOpen) {
  Query(db).RunStatement("INSERT INTO MedicineBAG2 (SN, ST) VALUES (1, '1')");
  {
    Transaction taking(db);
    Query(db).RunStatement("Update MedicineBAG2 Set ST='2' where SN=1");
    db.SetConnected(false);
  }
  Database other;
  GetParam()->configure(other, "quillmar");
  EXPECT_EQ(Query(other).RunStatement("Update MedicineBAG2 Set ST='3' where SN=1 and ST='1'"), 1);
  EXPECT_EQ(other.LastFailure(), FailureKind::kRefused);
}

TEST_P(EngineTest, StatementErrors) {
  Query q(db);
  struct Case { std::string sql; const char* message; } cases[] = {
      {"", "No SQL statement available"},
      {"Select * from NoSuchTable", nullptr},  // the driver's own text
      {"Update MedicineBAG2 Set ST='2' where SN=", nullptr},  // a NULL SN left nothing after '='
  };
  for (const Case& c : cases) {
    for (bool open : {true, false}) {
      try {
        if (open) q.OpenResult(c.sql); else q.RunStatement(c.sql);
        ADD_FAILURE() << "no error for: " << c.sql;
      } catch (const Error& error) {
        std::string text = error.what();
        if (c.message) {
          EXPECT_EQ(text, c.message);
        }
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.back(), '\n') << text;
        EXPECT_EQ(text.find("  \r\n"), std::string::npos) << text;
      }
    }
  }
  EXPECT_TRUE(db.Connected());  // a failed statement leaves the connection as it was
}

TEST_P(EngineTest, DisconnectClosesResultsAndQueriesReconnect) {
  Query q(db);
  q.RunStatement("INSERT INTO MedicineBAG2 (SN, ST) VALUES (1, '1')");
  q.OpenResult("Select * from MedicineBAG2");
  ASSERT_EQ(q.RowCount(), 1);
  EXPECT_TRUE(db.Connected());
  db.SetConnected(false);
  EXPECT_FALSE(db.Connected());
  EXPECT_TRUE(q.AtEnd());  // the result is closed: no rows left
  EXPECT_EQ(q.RowCount(), 0);
  db.SetConnected(false);  // the state it has: nothing happens
  q.OpenResult("Select * from MedicineBAG2");  // connects on demand
  EXPECT_TRUE(db.Connected());
}

// A row another session holds locked: the statement gives up after the program's lock timeout
// (not the statement's five minutes, nor the SQLite driver's own 100 s), says it only waited, and
// leaves the connection good; once the lock is gone it goes through.
TEST_P(EngineTest, ALockHeldElsewhereIsWaitedForBrieflyAndLeavesTheConnectionGood) {
  Query(db).RunStatement("INSERT INTO MedicineBAG2 (SN, ST) VALUES (1, '1')");
  Database other;
  GetParam()->configure(other, "quillmar");
  {
    Transaction holder(other);
    Query(other).RunStatement("Update MedicineBAG2 Set ST='9' where SN=1");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(Query(db).RunStatement("Update MedicineBAG2 Set ST='2' where SN=1"), Error);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: a locked row refused after %.1f s\n", GetParam()->name, waited);
    EXPECT_EQ(db.LastFailure(), FailureKind::kBusy);
    EXPECT_TRUE(db.Usable());
    EXPECT_LT(waited, 30) << "the lock timeout is not in force";  // a fault detector, not a benchmark
  }
  Query(db).RunStatement("Update MedicineBAG2 Set ST='2' where SN=1");
  Query q(db);
  q.OpenResult("Select ST from MedicineBAG2 where SN=1");
  EXPECT_EQ(q.ColumnText("ST"), "2");
  // A failure that is not the driver's, after the wait: not a wait, nor a connection lost.
  EXPECT_THROW(q.ColumnText("NoSuchField"), Error);
  EXPECT_EQ(db.LastFailure(), FailureKind::kRefused);
}

INSTANTIATE_TEST_SUITE_P(Databases, EngineTest, testing::Values(&kSqlite, &kPostgres),
                         [](const testing::TestParamInfo<const Backend*>& info) { return info.param->name; });

// Failures that only a real server can show.
class PostgresTest : public testing::Test {
 protected:
  void SetUp() override { SKIP_UNLESS_AVAILABLE(kPostgres); }
  static void Servers(const char* action) {
    std::string command = std::string(Env("KORVA_TEST_SERVERS")) + " " + action;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(PostgresTest, WrongPasswordLeavesTheConnectionClosed) {
  Database db;
  kPostgres.configure(db, "not-the-password");
  try {
    db.SetConnected(true);
    FAIL() << "expected a login failure";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("password authentication failed for user \"turkey\""), std::string::npos)
        << error.what();
    std::printf("wrong password: %s\n", error.what());
  }
  EXPECT_FALSE(db.Connected());
  EXPECT_EQ(db.LastFailure(), FailureKind::kLoginRefused);  // never retried into a lockout
  EXPECT_FALSE(db.Usable());
}

// The account's password changed at the server while the bridge runs: the connection it has
// goes on, and the next connect is a refused login, never a lost connection to retry.
TEST_F(PostgresTest, APasswordChangedAtTheServerIsARefusedLogin) {
  Database db;
  kPostgres.configure(db, "quillmar");
  db.SetConnected(true);
  Servers("password changed-by-it");
  Query(db).OpenResult("Select 1 AS one");  // the session it has is still good
  db.SetConnected(false);
  EXPECT_THROW(db.SetConnected(true), Error);
  const FailureKind kind = db.LastFailure();
  Servers("password quillmar");
  EXPECT_EQ(kind, FailureKind::kLoginRefused);
  db.SetConnected(true);
}

TEST_F(PostgresTest, ServerStoppedWhileConnectedThenBack) {
  Database db;
  kPostgres.configure(db, "quillmar");
  Query q(db);
  q.OpenResult("Select 1 as one");
  Servers("crash");
  std::string message;
  try {
    q.OpenResult("Select 1 as one");
  } catch (const Error& error) {
    message = error.what();
  }
  Servers("start");
  EXPECT_FALSE(message.empty()) << "the statement after the outage must fail";
  std::printf("server stopped: %s\n", message.c_str());
  // Reconnecting, as the bridge does after such a failure, works once the server is back.
  db.SetConnected(false);
  q.OpenResult("Select 1 as one");
  EXPECT_EQ(q.ColumnText("ONE"), "1");
}

// The program ends while a statement waits on the server (a trigger's slow work): the statement
// is cancelled from another thread, fails as a wait, its transaction is rolled back, and no
// statement runs after it. In a process of its own, as ending is for good.
TEST_F(PostgresTest, EndingCancelsTheStatementUnderWayAndRunsNoOther) {
  {
    Database db;
    kPostgres.configure(db, "quillmar");
    Query(db).RunStatement("DROP TABLE IF EXISTS Ended");
    Query(db).RunStatement("CREATE TABLE Ended (n integer)");
  }
  EXPECT_EXIT(
      {
        Database db;
        kPostgres.configure(db, "quillmar");
        Query(db).OpenResult("Select 1 as one");  // connected before the clock starts
        FailureKind kind = FailureKind::kRefused;
        std::string message;
        const auto started = std::chrono::steady_clock::now();
        std::thread worker([&] {
          try {
            Transaction transaction(db);
            Query(db).RunStatement("INSERT INTO Ended VALUES (1)");
            Query(db).RunStatement("SELECT pg_sleep(60)");
            transaction.Commit();
          } catch (const Error& error) {
            kind = db.LastFailure();
            message = error.what();
          }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EndStatements();
        worker.join();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "cancelled after %.1f s: %s\n", waited, message.c_str());
        bool refused = false;
        try {
          Query(db).OpenResult("Select 1 as one");
        } catch (const Error&) {
          refused = db.LastFailure() == FailureKind::kBusy;
        }
        // A fault detector, not a benchmark: the sleep is a minute.
        std::exit(kind == FailureKind::kBusy && !message.empty() && waited < 30 && refused ? 0 : 1);
      },
      testing::ExitedWithCode(0), "cancelled after");
  Database db;
  kPostgres.configure(db, "quillmar");
  Query rows(db);
  rows.OpenResult("Select count(*) AS n from Ended");
  EXPECT_EQ(rows.ColumnText("N"), "0") << "the cancelled transaction was not rolled back";
}

}  // namespace
