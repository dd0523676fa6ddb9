// A transaction on the connection, with automatic commit off for its length.
#include "db/transaction.h"

#include "db/database.h"

namespace {

SQLRETURN SetAutocommit(SQLHDBC connection, bool on) {
  return SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                           0);
}

}  // namespace

Transaction::Transaction(Database& database) : database_(database) {
  ClearLastFailure();
  database_.SetConnected(true);
  Check(SetAutocommit(database_.Handle(), false), SQL_HANDLE_DBC, database_.Handle());
}

Transaction::~Transaction() {
  SQLHDBC connection = database_.Handle();
  if (!connection) return;  // closed meanwhile: the server has dropped what was not committed
  // Turning automatic commit back on commits whatever is still open: after a rollback that did
  // not succeed, that could be a header without its details. The connection is dropped instead,
  // which makes the server discard it; the next statement connects afresh.
  const bool rolledBack = !open_ || Succeeded(SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK));
  if (!rolledBack || !Succeeded(SetAutocommit(connection, true))) database_.SetConnected(false);
}

void Transaction::Commit() {
  ClearLastFailure();
  Check(SQLEndTran(SQL_HANDLE_DBC, database_.Handle(), SQL_COMMIT), SQL_HANDLE_DBC, database_.Handle());
  open_ = false;
}
