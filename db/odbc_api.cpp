// Errors from ODBC diagnostics.
#include "db/odbc_api.h"

#include <vector>

#include "db/engine_text.h"

namespace {

// What the last failure's diagnostics said: the bridge runs on one thread, and the answer is
// asked for right after the failure.
thread_local FailureKind lastFailure = FailureKind::kRefused;

}  // namespace

FailureKind LastFailure() { return lastFailure; }

void ClearLastFailure() { lastFailure = FailureKind::kRefused; }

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
