// A query object: one SELECT's whole result read into memory when it is opened, or one
// statement run. Reading the whole result makes the row count exact for every driver and leaves
// the connection free for updates while the rows are walked (SQL Server drivers allow one active
// result per connection).
#pragma once

#include <optional>
#include <string>
#include <vector>

class Database;

class Query {
 public:
  explicit Query(Database& database);
  ~Query();  // releases the query
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Runs a SELECT, connecting first if needed; the first row is then current.
  void OpenResult(const std::string& sql);
  void NextRow();
  bool AtEnd() const { return !open_ || current_ >= rows_.size(); }
  bool ResultEmpty() const { return rows_.empty(); }
  bool IsOpen() const { return open_; }
  // The current row's value of a column named in any case; NULL reads as empty.
  std::string ColumnText(const std::string& column) const;
  // Rows of the whole result, whatever row is current.
  long RowCount() const { return static_cast<long>(rows_.size()); }
  void CloseResult();

  // Runs a statement that returns no rows, connecting first if needed; it commits by itself.
  void RunStatement(const std::string& sql);

 private:
  void ReadResult(void* statement);

  Database& database_;
  bool open_ = false;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  size_t current_ = 0;
};
