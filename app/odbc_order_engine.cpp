// Query objects behind the scan's engine interface.
#include "app/odbc_order_engine.h"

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

}  // namespace

std::unique_ptr<OrderResult> OdbcOrderEngine::Open(const std::string& sql) {
  auto result = std::make_unique<QueryResult>(database_);
  result->Open(sql);
  return result;
}

long OdbcOrderEngine::Run(const std::string& sql) {
  Query statement(database_);
  return statement.RunStatement(sql);
}

void OdbcOrderEngine::RunTogether(const std::vector<std::string>& statements) {
  Transaction transaction(database_);
  for (const std::string& sql : statements) Run(sql);
  transaction.Commit();
}
