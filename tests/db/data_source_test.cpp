// The data source kind against real data sources: whatever database a server's data source opens
// by default, the connection works on the one its parameters name; a SQLite data source keeps the
// file it names; a query refused on a connection to another database says which one it is.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/connection_profile.h"
#include "app/odbc_order_engine.h"
#include "backends.h"
#include "base/error.h"

namespace {

class DataSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_AVAILABLE(kSqlite);
    SKIP_UNLESS_AVAILABLE(kPostgres);
    kPostgres.configure(korva, "quillmar");
    Query setup(korva);
    setup.RunStatement("DROP TABLE IF EXISTS MedicineBAG2");
    setup.RunStatement("CREATE TABLE MedicineBAG2 (SN integer primary key, ST char(1), DNO varchar(30))");
    setup.RunStatement("INSERT INTO MedicineBAG2 VALUES (1, '1', 'A1')");
    // The data source kind logs in with an account of its own.
    setup.RunStatement("GRANT ALL ON MedicineBAG2 TO xiiyxw");
  }

  // The connection as the program makes it, through the data source `name`.
  static void UseDataSource(Database& db, const char* name) {
    db.SetAliasName(name);
    db.Params() = DataSourceParams();
  }

  std::string St() {
    Query q(korva);
    q.OpenResult("Select ST from MedicineBAG2 where SN=1");
    return q.ColumnText("ST");
  }

  Database korva;  // the server kind, straight to KORVA
};

// Both data sources open the empty database OTHER by default, where the table is not.
TEST_F(DataSourceTest, ServerDataSourcesReachTheNamedDatabase) {
  for (const char* name : {"pgOtherDSN", "sqlServerOtherDSN"}) {
    SCOPED_TRACE(name);
    Query(korva).RunStatement("Update MedicineBAG2 Set ST='1'");
    Database db;
    UseDataSource(db, name);
    OdbcOrderEngine engine(db);
    const std::unique_ptr<OrderResult> orders = engine.Open("Select * from MedicineBAG2 where ST='1'");
    ASSERT_EQ(orders->RowCount(), 1);
    EXPECT_EQ(orders->Text("DNO"), "A1");
    const std::unique_ptr<OrderTransaction> marking = engine.Begin();
    EXPECT_EQ(marking->Run("Update MedicineBAG2 Set ST='2' where SN=1 and ST='1'"), 1);
    marking->Commit();
    EXPECT_EQ(St(), "2");
    EXPECT_EQ(db.OtherDatabase(), "");
  }
}

TEST_F(DataSourceTest, SqliteKeepsItsFileAndARefusedQueryNamesIt) {
  // The SQLite driver would take a DATABASE keyword for a file and create it where the program runs.
  std::filesystem::remove("KORVA");
  Database db;
  UseDataSource(db, "tavoDSN");
  OdbcOrderEngine engine(db);
  std::string message;
  try {
    engine.Open("Select * from NoSuchTable");
  } catch (const Error& error) {
    message = error.what();
  }
  EXPECT_FALSE(std::filesystem::exists("KORVA"));
  const std::string file = (std::filesystem::path(Env("ODBCSYSINI")).parent_path() / "korva.db").string();
  EXPECT_EQ(db.OtherDatabase(), file);  // the data source's own file, as test-servers names it
  EXPECT_NE(message.find("no such table: NoSuchTable"), std::string::npos) << message;
  EXPECT_NE(message.find("\r\n連線的資料庫是 " + file + ",不是 KORVA"), std::string::npos) << message;

  // On a connection to the named database the driver's text stands alone.
  Database server;
  UseDataSource(server, "pgOtherDSN");
  try {
    OdbcOrderEngine(server).Open("Select * from NoSuchTable");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()).find("連線的資料庫"), std::string::npos) << error.what();
  }
}

}  // namespace
