// Errors from ODBC diagnostics.
#include "db/odbc_api.h"

#include <vector>

#include "db/engine_text.h"

namespace {

// Whether the last failure's diagnostics said the connection is gone: the bridge runs on one
// thread, and the answer is asked for right after the failure.
thread_local bool lastFailureLostConnection = false;

}  // namespace

bool LastFailureLostConnection() { return lastFailureLostConnection; }

Error DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc) {
  lastFailureLostConnection = false;
  std::vector<std::string> records;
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
    // SQLSTATE class 08: connection exceptions (the link failed, the server closed it).
    if (state[0] == '0' && state[1] == '8') lastFailureLostConnection = true;
    records.emplace_back(reinterpret_cast<const char*>(text.data()));
  }
  return Error(EngineErrorText(records, static_cast<int>(rc)));
}

void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
  if (!Succeeded(rc)) throw DiagnosticError(handleType, handle, rc);
}
