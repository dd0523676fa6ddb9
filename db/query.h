// A query object: one SELECT's whole result read into memory when it is opened, or one
// statement run. Reading the whole result makes the row count exact for every driver and leaves
// the connection free for updates while the rows are walked (SQL Server drivers allow one active
// result per connection).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

// A result as it was read: column names and rows of values, NULL as no value.
struct ResultSet {
  using Row = std::vector<std::optional<std::string>>;
  std::vector<std::string> columns;
  std::vector<Row> rows;
};

class Query : public ConnectionUser {
 public:
  explicit Query(Database& database);
  ~Query();  // releases the query
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Runs a SELECT, connecting first if needed; the first row is then current.
  void OpenResult(const std::string& sql);
  void NextRow();
  void FirstRow() { current_ = 0; }
  bool AtEnd() const { return current_ >= result_.rows.size(); }
  // The current row's value of a column named in any case; NULL reads as empty.
  std::string ColumnText(const std::string& column) const;
  // Rows of the whole result, whatever row is current.
  long RowCount() const { return static_cast<long>(result_.rows.size()); }
  void CloseResult() override;

  // Runs a statement that returns no rows, connecting first if needed; it commits by itself.
  // The rows it changed, -1 when the driver cannot tell.
  long RunStatement(const std::string& sql);

 private:
  Database& database_;
  ResultSet result_;
  size_t current_ = 0;
};
