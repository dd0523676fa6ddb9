// The real databases the engine is tested against, as scripts/test sets them up: SQLite behind
// the data source "tavoDSN", and the private PostgreSQL server reached with the server kind's
// connection string (its driver registered under a SQL Server driver's name).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "db/database.h"
#include "db/query.h"

struct Backend {
  const char* name;
  void (*configure)(Database& database, const std::string& password);
  // Text in the test's statements: how to write a Big5 literal for this database.
  std::string (*literal)(const std::string& bytes);
  bool available() const;
};

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

inline const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

inline const Backend kSqlite = {
    "SQLite",
    [](Database& db, const std::string&) { db.SetAliasName("tavoDSN"); },
    // Stored as TEXT from its bytes, so nothing on the way reinterprets them.
    [](const std::string& bytes) { return "CAST(x'" + Hex(bytes) + "' AS TEXT)"; },
};

inline const Backend kPostgres = {
    "PostgreSQL",
    [](Database& db, const std::string& password) {
      db.SetDriverName("MSSQL");
      db.Params() = {"DATABASE NAME=KORVA", std::string("SERVER NAME=") + Env("KORVA_PG_SOCKET"),
                     "USER NAME=turkey", "PASSWORD=" + password, "MAX QUERY TIME=300"};
    },
    // The client encoding is BIG5: the statement's bytes are the text.
    [](const std::string& bytes) { return "'" + bytes + "'"; },
};

inline bool Backend::available() const {
  if (this == &kPostgres) return Env("KORVA_PG_SOCKET") != nullptr;
  return Env("ODBCINI") != nullptr;
}

#define SKIP_UNLESS_AVAILABLE(backend)                                                      \
  do {                                                                                      \
    if (!(backend).available()) {                                                           \
      GTEST_SKIP() << (backend).name << " is not set up: run the tests through scripts/test"; \
    }                                                                                       \
  } while (false)
