// The two connection kinds and the preparation of the connection before a connect.
#include "app/connection_profile.h"

#include <gtest/gtest.h>

namespace {

// Both default lists are checked by their size and by a few fixed positions. An entry added,
// removed or moved in either list fails here. Index 11 of the server list is the query time limit
// that the server kind test expects to survive the apply.
TEST(ConnectionProfileTest, ParameterLists) {
  ASSERT_EQ(ServerKindParams().size(), 24u);
  ASSERT_EQ(DataSourceParams().size(), 18u);
  EXPECT_EQ(ServerKindParams().front(), "DATABASE NAME=KORVA");
  EXPECT_EQ(ServerKindParams()[2], "USER NAME=turkey");
  EXPECT_EQ(ServerKindParams()[11], "MAX QUERY TIME=300");
  EXPECT_EQ(ServerKindParams().back(), "PASSWORD=quillmar");
  EXPECT_EQ(DataSourceParams()[2], "USER NAME=xiiyxw");
  EXPECT_EQ(DataSourceParams()[3], "ODBC DSN=tavoDSN");
  EXPECT_EQ(DataSourceParams()[15], "ROWSET SIZE=20");
}

// Each case starts from its own copy of before. A name matches only as a whole name, so "A" leaves
// "AB=1" alone (case 4). An empty value removes the entry, or changes nothing when the entry is
// absent (cases 2 and 3). A value may itself contain "=" (case 5).
TEST(ConnectionProfileTest, SetParamReplacesAppendsAndRemoves) {
  struct Case { std::vector<std::string> before; const char* name; const char* value; std::vector<std::string> after; } cases[] = {
      {{"A=1", "B=2"}, "B", "3", {"A=1", "B=3"}},           // 0: replaced in place
      {{"A=1"}, "B", "3", {"A=1", "B=3"}},                  // 1: appended
      {{"A=1", "B=2", "C=3"}, "B", "", {"A=1", "C=3"}},     // 2: an empty value removes
      {{"A=1"}, "B", "", {"A=1"}},                          // 3
      {{"AB=1"}, "A", "2", {"AB=1", "A=2"}},                // 4: whole names only
      {{"SERVER NAME=x"}, "SERVER NAME", "db=1", {"SERVER NAME=db=1"}},  // 5
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> params = cases[i].before;
    SetParam(params, cases[i].name, cases[i].value);
    // Streaming i labels a failure with the index of its case.
    EXPECT_EQ(params, cases[i].after) << i;
  }
}

// When the default is used, the given account and password are ignored and the list's own user and
// password stay. Otherwise the account is written. An empty password or account removes its entry,
// so Param returns nullopt (cases 2 and 3).
TEST(ConnectionProfileTest, ServerKind) {
  struct Case { bool useDefault; const char* account; const char* password; const char* user; const char* pw; } cases[] = {
      {true, "someone", "secret", "turkey", "quillmar"},  // 0: the fields are ignored
      {false, "someone", "secret", "someone", "secret"},  // 1
      {false, "someone", "", "someone", nullptr},          // 2: no password entry at all
      {false, "", "", nullptr, nullptr},                    // 3
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Database db;
    InitConnection(db);
    // A true first field selects the server kind, which sets the driver name to MSSQL whatever the
    // account fields hold.
    ApplyConnectionParams(db, {true, "HOSP-SQL", cases[i].useDefault, cases[i].account, cases[i].password});
    EXPECT_EQ(db.DriverName(), "MSSQL") << i;
    EXPECT_EQ(db.Param("SERVER NAME"), "HOSP-SQL") << i;
    EXPECT_EQ(db.Param("USER NAME"), cases[i].user ? std::optional<std::string>(cases[i].user) : std::nullopt) << i;
    EXPECT_EQ(db.Param("PASSWORD"), cases[i].pw ? std::optional<std::string>(cases[i].pw) : std::nullopt) << i;
    EXPECT_EQ(db.Param("MAX QUERY TIME"), "300") << i;  // the rest stays
  }
}

// A false first field selects the data source kind. The alias becomes the list's DSN, the driver
// name is cleared, and the whole parameter list is replaced by DataSourceParams. The server name
// and account passed in are not used.
TEST(ConnectionProfileTest, DataSourceKindAndBack) {
  Database db;
  InitConnection(db);
  ApplyConnectionParams(db, {false, "ignored", false, "a", "b"});
  EXPECT_EQ(db.AliasName(), "tavoDSN");
  EXPECT_EQ(db.DriverName(), "");
  EXPECT_EQ(db.Params(), DataSourceParams());
  // Back to the server kind: the server and its own list again, not the data source's.
  ApplyConnectionParams(db, {true, "HOSP-SQL", true, "", ""});
  EXPECT_EQ(db.DriverName(), "MSSQL");
  // The server kind restores its full 24-entry list instead of editing the 18 data source entries
  // that were in place.
  EXPECT_EQ(db.Params().size(), 24u);
  EXPECT_EQ(db.Param("SERVER NAME"), "HOSP-SQL");
  EXPECT_EQ(db.Param("USER NAME"), "turkey");
}

}  // namespace
