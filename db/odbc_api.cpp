// Errors from ODBC diagnostics.
#include "db/odbc_api.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "db/engine_text.h"

namespace {

// What the last failure's diagnostics said. The statements run on one thread at a time, though
// not always the same one (the window's thread waits while a worker runs them), and the answer
// is asked for right after the failure, perhaps by the thread that waited.
std::atomic<FailureKind> lastFailure{FailureKind::kRefused};

// The statement running now, for a cancel from another thread; and whether statements are
// refused from now on (the program ends).
std::mutex inFlightLock;
SQLHSTMT inFlight = SQL_NULL_HANDLE;
bool statementsEnded = false;

}  // namespace

FailureKind LastFailure() { return lastFailure; }

void ClearLastFailure() { lastFailure = FailureKind::kRefused; }

StatementInFlight::StatementInFlight(SQLHSTMT statement) {
  std::lock_guard<std::mutex> lock(inFlightLock);
  if (statementsEnded) {
    // Taken as a wait, as a cancelled statement is: what it was for is tried again by a later run.
    lastFailure = FailureKind::kBusy;
    throw Error("程式結束中, 不再執行資料庫指令");
  }
  inFlight = statement;
}

StatementInFlight::~StatementInFlight() {
  std::lock_guard<std::mutex> lock(inFlightLock);
  inFlight = SQL_NULL_HANDLE;
}

void CancelStatementInFlight() {
  std::lock_guard<std::mutex> lock(inFlightLock);
  // The driver makes the running call return with HY008 (psqlODBC: 57014), on its own thread.
  if (inFlight != SQL_NULL_HANDLE) SQLCancel(inFlight);
}

void EndStatements() {
  {
    std::lock_guard<std::mutex> lock(inFlightLock);
    statementsEnded = true;
  }
  CancelStatementInFlight();
}

Error DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc) {
  std::vector<DiagnosticRecord> records;
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLCHAR> text(1024);
    SQLRETURN got = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(),
                                  static_cast<SQLSMALLINT>(text.size()), &length);
    if (got == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
      text.resize(static_cast<size_t>(length) + 1);  // a long message: ask again with room
      got = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(),
                          static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!Succeeded(got)) break;
    records.push_back({reinterpret_cast<const char*>(state), static_cast<long>(native),
                       reinterpret_cast<const char*>(text.data())});
  }
  lastFailure = ClassifyFailure(records);
  std::vector<std::string> texts;
  for (const DiagnosticRecord& record : records) texts.push_back(record.text);
  return Error(EngineErrorText(texts, static_cast<int>(rc)));
}

void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
  if (!Succeeded(rc)) throw DiagnosticError(handleType, handle, rc);
}
