// What the drivers' diagnostics say about a failed statement: refused, waited too long for a lock
// or for time, or the connection lost. The records are the ones the drivers give.
#include "db/failure_kind.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureKindTest, ByStateAndNativeCode) {
  using K = FailureKind;
  struct Case { std::vector<DiagnosticRecord> records; K kind; } cases[] = {
      // Lost: the connection cannot be used again.
      {{{"08S01", 35, "SQLExecDirect unable due to the connection lost"}}, K::kConnectionLost},     // 0: psqlODBC
      {{{"08001", 101, "could not connect to server: No such file or directory"}}, K::kConnectionLost},  // 1
      {{{"57P01", 35, "FATAL: terminating connection due to administrator command"}}, K::kConnectionLost},  // 2
      {{{"HYT01", 0, "[Microsoft][ODBC Driver 17 for SQL Server]Connection timeout expired"}}, K::kConnectionLost},  // 3
      // A lost connection in any record decides, also after a timeout's record.
      {{{"HYT00", 0, "Query timeout expired"}, {"08S01", 0, "Communication link failure"}}, K::kConnectionLost},  // 4
      // Busy: waited too long; the connection is good.
      {{{"HYT00", 0, "[Microsoft][ODBC Driver 17 for SQL Server]Query timeout expired"}}, K::kBusy},  // 5
      {{{"HY000", 1222, "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Lock request time out period exceeded."}},
       K::kBusy},                                                                                 // 6
      {{{"42000", 1222, "[Microsoft][SQL Server Native Client 11.0][SQL Server]Lock request time out period exceeded."}},
       K::kBusy},                                                                                 // 7
      {{{"S1000", 1222, "[Microsoft][ODBC SQL Server Driver][SQL Server]Lock request time out period exceeded."}},
       K::kBusy},                                                                                 // 8: an ODBC 2 state
      {{{"40001", 1205, "Transaction (Process ID 57) was deadlocked on lock resources"}}, K::kBusy},  // 9
      {{{"55P03", 1, "ERROR: canceling statement due to lock timeout;\nError while executing the query"}}, K::kBusy},  // 10
      {{{"57014", 1, "ERROR: canceling statement due to statement timeout"}}, K::kBusy},           // 11: psqlODBC's query timeout
      {{{"40P01", 1, "ERROR: deadlock detected"}}, K::kBusy},                                      // 12
      {{{"HY000", 5, "[SQLite]database is locked (5)"}}, K::kBusy},                               // 13: SQLITE_BUSY
      {{{"HY000", 6, "[SQLite]database table is locked (6)"}}, K::kBusy},                         // 14: SQLITE_LOCKED
      // Refused: what the statement asked.
      {{{"HY000", 1, "ERROR: update refused"}}, K::kRefused},                                      // 15: a trigger
      {{{"42S02", 208, "Invalid object name 'MedicineBAG2'."}}, K::kRefused},                      // 16
      {{{"42000", 4060, "Cannot open database \"KORVA\" requested by the login."}}, K::kConnectionLost},  // 17: away for now
      {{{"HY000", 5, "[SQLite]disk I/O error"}}, K::kRefused},                                     // 18: 5 without a lock
      {{{"42000", 1222, "Lock request"}, {"01000", 0, "changed language"}}, K::kBusy},            // 19: any record
      {{{"HY000", 50000, "RAISERROR 1222"}}, K::kRefused},                                         // 20: a number in the text only
      {{}, K::kRefused},                                                                          // 21: no records at all
      // Cancelled by this program as it ends: what the statement was for is tried later.
      {{{"HY008", 0, "[Microsoft][ODBC Driver 17 for SQL Server]Operation canceled"}}, K::kBusy},  // 22
      {{{"57014", 1, "ERROR: canceling statement due to user request"}}, K::kBusy},               // 23: psqlODBC
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ClassifyFailure(cases[i].records), cases[i].kind) << i;
}

// A login the server refused: retrying it cannot help and may lock the account every console
// shares, so it is told apart from a server that cannot be reached.
TEST(FailureKindTest, ARefusedLogin) {
  using K = FailureKind;
  struct Case { std::vector<DiagnosticRecord> records; K kind; } cases[] = {
      {{{"28000", 18456, "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Login failed for user 'turkey'."}},
       K::kLoginRefused},                                                                         // 0
      {{{"42000", 18487, "Login failed for user 'turkey'. Reason: The password of the account has expired."}},
       K::kLoginRefused},                                                                         // 1
      {{{"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"}, {"28000", 18456, "Login failed"}},
       K::kLoginRefused},                                                                         // 2: FreeTDS, two records
      {{{"08001", 101, "connection to server on socket failed: FATAL:  password authentication failed for user \"turkey\""}},
       K::kLoginRefused},                                                                         // 3: psqlODBC
      {{{"08001", 101, "connection to server on socket failed: No such file or directory"}}, K::kConnectionLost},  // 4
      // The database in recovery after a restart or a failover: "Login failed" as well, but
      // nothing a password mends; tried again until it is back.
      {{{"42000", 4060, "Cannot open database \"KORVA\" requested by the login. The login failed."},
        {"28000", 18456, "Login failed for user 'turkey'."}},
       K::kConnectionLost},                                                                       // 5
      {{{"28000", 18401, "Login failed for user 'turkey'. Reason: Server is in script upgrade mode."}},
       K::kConnectionLost},                                                                       // 6
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ClassifyFailure(cases[i].records), cases[i].kind) << i;
}

}  // namespace
