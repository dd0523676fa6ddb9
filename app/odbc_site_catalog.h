// The order table's make-up from the ODBC connection's catalogue, for the site check.
#pragma once

#include "app/site_check.h"
#include "db/table_catalog.h"

// Describes the MedicineBAG2 table through the connection when asked, and keeps nothing between
// calls.
class OdbcSiteCatalog : public SiteCatalog {
 public:
  explicit OdbcSiteCatalog(Database& database) : database_(database) {}
  // Each column's name, type and size are copied into the site check's own column form.
  std::vector<Column> Columns() override {
    std::vector<Column> columns;
    for (const ColumnDescription& column : TableColumns(database_, "MedicineBAG2"))
      columns.push_back({column.name, column.type, column.size});
    return columns;
  }
  std::vector<std::vector<std::string>> Indexes() override { return TableIndexes(database_, "MedicineBAG2"); }
  std::vector<std::string> Triggers() override { return TableTriggers(database_, "MedicineBAG2"); }

 private:
  // The connection is only referenced here, so it must outlive this catalog.
  Database& database_;
};
