// What a console finds of the hospital's order table and of its own folders when it connects:
// IT reads every finding in the daily log before the first order, and what would hold or mis-pack
// orders also in one box, in words for whoever must act on it.
#pragma once

#include <string>
#include <vector>

#include "app/file_system.h"
#include "app/order_engine.h"

// The table's make-up as the database's catalogue gives it.
class SiteCatalog {
 public:
  struct Column {
    std::string name;
    std::string type;
    long size = 0;
  };
  virtual ~SiteCatalog() = default;
  virtual std::vector<Column> Columns() = 0;
  virtual std::vector<std::vector<std::string>> Indexes() = 0;  // each index's columns, in order
  virtual std::vector<std::string> Triggers() = 0;
};

struct SiteSettings {
  std::string family;
  std::string linkField;
  std::string machineNumber;
  std::string exportDir;
};

struct SiteReport {
  std::vector<std::string> lines;    // every finding, for the log
  std::vector<std::string> actions;  // what would hold or mis-pack orders, for the box
  // The box's text; empty when nothing needs anyone.
  std::string Box() const;
};

// Reads what the checks need of the table through `catalog` and `engine`, and tries the export
// folder through `files`. A check that cannot be made says so in its line, and stops no other.
SiteReport CheckSite(SiteCatalog& catalog, OrderEngine& engine, const FileSystem& files, const SiteSettings& settings);
