// What the database says of a table's make-up: its columns, its indexes and its triggers, read
// from the driver's catalogue functions and, for triggers, the server's own catalogue.
#pragma once

#include <string>
#include <vector>

#include "db/database.h"

struct ColumnDescription {
  std::string name;
  std::string type;  // as the server names it: "int", "char", "varchar", "numeric", ...
  long size = 0;     // characters, or digits of a number
};

// The columns of `table`, in order. Empty when the table is not there.
std::vector<ColumnDescription> TableColumns(Database& database, const std::string& table);
// Each index of `table` as its columns' names, in the index's order.
std::vector<std::vector<std::string>> TableIndexes(Database& database, const std::string& table);
// The names of the triggers on `table`, for the servers known here (SQL Server, PostgreSQL,
// SQLite); empty for another.
std::vector<std::string> TableTriggers(Database& database, const std::string& table);
