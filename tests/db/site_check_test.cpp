// The site check against real tables made to have what a hospital's table may have: each finding
// in the log, and in the box what would hold or mis-pack orders.
#include "app/site_check.h"

#include <gtest/gtest.h>

#include "app/odbc_order_engine.h"
#include "app/odbc_site_catalog.h"
#include "backends.h"
#include "db/query.h"
#include "fakes/fake_file_system.h"

namespace {

class SiteCheckTest : public testing::TestWithParam<const Backend*> {
 protected:
  void SetUp() override {
    SKIP_UNLESS_AVAILABLE(*GetParam());
    GetParam()->configure(db, "quillmar");
    Query(db).RunStatement("DROP TABLE IF EXISTS MedicineBAG2");
    files.directories.insert("c:\\out");
  }
  bool Sqlite() const { return GetParam() == &kSqlite; }
  // The table, with BSN of the type given, and the rows.
  void Table(const std::string& bsnType, bool indexed) {
    Query(db).RunStatement("CREATE TABLE MedicineBAG2 (SN integer, BSN " + bsnType +
                           ", KIND char(1), ST char(1), flag2 char(1), FLAG3 varchar(10), DNO varchar(30), "
                           "DATA1 varchar(4000))");
    if (indexed) {
      Query(db).RunStatement("CREATE UNIQUE INDEX bag_sn ON MedicineBAG2 (SN)");
      Query(db).RunStatement("CREATE INDEX bag_pending ON MedicineBAG2 (ST, flag2, KIND, FLAG3)");
      Query(db).RunStatement("CREATE INDEX bag_dno ON MedicineBAG2 (DNO)");
    }
  }
  void Row(const std::string& values) { Query(db).RunStatement("INSERT INTO MedicineBAG2 VALUES (" + values + ")"); }
  void Trigger() {
    if (Sqlite()) {
      Query(db).RunStatement("CREATE TRIGGER audit AFTER UPDATE ON MedicineBAG2 BEGIN SELECT 1; END");
      return;
    }
    Query(db).RunStatement("CREATE OR REPLACE FUNCTION audit() RETURNS trigger AS $$ BEGIN RETURN NEW; END $$ "
                           "LANGUAGE plpgsql");
    Query(db).RunStatement("CREATE TRIGGER audit AFTER UPDATE ON MedicineBAG2 FOR EACH ROW EXECUTE FUNCTION audit()");
  }
  SiteReport Check() {
    OdbcSiteCatalog catalog(db);
    return CheckSite(catalog, engine, files, {"N", "DNO", "1", "c:\\out"});
  }
  static std::string Lines(const SiteReport& report) {
    std::string text;
    for (const std::string& line : report.lines) text += line + "\n";
    return text;
  }

  Database db;
  OdbcOrderEngine engine{db};
  FakeFileSystem files;
};

}  // namespace

namespace {

// A table as the program wants it: every finding in the log, nothing for the box.
TEST_P(SiteCheckTest, ATableAsWantedNeedsNobody) {
  Table("integer", true);
  Row("1, NULL, 'H', '1', 'N', '1', 'A1', 'h'");
  Row("2, 1, 'D', '1', 'N', '1', 'A1', 'd'");
  const SiteReport report = Check();
  const std::string log = Lines(report);
  EXPECT_EQ(report.Box(), "") << log;
  for (const char* said : {"欄位 SN", "沒有觸發程序", "索引 SN (每筆處方的標記): 有", "索引 ST (每 5 秒的表頭查詢): 有",
                           "索引 DNO (藥品的批次讀取): 有", "是同一批價序號表頭的 SN 有 1 筆",
                           "沒有處方已不是待處理的待處理藥品", "可以建立、寫入、改名及刪除檔案"})
    EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
}

// A table as hospitals have them: a trigger, no indexes, BSN as padded text filled with other
// values, the past's pending drugs, an export folder without the right to delete.
TEST_P(SiteCheckTest, EachFindingOfAHospitalsTable) {
  Table(Sqlite() ? "char(10)" : "varchar(10)", false);
  Trigger();
  Row("1, NULL, 'H', '1', 'N', '1', 'A1', 'h'");
  Row("2, '778899    ', 'D', '1', 'N', '1', 'A1', 'd'");  // a prescription id, padded
  Row("3, NULL, 'H', '9', 'N', '1', 'OLD', 'h'");         // withdrawn, its drugs left pending
  Row("4, '3', 'D', '1', 'N', '1', 'OLD', 'x'");
  Row("5, '3', 'D', '1', 'N', '1', 'OLD', 'y'");
  files.probeRefusals["c:\\out"] = "無法刪除檔案 (Access denied)";
  const SiteReport report = Check();
  const std::string log = Lines(report);
  for (const char* said : {"觸發程序: audit", "索引 SN (每筆處方的標記): 沒有", "索引 DNO (藥品的批次讀取): 沒有",
                           "BSN 是文字欄位", "其他值有 1 筆", "有 2 筆待處理的藥品", "無法刪除檔案"})
    EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
  const std::string box = report.Box();
  std::printf("%s: the site check's log lines:\n%sits box:\n%s\n", GetParam()->name, log.c_str(), box.c_str());
  EXPECT_NE(box.find("c:\\out 無法刪除檔案"), std::string::npos) << box;
  EXPECT_EQ(box.find("觸發程序"), std::string::npos) << "told per order when one refuses: the log's";
  EXPECT_NE(box.find("「修改」權限"), std::string::npos) << box;
  EXPECT_EQ(box.find("索引"), std::string::npos) << "a missing index costs time, and is the log's";
}

// No table at all (the data source names another database): said in the log, where the scans'
// failures say it too; the other checks are still made.
TEST_P(SiteCheckTest, NoTableIsSaidAndStopsNoOtherCheck) {
  const SiteReport report = Check();
  EXPECT_NE(Lines(report).find("讀不到 MedicineBAG2"), std::string::npos) << Lines(report);
  EXPECT_NE(Lines(report).find("可以建立、寫入、改名及刪除檔案"), std::string::npos) << Lines(report);
}

INSTANTIATE_TEST_SUITE_P(Databases, SiteCheckTest, testing::Values(&kSqlite, &kPostgres),
                         [](const testing::TestParamInfo<const Backend*>& info) { return info.param->name; });

}  // namespace
