// The site check made at each connect.
#include "app/site_check.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "app/link_keys.h"
#include "app/statements.h"
#include "base/text.h"

namespace {

bool IsTextType(const std::string& type) {
  const std::string t = UpperAscii(type);
  // Any type containing CHAR or TEXT counts, so VARCHAR, NVARCHAR and NTEXT are text too.
  return t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos;
}

bool IsFixedText(const std::string& type) {
  const std::string t = UpperAscii(type);
  // Only fixed-length character types match; VARCHAR does not, so the DNO trailing-blank note
  // below is limited to these.
  return (t == "CHAR" || t == "NCHAR" || t == "CHARACTER" || t == "BPCHAR");
}

bool IsWholeNumberType(const std::string& type) {
  const std::string t = UpperAscii(type);
  // Any type with INT in its name counts (INT, BIGINT, SMALLINT, TINYINT), as do NUMERIC and
  // DECIMAL whatever their scale.
  return t.find("INT") != std::string::npos || t == "NUMERIC" || t == "DECIMAL";
}

// The columns that matter, as the table has them, and what the matching must allow for.
void CheckColumns(SiteCatalog& catalog, SiteReport& report) {
  // Keys are upper-cased so the upper-case lookups below match whatever case the catalogue
  // reports. Names differing only in case keep the last column read.
  std::map<std::string, SiteCatalog::Column> byName;
  for (const SiteCatalog::Column& column : catalog.Columns()) byName[UpperAscii(column.name)] = column;
  // An empty column list adds a line but no action, and the rest of this check is skipped.
  if (byName.empty()) {
    // Every scan's header query then fails and says why, in the list and the outage's box.
    report.lines.push_back("站台檢查: 讀不到 MedicineBAG2 的欄位 (資料表不在這個資料庫, 或沒有權限)");
    return;
  }
  std::string line = "站台檢查: 欄位";
  // Each of the six required columns goes into one summary line, with its type and size when
  // present. A missing column also becomes an action, which makes Box non-empty.
  for (const char* name : {"SN", "BSN", "KIND", "ST", "DNO", "DATA1"}) {
    const auto found = byName.find(name);
    if (found == byName.end()) {
      line += Format(" %s 沒有", name);
      report.actions.push_back(Format("MedicineBAG2 沒有 %s 欄位: 本程式無法處理這個資料表。", name));
      continue;
    }
    line += Format(" %s %s(%ld)", name, found->second.type.c_str(), found->second.size);
  }
  report.lines.push_back(line);
  // count is tested before operator[], so a missing column is never inserted as an empty entry.
  if (byName.count("SN") && !IsWholeNumberType(byName["SN"].type))
    report.actions.push_back("MedicineBAG2 的 SN 欄位是 " + byName["SN"].type +
                             ", 不是整數: 不是整數的 SN 無法標記, 那些處方都會略過。");
  // This note and the two below go into the lines only; they never raise the box.
  if (byName.count("BSN") && IsTextType(byName["BSN"].type))
    report.lines.push_back("站台檢查: BSN 是文字欄位 (" + byName["BSN"].type + "), 本程式把它當數字比對 (前後空白不計)");
  if (byName.count("BSN") && (UpperAscii(byName["BSN"].type) == "NUMERIC" || UpperAscii(byName["BSN"].type) == "DECIMAL"))
    report.lines.push_back("站台檢查: BSN 是 " + byName["BSN"].type + ", 本程式把 10.00 與 10 視為相同");
  if (byName.count("DNO") && IsFixedText(byName["DNO"].type))
    report.lines.push_back("站台檢查: DNO 是固定長度的 " + byName["DNO"].type + ", 尾端的空白不計");
}

void CheckTriggers(SiteCatalog& catalog, SiteReport& report) {
  const std::vector<std::string> triggers = catalog.Triggers();
  if (triggers.empty()) {
    report.lines.push_back("站台檢查: MedicineBAG2 沒有觸發程序");
    return;
  }
  std::string names;
  // Names are joined with ", ", e.g. "t1, t2".
  for (const std::string& name : triggers) names += (names.empty() ? "" : ", ") + name;
  // Their counts are read past and their refusals told per order as they come: the log's, for
  // the database administrator to look at, not a box before anything has gone wrong.
  report.lines.push_back("站台檢查: MedicineBAG2 的觸發程序: " + names +
                         " (本程式每次標記都會觸發它們; 若它們拒絕或改動更新, 那筆處方會暫不包藥並寫在日誌; "
                         "建議在觸發程序開頭加上 SET NOCOUNT ON)");
}

// An index helps a statement when its first column is the one the statement looks rows up by.
void CheckIndexes(SiteCatalog& catalog, const SiteSettings& settings, SiteReport& report) {
  std::set<std::string> leading;
  // Only an index's first column counts, so an index on (ST, SN) helps the ST lookup but not SN.
  // Empty column lists are skipped.
  for (const std::vector<std::string>& index : catalog.Indexes())
    if (!index.empty()) leading.insert(UpperAscii(index.front()));
  struct Want {
    const char* column;
    const char* whatFor;
    const char* without;
  } wants[] = {
      {"SN", "每筆處方的標記", "每標記一筆處方就讀一次全表, 大表會因此等候逾時"},
      {"ST", "每 5 秒的表頭查詢", "每 5 秒讀一次全表"},
      {settings.linkField == "DNO" ? "DNO" : "BSN", "藥品的批次讀取", "每 200 筆處方讀一次全表"},
  };
  // Each wanted column gives one line, present or missing with its cost; none becomes an action.
  for (const Want& want : wants)
    report.lines.push_back(leading.count(want.column)
                               ? Format("站台檢查: 索引 %s (%s): 有", want.column, want.whatFor)
                               : Format("站台檢查: 索引 %s (%s): 沒有, %s", want.column, want.whatFor, want.without));
}

// How the table fills BSN under an order number, from its latest rows of this machine.
void CheckBsnFilling(OrderEngine& engine, const SiteSettings& settings, SiteReport& report) {
  // BSN's filling matters only when orders are linked by DNO.
  if (settings.linkField != "DNO") return;
  // Only this family's and machine's rows within the table's latest 2000 SN are sampled: with a
  // max SN of 10000, rows from SN 8000 up.
  const std::string recent = " and flag2=" + Quoted(settings.family) + " and FLAG3=" + Quoted(settings.machineNumber) +
                             " and SN >= (Select max(SN) - 2000 from MedicineBAG2)";
  std::map<std::string, std::set<std::string>> headersOfDno;
  std::unique_ptr<OrderResult> headers = engine.Open("Select SN, DNO from MedicineBAG2 where kind='H'" + recent);
  for (; !headers->AtEnd(); headers->Next())
    headersOfDno[OrderNumberKey(headers->Text("DNO"))].insert(WholeNumber(headers->Text("SN")).value_or(""));
  std::unique_ptr<OrderResult> details = engine.Open("Select BSN, DNO from MedicineBAG2 where kind='D'" + recent);
  int empty = 0, header = 0, other = 0;
  for (; !details->AtEnd(); details->Next()) {
    const std::optional<std::string> bsn = WholeNumber(details->Text("BSN"));
    // A detail counts as a header reference when its BSN equals the SN of a header with the same
    // order number. For example, detail DNO "A1" with BSN 502 and header SN 502 under "A1" counts
    // as header.
    if (!bsn || *bsn == "0")
      ++empty;
    else if (headersOfDno[OrderNumberKey(details->Text("DNO"))].count(*bsn))
      ++header;
    else
      ++other;
  }
  report.lines.push_back(Format("站台檢查: BSN 的填法 (最近的藥品資料): 空白或 0 有 %d 筆, 是同一批價序號表頭的 SN 有 %d 筆, "
                                "其他值有 %d 筆 (其他值視為本處方的藥品)",
                                empty, header, other));
}

void CheckLeftovers(OrderEngine& engine, const SiteSettings& settings, SiteReport& report) {
  std::unique_ptr<OrderResult> count = engine.Open(
      DetailsWithoutPendingOrder(settings.family, settings.linkField, settings.machineNumber, "count(*) AS N"));
  // No row reads as zero. The N text goes through strtol, so a non-numeric text also gives 0.
  const long rows = count->AtEnd() ? 0 : std::strtol(count->Text("N").c_str(), nullptr, 10);
  // Leftovers produce a line only and never raise the box.
  report.lines.push_back(
      rows == 0 ? std::string("站台檢查: 沒有處方已不是待處理的待處理藥品")
                : Format("站台檢查: 有 %ld 筆待處理的藥品, 它們的處方已不是待處理 (多半是以前的程式留下的); "
                         "本程式不包也不標記它們, 啟動後的第一次掃描會在日誌寫出檢視它們的查詢",
                         rows));
}

void CheckFolder(const FileSystem& files, const SiteSettings& settings, SiteReport& report) {
  // A missing folder gets only a line here, and the probe is skipped.
  if (!files.DirectoryExists(settings.exportDir)) {  // the start button says so, in its own box
    report.lines.push_back("站台檢查: 交換檔資料夾 " + settings.exportDir + " 不存在");
    return;
  }
  const FileSystem::Probe probe = files.ProbeFolder(settings.exportDir);
  // An empty probe.what means the folder allowed every operation the probe tried.
  if (probe.what.empty()) {
    report.lines.push_back("站台檢查: 交換檔資料夾 " + settings.exportDir + " 可以建立、寫入、改名及刪除檔案");
    return;
  }
  report.lines.push_back("站台檢查: 交換檔資料夾 " + settings.exportDir + ": " + probe.what +
                         (probe.refused ? "" : " (被其他程式占用, 例如防毒軟體)"));
  if (probe.refused)
    report.actions.push_back("交換檔資料夾 " + settings.exportDir + " " + probe.what +
                             ": 本程式的使用者需要這個資料夾的「修改」權限 (建立、寫入、改名、刪除檔案)。");
}

}  // namespace

