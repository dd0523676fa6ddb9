// The ODBC API as this program calls it: the plain (ANSI) names, never the wide ones, so text
// travels as the code page 950 bytes the hospital database holds. On Windows this is odbc32, on
// Linux unixODBC.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "base/error.h"
#include "base/unique_handle.h"
#include "db/failure_kind.h"

inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// ODBC handles of one kind (environment, connection, statement), freed when their owner goes.
template <SQLSMALLINT kType>
struct OdbcHandleTraits {
  using Handle = SQLHANDLE;
  static Handle Invalid() { return SQL_NULL_HANDLE; }
  static bool Close(Handle h) { return Succeeded(SQLFreeHandle(kType, h)); }
};
using OdbcEnvironment = UniqueHandle<OdbcHandleTraits<SQL_HANDLE_ENV>>;
using OdbcConnection = UniqueHandle<OdbcHandleTraits<SQL_HANDLE_DBC>>;
using OdbcStatement = UniqueHandle<OdbcHandleTraits<SQL_HANDLE_STMT>>;

// The error of a failed ODBC call: every line of every diagnostic record, trimmed, repeats left
// out, joined by CR LF; without any text, the status in hexadecimal.
Error DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc);

// What the diagnostics of the last failed call said (see ClassifyFailure): whether the statement
// failed because the connection did, because it waited too long, or for what it asked.
FailureKind LastFailure();
// Before each call on the database: a failure that is not the driver's (a missing field, a bad
// value) must not be read as the kind of the last one that was.
void ClearLastFailure();

// Marks the statement a query runs, from its execution to its last result, as the one
// EndStatements cancels. Throws, as a wait, once statements have ended.
class StatementInFlight {
 public:
  explicit StatementInFlight(SQLHSTMT statement);
  ~StatementInFlight();
  StatementInFlight(const StatementInFlight&) = delete;
  StatementInFlight& operator=(const StatementInFlight&) = delete;
};

// The statement running now, if any, is cancelled (from whichever thread calls this; its own
// thread sees it fail, as a wait, and rolls its transaction back).
void CancelStatementInFlight();
// The program ends: the statement running now is cancelled, and no statement runs after it.
void EndStatements();

// Throws DiagnosticError unless `rc` is a success.
void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);
