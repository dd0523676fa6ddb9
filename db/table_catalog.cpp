// The table's make-up from the catalogue.
#include "db/table_catalog.h"

#include <cstdlib>
#include <map>

#include "base/text.h"
#include "db/query.h"
#include "db/text_column.h"

namespace {

// A catalogue call's result read whole, its columns by number; empty when the call fails.
template <typename Call>
std::vector<std::vector<std::string>> CatalogRows(Database& database, SQLSMALLINT columns, Call call) {
  // Connects first if needed, so a catalogue call works on a Database that has not been opened
  // yet.
  database.SetConnected(true);
  SQLHANDLE statement = SQL_NULL_HANDLE;
  std::vector<std::vector<std::string>> rows;
  // When no statement handle can be had, or the call below fails, the caller sees no rows, just as
  // for a table with no entries.
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, database.Handle(), &statement))) return rows;
  OdbcStatement handle(statement);
  if (!Succeeded(call(statement))) return rows;
  while (Succeeded(SQLFetch(statement))) {
    std::vector<std::string> row;
    // Columns are read by number from 1 up to `columns`, and a NULL comes back as an empty string.
    // With 7, row[3] holds column 4, COLUMN_NAME.
    for (SQLSMALLINT c = 1; c <= columns; ++c) row.push_back(ReadTextColumn(statement, c).value_or(""));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The table's name as the catalogue holds it: PostgreSQL folds an unquoted name to lower case.
std::vector<std::string> NamesToTry(const std::string& table) {
  // For example, "MedicineBAG2" is tried as given and then as "medicinebag2", while a name already
  // in lower case is tried once.
  const std::string lower = LowerAscii(table);
  return lower == table ? std::vector<std::string>{table} : std::vector<std::string>{table, lower};
}

// Points ODBC at the string's own bytes; callers pass a copy they own.
SQLCHAR* Text(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

}  // namespace

std::vector<ColumnDescription> TableColumns(Database& database, const std::string& table) {
  // `name` is a copy for each pass, so Text can hand out a writable pointer to it.
  for (std::string name : NamesToTry(table)) {
    // SQLColumns: 4 COLUMN_NAME, 6 TYPE_NAME, 7 COLUMN_SIZE, 17 ORDINAL_POSITION.
    const auto rows = CatalogRows(database, 7, [&](SQLHSTMT statement) {
      return SQLColumns(statement, nullptr, 0, nullptr, 0, Text(name), SQL_NTS, nullptr, 0);
    });
    std::vector<ColumnDescription> columns;
    // The size comes from strtol, so a size that is empty or not a number reads as 0.
    for (const auto& row : rows) columns.push_back({row[3], row[5], std::strtol(row[6].c_str(), nullptr, 10)});
    // The first spelling that gives any column wins; when neither does, the result is empty.
    if (!columns.empty()) return columns;
  }
  return {};
}

std::vector<std::vector<std::string>> TableIndexes(Database& database, const std::string& table) {
  for (std::string name : NamesToTry(table)) {
    // SQLStatistics: 6 INDEX_NAME, 7 TYPE (0: the table's statistics, no index), 8 ORDINAL_POSITION,
    // 9 COLUMN_NAME.
    const auto rows = CatalogRows(database, 9, [&](SQLHSTMT statement) {
      return SQLStatistics(statement, nullptr, 0, nullptr, 0, Text(name), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    });
    std::map<std::string, std::map<long, std::string>> byIndex;
    // TYPE 0 rows and rows without an index name are skipped. The inner map, keyed by ordinal,
    // puts each index's columns in position order.
    for (const auto& row : rows)
      if (row[6] != "0" && !row[5].empty()) byIndex[row[5]][std::strtol(row[7].c_str(), nullptr, 10)] = row[8];
    std::vector<std::vector<std::string>> indexes;
    // Indexes come out in index-name order, which is the outer map's order, not the catalogue's.
    for (const auto& [index, columns] : byIndex) {
      std::vector<std::string> names;
      for (const auto& [position, column] : columns) names.push_back(column);
      indexes.push_back(std::move(names));
    }
    if (!indexes.empty()) return indexes;
  }
  return {};
}

std::vector<std::string> TableTriggers(Database& database, const std::string& table) {
  database.SetConnected(true);
  // SQL Server is recognised anywhere in the server name; PostgreSQL and SQLite only as its
  // prefix.
  const std::string server = UpperAscii(database.ServerName());
  std::string sql;
  if (server.find("SQL SERVER") != std::string::npos)
    sql = "SELECT name AS NAME FROM sys.triggers WHERE parent_id = OBJECT_ID('" + table + "')";
  else if (server.rfind("POSTGRESQL", 0) == 0)
    sql = "SELECT t.tgname AS NAME FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
          "WHERE NOT t.tgisinternal AND lower(c.relname) = lower('" + table + "')";
  else if (server.rfind("SQLITE", 0) == 0)
    sql = "SELECT name AS NAME FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = lower('" + table + "')";
  else
    return {};
  Query query(database);
  query.OpenResult(sql);
  std::vector<std::string> names;
  // Every server's query names its column NAME, so one read serves all three.
  for (; !query.AtEnd(); query.NextRow()) names.push_back(query.ColumnText("NAME"));
  return names;
}
