// How the bridge reaches the hospital database: the connection Database1, its two kinds (a SQL
// Server by name, or the ODBC data source "tavoDSN"), their parameter lists, and the preparation
// that runs before every connect.
#pragma once

#include <string>
#include <vector>

#include "db/database.h"

inline constexpr const char* kServerKind = "MSSQL";
inline constexpr const char* kDataSourceName = "tavoDSN";
inline constexpr const char* kDefaultUser = "turkey";
inline constexpr const char* kDefaultPassword = "quillmar";

const std::vector<std::string>& ServerKindParams();
const std::vector<std::string>& DataSourceParams();

// Sets NAME to VALUE: replaces the value of the entry of that name or appends a new entry; an
// empty value removes the entry.
void SetParam(std::vector<std::string>& params, const std::string& name, const std::string& value);

// The connection as it is when the program starts: server kind, its 24 parameters.
void InitConnection(Database& database);

// What the settings page says about the connection.
struct ConnectionFields {
  bool serverKind = true;  // "MSSQL" selected, else "tavoDSN"
  std::string server;
  bool useDefaultAccount = true;
  std::string account;
  std::string password;
};

// Closes the connection and prepares it for the next connect, without connecting.
void ApplyConnectionParams(Database& database, const ConnectionFields& fields);
