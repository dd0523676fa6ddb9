// The kinds of failure by SQLSTATE and native code.
#include "db/failure_kind.h"

#include <algorithm>

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool LostConnection(const DiagnosticRecord& record) {
  const std::string& state = record.state;
  // Class 08: connection exceptions (the link failed, the server closed it, a connect refused).
  // HYT01: the driver's connection timeout ran out waiting for the server to answer at all.
  // 57P01-57P03: PostgreSQL ended the session (an administrator, a crash, a server shutting down);
  // psqlODBC then also calls the connection dead.
  return StartsWith(state, "08") || state == "HYT01" || state == "57P01" || state == "57P02" || state == "57P03";
}

// A database that cannot be opened for now (in recovery after a restart or a failover: 4060;
// the server upgrading its scripts: 18401; the domain controller away: 18452) makes SQL Server
// say "Login failed" too, but no password is wrong, and trying again is what mends it.
bool DatabaseAwayForNow(const DiagnosticRecord& record) {
  return record.native == 4060 || record.native == 18401 || record.native == 18452;
}

bool LoginRefused(const DiagnosticRecord& record) {
  // Class 28: invalid authorization (SQL Server's drivers and FreeTDS, with SQL Server's 18456
  // "Login failed", 18486 locked out, 18487/18488 password expired or to be changed). psqlODBC
  // reports PostgreSQL's 28P01 under its connect failure 08001, in words only.
  static const long kSqlServerLogin[] = {18456, 18486, 18487, 18488};
  if (record.state.rfind("28", 0) == 0) return true;
  for (long code : kSqlServerLogin)
    if (record.native == code) return true;
  return record.text.find("password authentication failed") != std::string::npos;
}

bool WaitedTooLong(const DiagnosticRecord& record) {
  const std::string& state = record.state;
  // HYT00: the statement's query timeout ran out (SQL Server's drivers cancel it then).
  // 40001: chosen as a deadlock victim (SQL Server's 1205) or a serialization failure; 40P01:
  // PostgreSQL's deadlock. The other program's transaction went on; this one can be tried again.
  // HY008: cancelled by this program (it is ending); what the statement was for is tried again
  // by a later run, as after a wait.
  if (state == "HYT00" || state == "HY008" || state == "40001" || state == "40P01") return true;
  // PostgreSQL: lock_timeout ran out (55P03 lock_not_available); statement_timeout ran out, which
  // is how psqlODBC keeps a query timeout (57014 query_canceled).
  if (state == "55P03" || state == "57014") return true;
  // SQL Server's LOCK_TIMEOUT ran out: error 1222, "Lock request time out period exceeded", which
  // the drivers report under the general SQLSTATE of their ODBC version (HY000, S1000) or as a
  // server error (42000, 37000).
  if (record.native == 1222 && (state == "HY000" || state == "S1000" || state == "42000" || state == "37000"))
    return true;
  // The SQLite driver: SQLITE_BUSY (5, "database is locked") or SQLITE_LOCKED (6, "database table
  // is locked") once its busy timeout has run out, under HY000 (S1000 for an ODBC 2 caller).
  return (record.native == 5 || record.native == 6) && (state == "HY000" || state == "S1000") &&
         record.text.find("is locked") != std::string::npos;
}

}  // namespace

FailureKind ClassifyFailure(const std::vector<DiagnosticRecord>& records) {
  const bool awayForNow = std::any_of(records.begin(), records.end(), DatabaseAwayForNow);
  for (const DiagnosticRecord& record : records)
    if (LoginRefused(record) && !awayForNow) return FailureKind::kLoginRefused;
  if (awayForNow) return FailureKind::kConnectionLost;
  for (const DiagnosticRecord& record : records)
    if (LostConnection(record)) return FailureKind::kConnectionLost;
  for (const DiagnosticRecord& record : records)
    if (WaitedTooLong(record)) return FailureKind::kBusy;
  return FailureKind::kRefused;
}