std::string SiteReport::Box() const {
  // The empty string tells the caller no box is needed.
  if (actions.empty()) return "";
  std::string text = "站台檢查發現以下需要處理的事項 (詳見日誌):";
  // Each action follows the heading on its own "\r\n- " line.
  for (const std::string& action : actions) text += "\r\n- " + action;
  return text;
}

SiteReport CheckSite(SiteCatalog& catalog, OrderEngine& engine, const FileSystem& files, const SiteSettings& settings) {
  SiteReport report;
  // Each on its own: a catalogue a driver does not offer, a statement a server refuses, says so
  // in its line and leaves the others to be made.
  const auto attempt = [&report](const char* what, auto check) {
    try {
      check();
    } catch (const std::exception& error) {
      report.lines.push_back(Format("站台檢查: 無法檢查%s: %s", what, error.what()));
    }
  };
  // The checks run in this order, which is also the order of their lines in the report.
  attempt("欄位", [&] { CheckColumns(catalog, report); });
  attempt("觸發程序", [&] { CheckTriggers(catalog, report); });
  attempt("索引", [&] { CheckIndexes(catalog, settings, report); });
  attempt("BSN 的填法", [&] { CheckBsnFilling(engine, settings, report); });
  attempt("遺留的藥品", [&] { CheckLeftovers(engine, settings, report); });
  attempt("交換檔資料夾", [&] { CheckFolder(files, settings, report); });
  return report;
}
