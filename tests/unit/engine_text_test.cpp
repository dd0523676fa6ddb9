// Engine messages and value texts, and the parts of a connection string that need no database.
#include "db/engine_text.h"

#include <gtest/gtest.h>

#include "db/database.h"

namespace {

TEST(EngineTextTest, ErrorMessageFromDiagnostics) {
  struct Case { std::vector<std::string> records; int status; std::string text; } cases[] = {
      {{"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist",
        "[FreeTDS][SQL Server]Unable to connect to data source"},
       -1,
       "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist\r\n"
       "[FreeTDS][SQL Server]Unable to connect to data source"},                              // 0
      {{"  padded  ", "padded", "\tother\r\n"}, -1, "padded\r\nother"},                       // 1: trimmed, repeat left out
      {{"line one\nline two\n", "line two"}, -1, "line one\r\nline two"},                      // 2: lines of one record
      {{}, -1, "Database engine error $ffff"},                                                 // 3: no text at all
      {{"", "   "}, -2, "Database engine error $fffe"},                                        // 4
      {{}, 0x2B04, "Database engine error $2b04"},                                             // 5
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(EngineErrorText(cases[i].records, cases[i].status), cases[i].text) << i;
  EXPECT_EQ(EngineStartErrorText(-1),
            "An error occurred while attempting to initialize the database engine (error $ffff)");
}

TEST(EngineTextTest, FloatsInGeneralFormat) {
  struct Case { double value; const char* text; } cases[] = {
      {1.5, "1.5"}, {0.1, "0.1"}, {-2, "-2"}, {0, "0"}, {1e20, "1E20"}, {1.5e-5, "1.5E-5"},
      {123456789012345678.0, "1.23456789012346E17"}, {100000, "100000"}, {1.0 / 3, "0.333333333333333"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(FloatText(cases[i].value), cases[i].text) << i;
}

TEST(EngineTextTest, ColumnNamesIgnoreCase) {
  EXPECT_TRUE(SameColumnName("DATA1", "data1"));
  EXPECT_TRUE(SameColumnName("flag2", "FLAG2"));
  EXPECT_FALSE(SameColumnName("DNO", "DN"));
  EXPECT_FALSE(SameColumnName("SN", "BSN"));
}

TEST(ConnectionStringTest, NewestSqlServerDriverFirst) {
  struct Case { std::vector<std::string> installed; const char* chosen; } cases[] = {
      {{"SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}, "ODBC Driver 17 for SQL Server"},
      {{"FreeTDS", "ODBC Driver 18 for SQL Server"}, "ODBC Driver 18 for SQL Server"},
      {{"PostgreSQL", "SQL Server Native Client 11.0", "SQL Server"}, "SQL Server Native Client 11.0"},
      {{"SQLite3", "FreeTDS"}, "FreeTDS"},
      {{"SQLite3", "PostgreSQL"}, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ChooseSqlServerDriver(cases[i].installed), cases[i].chosen) << i;
}

TEST(ConnectionStringTest, ValuesCannotBreakTheString) {
  struct Case { const char* value; const char* placed; } cases[] = {
      {"quillmar", "quillmar"}, {"a;DRIVER=x", "{a;DRIVER=x}"}, {"p}w", "{p}}w}"}, {"{x", "{{x}"},
      {" lead", "{ lead}"}, {"許功蓋", "許功蓋"}, {"", ""},
      // The second byte of 良 弓 囚 is 7D and of 州 坊 7B: braces when read byte by byte.
      {"良弓囚州坊", "良弓囚州坊"}, {"良;x", "{良;x}"}, {"州}", "{州}}}"}, {"x=州", "{x=州}"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ConnectionValue(cases[i].value), cases[i].placed) << i;
}

TEST(ConnectionStringTest, DataSourceTakesOnlyTheAccount) {
  Database db;
  db.SetAliasName("tavoDSN");
  db.Params() = {"SQLorDBF=SQL", "DATABASE NAME=KORVA", "USER NAME=xiiyxw", "ODBC DSN=tavoDSN", "PASSWORD=quillmar"};
  // The data source names its own database: passing KORVA would override it.
  EXPECT_EQ(db.ConnectionString(), "DSN=tavoDSN;UID=xiiyxw;PWD=quillmar;");
}

TEST(ConnectionStringTest, DriverKindAndAliasAreOneSetting) {
  Database db;
  db.SetDriverName("MSSQL");
  db.SetAliasName("tavoDSN");
  EXPECT_EQ(db.DriverName(), "");
  db.SetDriverName("MSSQL");
  EXPECT_EQ(db.AliasName(), "");
}

}  // namespace
