// Query objects behind the scan's engine interface.
#include "app/odbc_order_engine.h"

#include "base/error.h"
#include "db/query.h"
#include "db/transaction.h"

namespace {

class QueryResult : public OrderResult {
 public:
  explicit QueryResult(Database& database) : query_(database) {}
  void Open(const std::string& sql) { query_.OpenResult(sql); }
  bool AtEnd() const override { return query_.AtEnd(); }
  void Next() override { query_.NextRow(); }
  void Rewind() override { query_.FirstRow(); }
  std::string Text(const std::string& column) const override { return query_.ColumnText(column); }
  long RowCount() const override { return query_.RowCount(); }

 private:
  Query query_;
};

class OdbcTransaction : public OrderTransaction {
 public:
  explicit OdbcTransaction(Database& database) : database_(database), transaction_(database) {}
  long Run(const std::string& sql) override {
    Query statement(database_);
    return statement.RunStatement(sql);
  }
  void Commit() override { transaction_.Commit(); }

 private:
  Database& database_;
  Transaction transaction_;
};

}  // namespace

std::unique_ptr<OrderResult> OdbcOrderEngine::Open(const std::string& sql) {
  auto result = std::make_unique<QueryResult>(database_);
  try {
    result->Open(sql);
  } catch (const Error& error) {
    // A query refused on a good connection most often names a table that is not in the database
    // the connection opened: a data source that keeps its own default database, or a SQLite file
    // that is not the hospital's. Which database that is tells where to look.
    const std::string other = database_.OtherDatabase();
    if (other.empty() || database_.LastFailure() != FailureKind::kRefused) throw;
    throw Error(std::string(error.what()) + "\r\n連線的資料庫是 " + other + ",不是 " +
                database_.Param("DATABASE NAME").value_or(""));
  }
  return result;
}

long OdbcOrderEngine::Run(const std::string& sql) {
  Query statement(database_);
  return statement.RunStatement(sql);
}

std::unique_ptr<OrderTransaction> OdbcOrderEngine::Begin() { return std::make_unique<OdbcTransaction>(database_); }
