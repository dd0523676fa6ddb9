// Query objects: results read whole, statements run one at a time.
#include "db/query.h"

#include "base/text.h"
#include "db/database.h"
#include "db/engine_text.h"
#include "db/text_column.h"

namespace {

bool IsFloatType(SQLSMALLINT type) { return type == SQL_FLOAT || type == SQL_REAL || type == SQL_DOUBLE; }

// A statement handle on the connection, with the query timeout the parameters ask for.
OdbcStatement NewStatement(Database& database) {
  database.SetConnected(true);
  SQLHANDLE statement = SQL_NULL_HANDLE;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, database.Handle(), &statement), SQL_HANDLE_DBC, database.Handle());
  OdbcStatement handle(statement);
  if (int seconds = database.QueryTimeoutSeconds())
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(seconds)), 0);
  return handle;
}

void Execute(const OdbcStatement& statement, const std::string& sql) {
  std::string text = sql;
  SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  // An UPDATE that matches no row reports "no data"; that is not a failure.
  if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, statement.get());
}

std::optional<std::string> ReadFloat(SQLHSTMT statement, SQLUSMALLINT column) {
  double value = 0;
  SQLLEN indicator = 0;
  Check(SQLGetData(statement, column, SQL_C_DOUBLE, &value, sizeof(value), &indicator), SQL_HANDLE_STMT, statement);
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  return FloatText(value);
}

// The whole result: column names, then every row.
ResultSet ReadResult(SQLHSTMT statement) {
  ResultSet result;
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(statement, &count), SQL_HANDLE_STMT, statement);
  std::vector<SQLSMALLINT> types;
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeCol(statement, c, name, sizeof(name), &nameLength, &type, &size, &digits, &nullable),
          SQL_HANDLE_STMT, statement);
    result.columns.emplace_back(reinterpret_cast<const char*>(name));
    types.push_back(type);
  }
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, statement);
    ResultSet::Row row;
    for (SQLUSMALLINT c = 1; c <= count; ++c)
      row.push_back(IsFloatType(types[c - 1]) ? ReadFloat(statement, c) : ReadTextColumn(statement, c));
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace

Query::Query(Database& database) : database_(database) { database_.Attach(this); }

Query::~Query() { database_.Detach(this); }

void Query::OpenResult(const std::string& sql) {
  ClearLastFailure();
  CloseResult();
  if (sql.empty()) throw Error("No SQL statement available");
  OdbcStatement statement = NewStatement(database_);
  StatementInFlight inFlight(statement.get());
  Execute(statement, sql);
  // Kept only once read whole: a result that fails half-way leaves the query closed.
  result_ = ReadResult(statement.get());
}

void Query::NextRow() {
  if (current_ < result_.rows.size()) ++current_;
}

std::string Query::ColumnText(const std::string& column) const {
  const std::vector<ResultSet::Row>& rows = result_.rows;
  for (size_t c = 0; c < result_.columns.size(); ++c) {
    if (!SameColumnName(result_.columns[c], column)) continue;
    if (rows.empty()) return "";
    // Past the last row the last row stays current.
    return rows[current_ < rows.size() ? current_ : rows.size() - 1][c].value_or("");
  }
  throw Error(Format("Field '%s' not found", column.c_str()));
}

void Query::CloseResult() {
  result_ = ResultSet();
  current_ = 0;
}

long Query::RunStatement(const std::string& sql) {
  ClearLastFailure();
  if (sql.empty()) throw Error("No SQL statement available");
  OdbcStatement statement = NewStatement(database_);
  StatementInFlight inFlight(statement.get());
  Execute(statement, sql);
  // SQL Server sends the counts of an AFTER trigger's statements (one without SET NOCOUNT ON) as
  // results of their own, before the statement's: every result is read, as its documentation says
  // to, and the statement's own count is the last count. A rowset (a trigger that selects) is no
  // count. An error in a later result is the statement's error.
  long rows = -1;
  for (;;) {
    SQLSMALLINT columns = 0;
    SQLLEN count = -1;
    if (Succeeded(SQLNumResultCols(statement.get(), &columns)) && columns == 0 &&
        Succeeded(SQLRowCount(statement.get(), &count)))
      rows = static_cast<long>(count);
    const SQLRETURN rc = SQLMoreResults(statement.get());
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, statement.get());
  }
  return rows;
}
