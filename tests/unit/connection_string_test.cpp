// The connection strings of both kinds, driver by driver, and the parts of them that need no
// database.
#include "db/connection_string.h"

#include <gtest/gtest.h>

#include "app/connection_profile.h"
#include "db/database.h"

namespace {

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

// Every SQL Server driver the server kind may choose is told to pass char data untranslated, in
// its own words: Microsoft's with AutoTranslate, FreeTDS with its client character set.
TEST(ConnectionStringTest, ServerKindByDriver) {
  const std::vector<std::string> params = {"DATABASE NAME=KORVA", "SERVER NAME=HOSP-SQL", "USER NAME=turkey",
                                           "HOST NAME=", "APPLICATION NAME=", "PASSWORD=quillmar"};
  struct Case { const char* driver; const char* keywords; } cases[] = {
      {"ODBC Driver 18 for SQL Server", "TrustServerCertificate=yes;AutoTranslate=no;"},  // 0
      {"ODBC Driver 17 for SQL Server", "AutoTranslate=no;"},                             // 1
      {"ODBC Driver 11 for SQL Server", "AutoTranslate=no;"},                             // 2
      {"SQL Server Native Client 11.0", "AutoTranslate=no;"},                             // 3
      {"SQL Native Client", "AutoTranslate=no;"},                                         // 4
      {"SQL Server", "AutoTranslate=no;"},                                                // 5: the old driver knows it too
      {"FreeTDS", "TDS_Version=7.3;ClientCharset=CP950;"},                                // 6: no AutoTranslate keyword
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ServerConnectionString(cases[i].driver, params),
              std::string("DRIVER={") + cases[i].driver + "};SERVER=HOSP-SQL;DATABASE=KORVA;" + cases[i].keywords +
                  "UID=turkey;PWD=quillmar;")
        << i;
}

// A data source is told the database by name only where its driver takes DATABASE as a database's
// name; the SQLite driver would take it as a file's path and create that file. The SQLite driver
// is told how long to wait for a lock, which it takes from its connection string only.
TEST(ConnectionStringTest, DataSourceKindByDriver) {
  struct Case { const char* driver; const char* keywords; } cases[] = {
      {"ODBC Driver 17 for SQL Server", "DATABASE=KORVA;AutoTranslate=no;"},  // 0
      {"ODBC Driver 19 for SQL Server", "DATABASE=KORVA;AutoTranslate=no;"},  // 1: a version to come
      {"SQL Server Native Client 10.0", "DATABASE=KORVA;AutoTranslate=no;"},  // 2
      {"SQL Server", "DATABASE=KORVA;AutoTranslate=no;"},                     // 3
      {"FreeTDS", "DATABASE=KORVA;ClientCharset=CP950;"},                     // 4
      {"DataDirect 8.0 SQL Server Wire Protocol", "DATABASE=KORVA;"},         // 5: another vendor's, AutoTranslate unknown
      {"PostgreSQL", "DATABASE=KORVA;"},                                      // 6: psqlODBC as Debian names it
      {"PostgreSQL Unicode", "DATABASE=KORVA;"},                              // 7: and as its Windows installer does
      {"PostgreSQL ANSI(x64)", "DATABASE=KORVA;"},                            // 8
      {"SQLite3 ODBC Driver", "Timeout=1000;"},                               // 9: DATABASE is a file
      {"SQLite3", "Timeout=1000;"},                                           // 10
      {"Microsoft Access Driver (*.mdb, *.accdb)", ""},                       // 11
      {"", ""},                                                               // 12: no such data source
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(DataSourceConnectionString("tavoDSN", cases[i].driver, DataSourceParams()),
              std::string("DSN=tavoDSN;") + cases[i].keywords + "UID=xiiyxw;PWD=quillmar;")
        << i;
  // Without a database named, only the text keywords.
  EXPECT_EQ(DataSourceConnectionString("tavoDSN", "SQL Server", {"USER NAME=x"}), "DSN=tavoDSN;AutoTranslate=no;UID=x;");
}

// Every session's lock waits are bounded in the SQL of the system the connection reached, as its
// driver names it, whatever the driver is installed as.
TEST(ConnectionStringTest, LockTimeoutBySystem) {
  struct Case { const char* dbms; const char* statement; } cases[] = {
      {"Microsoft SQL Server", "SET NOCOUNT OFF; SET LOCK_TIMEOUT 2000"},  // 0: Microsoft's drivers and FreeTDS
      {"PostgreSQL", "SET lock_timeout = 2000"},               // 1: psqlODBC, also under a SQL Server name
      {"SQLite", ""},                                          // 2: told in the connection string
      {"ACCESS", ""},                                          // 3
      {"", ""},                                                // 4: the driver does not say
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(LockTimeoutStatement(cases[i].dbms), cases[i].statement) << i;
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

namespace {

// The order table's text column on SQL Server: Big5 bytes pass as they are, in a column of any
// code page but UTF-8's; UTF-8 bytes are converted by a driver that can, and refused by one that
// cannot, never written raw into an exchange file.
TEST(ConnectionStringTest, TheTextColumnsCodePage) {
  using P = TextColumnPlan;
  struct Case { int codePage; const char* driver; P plan; } cases[] = {
      {950, "ODBC Driver 17 for SQL Server", P::kAsIs},      // 0: Chinese_Taiwan_Stroke_CI_AS
      {0, "ODBC Driver 17 for SQL Server", P::kAsIs},        // 1: nvarchar: converted to the client's
      {1252, "SQL Server", P::kAsIs},                        // 2: Latin1 holding Big5 bytes, as of old
      {65001, "ODBC Driver 18 for SQL Server", P::kTranslate},  // 3: Chinese_Taiwan_Stroke_CI_AS_UTF8
      {65001, "SQL Server Native Client 11.0", P::kTranslate},  // 4
      {65001, "FreeTDS", P::kAsIs},                          // 5: converts to ClientCharset CP950
      {65001, "Devart ODBC Driver for SQL Server", P::kRefuse},  // 6: cannot be told to
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(PlanForTextColumn(cases[i].codePage, cases[i].driver), cases[i].plan) << i;
  const std::vector<std::string> params{"SERVER NAME=db", "DATABASE NAME=KORVA"};
  EXPECT_NE(ServerConnectionString("ODBC Driver 17 for SQL Server", params).find("AutoTranslate=no;"), std::string::npos);
  EXPECT_NE(ServerConnectionString("ODBC Driver 17 for SQL Server", params, true).find("AutoTranslate=yes;"),
            std::string::npos);
  EXPECT_EQ(ServerConnectionString("FreeTDS", params, true), ServerConnectionString("FreeTDS", params));
}

}  // namespace
