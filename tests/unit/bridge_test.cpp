// The operating states against a scripted engine and window: the start/pause button, the
// timer's tick and its error handling, the automatic reconnect and clear-all.
#include "app/bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "app/statements.h"
#include "base/error.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_view.h"
#include "fakes/memory_log_folder.h"
#include "fakes/memory_record_file.h"
#include "fakes/recording_sink.h"

namespace {

using Row = std::map<std::string, std::string>;

// Answers each SELECT from a table of results by its exact text; everything it is asked is
// written to the shared log, and connections dropped are counted.
class ScriptedEngine : public OrderEngine {
 public:
  ScriptedEngine(std::vector<std::string>& log, int& dropped) : log_(log), dropped_(dropped) {}

  std::unique_ptr<OrderResult> Open(const std::string& sql) override {
    log_.push_back("open " + sql);
    if (onOpen) std::exchange(onOpen, nullptr)();  // what the window is asked meanwhile, once
    if (!openError.empty()) throw Error(openError);
    if (!refusedOpening.empty() && sql.rfind(refusedOpening, 0) == 0) throw Error("refused: " + sql);
    if (results.count(sql)) return std::make_unique<Result>(results[sql]);
    if (sql.rfind(kBagRows, 0) == 0) return std::make_unique<Result>(BagRows(sql));
    return std::make_unique<Result>(DetailsAsked(sql));
  }
  // The rows a bag's check reads back: the header of that SN from the header query's results for
  // its machine, and the detail rows of the SNs in its list, each with its kind.
  std::vector<Row> BagRows(const std::string& sql) const {
    const std::string sn = sql.substr(kBagRows.size(), sql.find(' ', kBagRows.size()) - kBagRows.size());
    const size_t machineAt = sql.find("FLAG3='");
    const std::string machine = sql.substr(machineAt, sql.find('\'', machineAt + 7) + 1 - machineAt);
    std::vector<Row> rows;
    for (const auto& [query, result] : results)
      for (Row row : result)
        if (query.find("kind='H'") != std::string::npos && query.find(machine) != std::string::npos &&
            row.at("SN") == sn) {
          row["KIND"] = "H";
          rows.push_back(row);
        }
    const size_t list = sql.find("SN in (");
    if (list == std::string::npos) return rows;
    const std::string sns = "," + sql.substr(list + 7, sql.find(')', list) - list - 7) + ",";
    for (Row row : details)
      if (sns.find("," + row.at("SN") + ",") != std::string::npos) {
        row["KIND"] = "D";
        rows.push_back(row);
      }
    return rows;
  }
  static inline const std::string kBagRows = "Select * from MedicineBAG2 where (SN=";
  // The detail rows a batch read asks for, from `details`: by the order numbers (or header SNs)
  // in its list; the second look's read also gives the pending headers under its order numbers,
  // from the header queries' results, each row with its kind.
  std::vector<Row> DetailsAsked(const std::string& sql) const {
    const bool byDno = sql.find("DNO in (") != std::string::npos;
    const bool withHeaders = sql.find("kind in ('D','H')") != std::string::npos;
    const size_t list = sql.find(" in (", withHeaders ? sql.find("DNO in (") : 0);
    if (list != std::string::npos) {
      const std::string keys = "," + sql.substr(list + 5, sql.find(')', list) - list - 5) + ",";
      std::vector<Row> rows;
      for (Row row : details)
        if (keys.find("," + (byDno ? "'" + row.at("DNO") + "'" : row.at("BSN")) + ",") != std::string::npos) {
          row["KIND"] = "D";
          rows.push_back(row);
        }
      if (withHeaders)
        for (const auto& [query, result] : results)
          for (Row row : result)
            if (query.find("kind='H'") != std::string::npos && keys.find(",'" + row.at("DNO") + "',") != std::string::npos) {
              row["KIND"] = "H";
              row["BSN"] = "";
              rows.push_back(row);
            }
      return rows;
    }
    return {};
  }
  long Run(const std::string& sql) override {
    log_.push_back("run " + sql);
    if (!runError.empty()) throw Error(runError);
    if (refused.count(sql)) throw Error("refused: " + sql);
    if (counts.count(sql)) return counts[sql];
    return unchanged.count(sql) ? 0 : 1;
  }
  // Logged statement by statement, as if each took effect at once; what a transaction does with
  // them is counted apart: the order of its statements and its file is what the tests look at.
  std::unique_ptr<OrderTransaction> Begin() override { return std::make_unique<Transaction>(*this); }
  bool ConnectionLost() const override { return connectionLost; }
  bool Busy() const override { return busy; }
  bool LoginRefused() const override { return loginRefused; }
  std::string ConnectionNote() const override { return ""; }
  void DropConnection() override { ++dropped_; }

  std::map<std::string, std::vector<Row>> results;
  std::vector<Row> details;  // SN, BSN, DNO, DATA1 of every detail row
  std::string openError;
  std::function<void()> onOpen;  // run once by the next Open, before it answers
  std::string runError;
  bool connectionLost = false;  // what a failure did to the connection
  bool busy = false;            // a failure only waited too long for a lock
  bool loginRefused = false;    // a failure was the server refusing the account or password
  std::set<std::string> refused;  // statements that fail
  std::string refusedOpening;     // queries beginning so fail, the connection good
  std::set<std::string> unchanged;  // statements that change no row (a header no longer pending)
  std::map<std::string, long> counts;  // the row count a statement reports, where it is not 1
  std::string commitError;
  int commits = 0;
  int rollbacks = 0;

 private:
  class Transaction : public OrderTransaction {
   public:
    explicit Transaction(ScriptedEngine& engine) : engine_(engine) {}
    ~Transaction() override {
      if (!committed_) ++engine_.rollbacks;
    }
    long Run(const std::string& sql) override { return engine_.Run(sql); }
    void Commit() override {
      if (!engine_.commitError.empty()) throw Error(engine_.commitError);
      engine_.log_.push_back("commit");
      committed_ = true;
      ++engine_.commits;
    }

   private:
    ScriptedEngine& engine_;
    bool committed_ = false;
  };
  class Result : public OrderResult {
   public:
    explicit Result(std::vector<Row> rows) : rows_(std::move(rows)) {}
    bool AtEnd() const override { return at_ >= rows_.size(); }
    void Next() override { ++at_; }
    void Rewind() override { at_ = 0; }
    std::string Text(const std::string& column) const override { return rows_.at(at_).at(column); }
    long RowCount() const override { return static_cast<long>(rows_.size()); }

   private:
    std::vector<Row> rows_;
    size_t at_ = 0;
  };
  std::vector<std::string>& log_;
  int& dropped_;
};

// Who serves each machine and folder: the test says which other copy holds what.
struct FakeClaims : MachineClaims {
  std::string Claim(const std::string& family, const std::string& machine, const std::string& folder) override {
    claimed.push_back(family + " " + machine + " " + folder);
    if (!failure.empty()) throw Error(failure);
    return holder;
  }
  std::string holder;  // another copy's path, or "" when this one may serve
  std::string failure;  // why the claim could not be made at all
  std::vector<std::string> claimed;
};

class BridgeTest : public testing::Test {
 protected:
  // One pending JVM header with one detail for machine 1.
  void AddPendingOrder(const std::string& sn, const std::string& dno) {
    engine.results[HeaderQuery("N", "1")].push_back({{"SN", sn}, {"DNO", dno}, {"DATA1", "x"}});
    AddDetail(sn, dno);
  }
  // Once: a test that lists an order again after clearing the header query's results keeps it.
  void AddDetail(const std::string& sn, const std::string& dno) {
    const Row row{{"SN", sn + "01"}, {"BSN", sn}, {"DNO", dno}, {"DATA1", "d"}};
    if (std::find(engine.details.begin(), engine.details.end(), row) == engine.details.end())
      engine.details.push_back(row);
  }
  // What reading a batch of orders' details and taking one order says in the log.
  static std::string ReadBatch(std::vector<std::string> dnos, const std::string& family = "N",
                               const std::string& link = "DNO") {
    return "open " + DetailBatchQuery(family, link, "1", dnos);
  }
  // An order's rows taken, and (with a file) checked against its bag.
  static std::vector<std::string> Taking(const std::string& sn, const std::string& dno, bool file = true) {
    std::vector<std::string> steps{"run " + MarkHeaderHandled(sn),
                                   "run " + MarkDetailsRead("N", "DNO", "1", dno, sn, {sn + "01"})};
    if (file) steps.push_back("open " + BagRowsQuery("N", "DNO", "1", dno, sn, {sn + "01"}));
    return steps;
  }
  const std::string leftBehind_ = "open " + PendingDetailLinks("N", "DNO", "1");
  size_t Count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
  bool Logged(const std::string& entry) const { return Count(entry) > 0; }
  void SetExportFolderExists(bool exists) {
    fileSystem.directories.clear();
    if (exists) fileSystem.directories.insert(window.exportDir);
  }
  void ToRunning() {
    bridge.StartPause();
    ASSERT_EQ(bridge.State(), OperatingState::kRunning);
    log.clear();
  }

  BridgeTest() {
    // Packed at first sight: the bridge's duties here are not the settling of an order's drugs.
    bridge.SetDetailSettling(DetailSettling(0, 0));
    clock.separator = ".";
    SetExportFolderExists(true);
    files.fileSystem = &fileSystem;
  }

  std::vector<std::string> log;
  int dropped = 0;
  ScriptedEngine engine{log, dropped};
  RecordingSink files{log};
  FakeClock clock;
  FakeFileSystem fileSystem;
  FakeView window{log};
  MemoryRecordFile recordFile;
  OrderRecord record{recordFile, fileSystem, files};
  FakeClaims claims;
  MemoryLogFolder logFolder;
  DailyLog dailyLog{logFolder, clock};
  InPlaceBackground background;
  Bridge bridge{engine, files, clock, fileSystem, window, record, claims, dailyLog, background};
};

TEST_F(BridgeTest, OnePressConnectsAndRuns) {
  window.machine = "2";
  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_EQ(log, (std::vector<std::string>{"connect", "timer on"}));
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:2");
  EXPECT_EQ(window.buttonCaption, "停滯");
  EXPECT_EQ(window.trayCaption, "執行狀態 機台:2");
  EXPECT_FALSE(window.noteVisible);
  EXPECT_FALSE(window.lowerPanelVisible);

  // Pause: the timer goes on, the note says no files are written.
  log.clear();
  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kPaused);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(window.timerRunning);
  EXPECT_EQ(window.statusCaption, "停滯狀態");
  EXPECT_EQ(window.buttonCaption, "啟用");
  EXPECT_EQ(window.trayCaption, "停滯狀態");
  EXPECT_TRUE(window.noteVisible);

  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_FALSE(Logged("connect"));

  window.lowerPanelVisible = false;
  bridge.ShowControls();
  EXPECT_TRUE(window.lowerPanelVisible);
}

TEST_F(BridgeTest, AFailedConnectStaysDisconnected) {
  struct Case { std::string server; const char* caption; } cases[] = {
      {"hissrv", "斷線狀態"},
      {"", "請先設定存取KORVA參數"},  // a first installation: the settings were opened instead
  };
  for (const Case& c : cases) {
    window.server = c.server;
    window.connects = false;
    window.statusCaption.clear();
    bridge.StartPause();
    EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
    EXPECT_EQ(window.statusCaption, c.caption);
    EXPECT_EQ(window.buttonCaption, "啟用");
    EXPECT_EQ(window.trayCaption, c.caption);  // the tray follows the caption
    EXPECT_FALSE(window.timerRunning);
  }
}

// A console that cannot run the bridge (its program folder refuses writes, say) is told why, in
// the log too, and nothing is connected, scanned or marked until it can.
TEST_F(BridgeTest, AConsoleThatCannotRunTheBridgeIsToldWhyAndNothingStarts) {
  AddPendingOrder("7", "A7");
  window.startRefusal = "folder not writable";
  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_EQ(log, (std::vector<std::string>{"message folder not writable"}));
  EXPECT_FALSE(window.timerRunning);
  EXPECT_FALSE(window.awake);
  EXPECT_NE(logFolder.All().find("不啟用: folder not writable"), std::string::npos);
  window.startRefusal.clear();  // mended while the program stayed open
  ToRunning();
}

// Only Running keeps the console from sleeping: paused or disconnected, its power plan decides.
TEST_F(BridgeTest, TheConsoleIsKeptAwakeWhileRunningOnly) {
  ToRunning();
  EXPECT_TRUE(window.awake);
  bridge.StartPause();
  EXPECT_FALSE(window.awake);  // Paused
  bridge.StartPause();
  EXPECT_TRUE(window.awake);
  // The connection lost while Running: staff chose Running, and the bridge comes back to it by
  // itself, so the console stays awake for that; stopped by the button, it may sleep.
  engine.openError = "gone";
  bridge.Tick();
  EXPECT_EQ(window.openNotices, std::vector<std::string>{kOutageTopic});  // the outage's box
  ASSERT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_TRUE(window.awake);
  bridge.StartPause();
  EXPECT_FALSE(window.awake);
}

// A start whose export folder is not there (a share not yet connected) waits for it: one box
// that closes itself, the caption saying why, the folder looked for at every tick and nothing
// else tried; once it is there the start goes on. Pressed again, the button ends the wait.
TEST_F(BridgeTest, AStartWaitsForItsExportFolder) {
  const std::string box = "notice folder 指定輸出位置(交換資料檔案夾)不存在!!!!\r\nc:\\mps\\ocsdata\r\n\r\n"
                          "本程式每5秒找一次, 資料夾出現(例如網路磁碟連上)後自動啟用; 按「停滯」則不再等待";
  const auto pressWhileMissing = [&] {
    SetExportFolderExists(false);
    log.clear();
    bridge.StartPause();
    EXPECT_TRUE(Logged(box));
    EXPECT_TRUE(window.timerRunning);
    EXPECT_EQ(window.statusCaption, kFolderWaitCaption);
    EXPECT_EQ(window.trayCaption, kFolderWaitCaption);
    EXPECT_EQ(window.buttonCaption, "停滯");
    log.clear();
    bridge.Tick();  // still missing: nothing else tried
    EXPECT_EQ(log, (std::vector<std::string>{"timer off", "timer on"}));
  };
  const auto folderComes = [&](std::vector<std::string> then) {
    SetExportFolderExists(true);
    log.clear();
    bridge.Tick();
    std::vector<std::string> expected{"timer off", "timer on", "closed folder: 輸出位置已出現"};
    expected.insert(expected.end(), then.begin(), then.end());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(std::min(log.size(), expected.size()))),
              expected);
    EXPECT_EQ(bridge.State(), OperatingState::kRunning);
    EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
    EXPECT_TRUE(window.runningMarked);
    EXPECT_TRUE(window.openNotices.empty());
  };
  // Disconnected: the connect waits for the folder too.
  pressWhileMissing();
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  folderComes({"timer off", "connect"});  // no tick under the connect's box

  // Pausing needs no folder; the start from Paused waits for it.
  SetExportFolderExists(false);
  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kPaused);
  EXPECT_FALSE(window.runningMarked);
  pressWhileMissing();
  EXPECT_EQ(bridge.State(), OperatingState::kPaused);
  folderComes({});

  // Pressed again while it waits: it waits no more.
  bridge.StartPause();
  pressWhileMissing();
  log.clear();
  bridge.StartPause();
  EXPECT_EQ(log, (std::vector<std::string>{"closed folder: 不再等待輸出位置"}));
  EXPECT_EQ(window.statusCaption, "停滯狀態");
  EXPECT_EQ(window.buttonCaption, "啟用");
  SetExportFolderExists(true);
  bridge.Tick();
  EXPECT_EQ(bridge.State(), OperatingState::kPaused);
}

// Started after it ended while Running (a power cut, a reboot, a kill), with nobody there: it
// connects as after an outage, with no box, tries again for as long as the database does not
// answer, waits for an export folder that is not there yet, and runs.
TEST_F(BridgeTest, AStartAfterAnEndWhileRunningRunsByItself) {
  const std::string headers = "open " + HeaderQuery("N", "1");
  engine.openError = "could not connect to server";
  engine.connectionLost = true;
  SetExportFolderExists(false);
  bridge.Resume();
  EXPECT_EQ(window.statusCaption, kFolderWaitCaption);
  EXPECT_FALSE(Logged(headers));  // nothing tried before the folder is there
  SetExportFolderExists(true);
  log.clear();
  bridge.Tick();
  EXPECT_TRUE(Logged("closed folder: 輸出位置已出現"));
  EXPECT_EQ(Count(headers), 1);  // the first try at once
  EXPECT_TRUE(bridge.Reconnecting());
  EXPECT_EQ(window.statusCaption.rfind(kReconnectingCaption, 0), 0u) << window.statusCaption;
  EXPECT_TRUE(window.timerRunning);
  EXPECT_TRUE(window.awake);
  for (int second = 5; second <= 20; second += 5) {
    clock.Advance(5);
    bridge.Tick();
  }
  EXPECT_TRUE(window.openNotices.empty());  // no outage's box: nobody is there for it
  EXPECT_FALSE(Logged("connect"));            // nor the start button's connect, whose box would wait
  engine.openError.clear();
  AddPendingOrder("7", "A7");
  for (int second = 25; second <= 60 && !Logged("file A7"); second += 5) {
    clock.Advance(5);
    bridge.Tick();
  }
  EXPECT_EQ(Count("file A7"), 1);
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
  EXPECT_TRUE(window.runningMarked);
  const std::string text = logFolder.All();
  for (const char* line : {"程式上次結束時在執行狀態 (停電、當機、重新開機或登出), 自動恢復執行",
                           "輸出位置不存在, 找到後才啟用 (每5秒找一次): c:\\mps\\ocsdata (自動恢復執行)",
                           "已連線 (自動恢復執行): ", "狀態 執行 機台=1 輸出位置=c:\\mps\\ocsdata (自動恢復執行)"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // A login refused at the first try: no more tries, and its box at once (no tick comes after).
  {
    MemoryRecordFile ownFile;
    OrderRecord ownRecord{ownFile, fileSystem, files};
    Bridge own(engine, files, clock, fileSystem, window, ownRecord, claims, dailyLog, background);
    engine.openError = "password authentication failed";
    engine.loginRefused = true;
    try {
      own.Resume();
      ADD_FAILURE() << "no box for the refused login";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), kLoginRefusedBoxText + engine.openError);
    }
    EXPECT_FALSE(own.Reconnecting());
    EXPECT_EQ(window.statusCaption, kLoginRefusedCaption);
    engine.openError.clear();
    engine.loginRefused = false;
  }

  // A console that refuses to run the bridge does not run it by itself either.
  MemoryRecordFile ownFile;
  OrderRecord ownRecord{ownFile, fileSystem, files};
  Bridge own(engine, files, clock, fileSystem, window, ownRecord, claims, dailyLog, background);
  window.startRefusal = "the program's folder cannot be written";
  log.clear();
  own.Resume();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(own.State(), OperatingState::kDisconnected);
}

TEST_F(BridgeTest, ATickStopsTheTimerForItsScan) {
  ToRunning();
  AddPendingOrder("7", "A7");
  bridge.Tick();
  std::vector<std::string> steps{"timer off", "open " + HeaderQuery("N", "1"), ReadBatch({"A7"})};
  for (const std::string& step : Taking("7", "A7")) steps.push_back(step);
  for (const std::string& step : {std::string("file A7"), std::string("commit"), leftBehind_, std::string("timer on")})
    steps.push_back(step);
  EXPECT_EQ(log, steps);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥(*)"}));
  EXPECT_EQ(window.lastCheck, "上次檢查: 2022-01-21 14.03.09");
  EXPECT_TRUE(window.clearAllEnabled);

  // A copy with no family scans nothing.
  window.family = "";
  window.lines = {"kept"};
  log.clear();
  bridge.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"timer off", "timer on"}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"kept"}));
}

TEST_F(BridgeTest, ATickErrorRestartsTheTimerFirstAndIsShownOnlyWithoutAnOpenBox) {
  ToRunning();
  AddPendingOrder("7", "A7");
  engine.runError = "update refused";
  try {
    bridge.Tick();
    FAIL() << "the error must reach the error box";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "update refused");
    EXPECT_TRUE(window.timerRunning);  // already running when the box opens
    EXPECT_FALSE(window.waitingListOpen);  // the lines so far are shown all the same
  }

  // While that box is open the next ticks go on and add no box of their own.
  window.errorBoxOpen = true;
  log.clear();
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_TRUE(window.timerRunning);
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("7")));  // the marking is retried...
  EXPECT_FALSE(Logged("file A7"));                        // ...without a second file

  // Once it is closed, a fault that persists is shown again.
  window.errorBoxOpen = false;
  EXPECT_THROW(bridge.Tick(), Error);
}

// One order's marking refused while the connection is good: it is listed with its marker and
// keeps its file, the orders behind it go through, and one box tells of it. A connection lost
// at the same place ends the scan there instead.
TEST_F(BridgeTest, ARefusedOrderHoldsNoOtherOrder) {
  ToRunning();
  for (const char* sn : {"1", "2", "3"}) AddPendingOrder(sn, std::string("A") + sn);
  engine.refused = {MarkHeaderHandled("2")};
  EXPECT_THROW(bridge.Tick(), Error);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥(*)", "   1藥(*)" + std::string(kRefusedMarker),
                                                   "   1藥(*)"}));
  // The refused order's file is staged and recorded, never placed: the machine sees a file only
  // inside the taking of its row.
  EXPECT_EQ(files.files.size(), 2u);
  EXPECT_TRUE(record.Written("2"));
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("3")));

  window.errorBoxOpen = true;  // the next ticks while the box is open: no box of their own
  log.clear();
  EXPECT_NO_THROW(bridge.Tick());
  engine.refused.clear();
  bridge.Tick();
  EXPECT_EQ(Count("run " + MarkHeaderHandled("2")), 2);
  // (The script still finds the marked orders pending, so 1 and 3 are written again; 2 is not.)
  EXPECT_EQ(std::count_if(files.files.begin(), files.files.end(), [](const auto& f) { return f.dno == "A2"; }), 1);

  engine.refused = {MarkHeaderHandled("2")};
  engine.connectionLost = true;
  log.clear();
  window.errorBoxOpen = false;
  EXPECT_THROW(bridge.Tick(), Error);
  EXPECT_FALSE(Logged("run " + MarkHeaderHandled("3")));  // the scan ended at the lost connection
}

// The row decides: a header no longer pending when it is to be taken (withdrawn by the hospital,
// handled by hand, taken by another bridge) changes no row, and its order gets no bag, whatever
// this bridge had made of it; one whose file the machine had already (a commit that failed after
// the rename, the commit done after all) is told as given to the machine. Either leaves nothing in
// flight, and the orders behind it go on.
TEST_F(BridgeTest, AnOrderNoLongerPendingWhenTakenGetsNoBag) {
  struct Case {
    const char* what;
    bool running;
    bool placedBefore;  // its file placed by an earlier scan whose commit failed
    OrderOutcome::Kind kind;
  } cases[] = {
      {"withdrawn before its file was placed", true, false, OrderOutcome::Kind::kWithdrawn},
      {"withdrawn while Paused", false, false, OrderOutcome::Kind::kWithdrawn},
      {"handled after its file was placed", true, true, OrderOutcome::Kind::kGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryRecordFile ownFile;
    OrderRecord ownRecord{ownFile, fileSystem, files};
    Bridge own(engine, files, clock, fileSystem, window, ownRecord, claims, dailyLog, background);
    own.SetDetailSettling(DetailSettling(0, 0));
    engine.results.clear();
    engine.details.clear();
    files.files.clear();
    fileSystem.files.clear();
    AddPendingOrder("7", "A7");
    AddPendingOrder("8", "A8");
    own.StartPause();
    if (c.placedBefore) {
      engine.commitError = "commit lost";
      EXPECT_THROW(own.Tick(), Error);
      engine.commitError.clear();
    }
    if (!c.running) own.StartPause();
    engine.unchanged = {MarkHeaderHandled("7")};
    window.outcomes.clear();
    const int commits = engine.commits;
    EXPECT_NO_THROW(own.Tick());
    engine.unchanged.clear();
    ASSERT_EQ(window.outcomes.size(), 2u);
    EXPECT_EQ(window.outcomes[0].kind, c.kind);
    EXPECT_EQ(window.lines[0], std::string(kNoLongerPendingMarker));
    EXPECT_EQ(std::count_if(files.files.begin(), files.files.end(), [](const auto& f) { return f.dno == "A7"; }),
              c.placedBefore ? 1 : 0);
    EXPECT_EQ(fileSystem.files.count(StagingFileName(window.exportDir, "7")), 0u);  // nothing staged left
    EXPECT_FALSE(ownRecord.Written("7"));
    EXPECT_EQ(window.outcomes[1].kind, OrderOutcome::Kind::kMarked);  // the order behind it
    EXPECT_EQ(engine.commits, commits + 1);
  }
}

// A folder that does not answer holds only the orders whose files are in it. An order written
// earlier whose staged file is there waits with its marker, rolled back; an order begun there
// and never written is begun anew where the settings now say, its old staged file left there and
// named in the log. Neither ends the scan nor opens a box.
TEST_F(BridgeTest, AFolderThatDoesNotAnswerHoldsOnlyItsOwnOrders) {
  ToRunning();
  AddPendingOrder("1", "A1");
  const std::string staged1 = StagingFileName(window.exportDir, "1");
  files.taken.insert(window.exportDir + "\\A1.txt");  // written, its name taken: in flight
  EXPECT_NO_THROW(bridge.Tick());
  AddPendingOrder("2", "A2");
  files.failNext = true;  // order 2's file fails half written, and cannot be removed
  const std::string staged2 = StagingFileName(window.exportDir, "2");
  fileSystem.stuck.insert(staged2);
  bridge.Tick();
  EXPECT_EQ(window.openNotices, std::vector<std::string>{kFilesTopic});  // the file fault's box
  ASSERT_TRUE(record.Written("1"));
  ASSERT_FALSE(record.Written("2"));

  // The share is gone; the settings now name another folder.
  files.taken.clear();
  fileSystem.unreachable = {staged1, staged2};
  window.exportDir = "d:\\new";
  window.outcomes.clear();
  EXPECT_NO_THROW(bridge.Tick());
  ASSERT_EQ(window.outcomes.size(), 2u);
  EXPECT_EQ(window.outcomes[0].kind, OrderOutcome::Kind::kWaiting);
  EXPECT_TRUE(window.outcomes[0].folderAway);
  EXPECT_EQ(window.lines[0], std::string(kFolderAwayMarker));
  EXPECT_EQ(window.outcomes[1].kind, OrderOutcome::Kind::kMarked);
  EXPECT_EQ(window.outcomes[1].file, "d:\\new\\A2.txt");
  EXPECT_EQ(window.outcomes[1].leftover, staged2);
  EXPECT_NE(OrderOutcomeText(window.outcomes[1]).find("遺留暫存檔(資料夾無法存取)=" + staged2), std::string::npos);
  EXPECT_EQ(Count("file A1"), 0);

  fileSystem.unreachable.clear();  // back: the waiting order goes through, its file made once
  bridge.Tick();
  EXPECT_EQ(Count("file A1"), 1);
}

// A virus scanner holds one order's staged file open past the writer's tries: no box; that order
// waits with its marker, the ones behind it go through in the same scan, and it follows once the
// file is free, its file made once.
TEST_F(BridgeTest, AStagedFileHeldByAnotherProgramHoldsOnlyItsOrder) {
  ToRunning();
  for (const char* sn : {"1", "2", "3"}) AddPendingOrder(sn, std::string("A") + sn);
  fileSystem.held.insert(StagingFileName(window.exportDir, "2"));
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥(*)", kFileHeldMarker, "   1藥(*)"}));
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("3")));
  EXPECT_EQ(engine.commits, 2);  // the held order's taking rolled back
  EXPECT_EQ(engine.rollbacks, 1);
  ASSERT_EQ(window.outcomes.size(), 3u);
  EXPECT_EQ(window.outcomes[1].kind, OrderOutcome::Kind::kWaiting);
  EXPECT_TRUE(window.outcomes[1].held);
  EXPECT_EQ(window.outcomes[1].file, window.exportDir + "\\A2.txt");  // written, not yet placed

  engine.results[HeaderQuery("N", "1")].erase(engine.results[HeaderQuery("N", "1")].begin());  // 1 and 3 marked
  engine.results[HeaderQuery("N", "1")].pop_back();
  EXPECT_NO_THROW(bridge.Tick());  // still held: waits again
  fileSystem.held.clear();
  bridge.Tick();
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥(*)"}));
  EXPECT_EQ(engine.commits, 3);
  EXPECT_EQ(Count("file A2"), 1);
  EXPECT_EQ(files.files.size(), 3u);
  EXPECT_EQ(record.InFlight(), 0u);
}

// A backup agent holds the record when it is to be written anew: no box, and one try per scan
// (each costs a second); no order is begun meanwhile, and the waiting list says why. Free, the
// orders go through, each file once.
TEST_F(BridgeTest, ARecordHeldByAnotherProgramHoldsNewOrdersWithoutABox) {
  recordFile.held = true;  // since the program started: the record was never written anew
  ToRunning();
  for (const char* sn : {"1", "2"}) AddPendingOrder(sn, std::string("A") + sn);
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_EQ(window.lines, (std::vector<std::string>{kRecordHeldLine, kFileHeldMarker, kFileHeldMarker}));
  EXPECT_EQ(recordFile.heldReplacements, 1);
  EXPECT_TRUE(files.files.empty());
  EXPECT_TRUE(fileSystem.files.empty());  // nothing staged either
  EXPECT_FALSE(Logged("run " + MarkHeaderHandled("1")));
  EXPECT_EQ(window.outcomes.back().message, "the order record is held open by another program");
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_EQ(recordFile.heldReplacements, 2);
  recordFile.held = false;
  bridge.Tick();
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥(*)", "   1藥(*)"}));
  EXPECT_EQ(files.files.size(), 2u);
  EXPECT_FALSE(record.NeedsMending());
}

// An order in flight that is no longer pending (marked just before the program ended, or by the
// hospital) has its fate told once, with the file the machine had: the log has no other line
// for it.
TEST_F(BridgeTest, AnOrderInFlightNoLongerPendingIsTold) {
  ToRunning();
  AddPendingOrder("1", "A1");
  engine.commitError = "commit refused";
  EXPECT_THROW(bridge.Tick(), Error);  // its file placed, the commit refused: in flight
  engine.commitError.clear();
  const std::string file = record.FileName("1");
  ASSERT_FALSE(file.empty());
  engine.results[HeaderQuery("N", "1")].clear();  // marked meanwhile by someone else
  window.outcomes.clear();
  bridge.Tick();
  ASSERT_EQ(window.outcomes.size(), 1u);
  EXPECT_EQ(window.outcomes[0].kind, OrderOutcome::Kind::kGone);
  EXPECT_EQ(window.outcomes[0].sn, "1");
  EXPECT_EQ(window.outcomes[0].file, file);
  EXPECT_EQ(record.InFlight(), 0u);
  window.outcomes.clear();
  bridge.Tick();
  EXPECT_TRUE(window.outcomes.empty());  // told once
}

// Paused, a lost connection is tried once at once through the start action, which comes back
// Running. (Running reconnects by itself instead: see the outage tests below.)
TEST_F(BridgeTest, AFailedHeaderQueryWhilePausedDropsToDisconnectedAndReconnects) {
  ToRunning();
  bridge.StartPause();
  dropped = 0;
  engine.openError = "server closed the connection unexpectedly";
  log.clear();
  bridge.Tick();
  EXPECT_EQ(window.lines, (std::vector<std::string>{"server closed the connection unexpectedly"}));
  EXPECT_EQ(dropped, 1);
  EXPECT_TRUE(Logged("connect"));
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
  EXPECT_TRUE(window.timerRunning);
}

TEST_F(BridgeTest, AFailedReconnectWhilePausedIsShownWithTheTimerStoppedAndRetriedNextTick) {
  ToRunning();
  bridge.StartPause();
  log.clear();
  engine.openError = "gone";
  window.connects = false;
  bridge.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"timer off", "open " + HeaderQuery("N", "1"), "connect",
                                           "message connection failed", "timer on"}));
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_EQ(window.statusCaption, "斷線狀態");
  EXPECT_EQ(window.trayCaption, "斷線狀態");  // the tray follows the caption

  // The server is back but the connect of the start action still fails: the scan lists the
  // orders and leaves them pending, for no file can be written while Disconnected.
  engine.openError.clear();
  AddPendingOrder("7", "A7");
  log.clear();
  bridge.Tick();
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥"}));
  EXPECT_FALSE(Logged("file A7"));
  EXPECT_FALSE(Logged("run " + MarkHeaderHandled("7")));

  // The user presses the start button: Running, and the order is written and marked.
  window.connects = true;
  bridge.StartPause();
  bridge.Tick();
  EXPECT_EQ(Count("file A7"), 1u);
  EXPECT_EQ(Count("run " + MarkHeaderHandled("7")), 1u);
}

// Paused, the scan fails and the start it tries finds the export folder gone: Disconnected, no
// reconnecting, the start waiting for the folder; once it is back the start connects.
TEST_F(BridgeTest, AFailedHeaderQueryWhilePausedWithTheFolderGoneWaitsForTheFolderWithoutReconnecting) {
  ToRunning();
  bridge.StartPause();
  log.clear();
  engine.openError = "gone";
  SetExportFolderExists(false);
  bridge.Tick();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1], "open " + HeaderQuery("N", "1"));
  EXPECT_EQ(log[3].rfind("notice folder 指定輸出位置(交換資料檔案夾)不存在!!!!", 0), 0u) << log[3];
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_FALSE(bridge.Reconnecting());
  EXPECT_EQ(window.statusCaption, kFolderWaitCaption);

  engine.openError.clear();
  AddPendingOrder("7", "A7");
  bridge.Tick();
  EXPECT_FALSE(Logged("connect"));  // the folder is still gone
  SetExportFolderExists(true);
  bridge.Tick();
  EXPECT_TRUE(Logged("connect"));
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
}

// A wait for a lock another program holds is cut short by the database and is neither a refusal
// nor a lost connection: the header query's skips this tick, an order's waits for a later scan,
// and nobody is shown a box for either.
// The table locked at every tick for minutes is no one's short transaction: nothing is packed
// while it lasts, so the caption says so, and one box tells whoever can end the lock how; once it
// ends the caption is Running's again.
TEST_F(BridgeTest, ATableLockedForMinutesIsToldOnce) {
  ToRunning();
  AddPendingOrder("1", "A1");
  engine.busy = true;
  engine.openError = "Lock request time out period exceeded.";
  std::vector<int> boxesAt;  // seconds since the lock began
  for (int seconds = 0; seconds <= 300; seconds += 5) {
    log.clear();
    bridge.Tick();
    for (const std::string& entry : log)
      if (entry.rfind("error notice locked ", 0) == 0) {
        boxesAt.push_back(seconds);
        EXPECT_NE(entry.find("READ_COMMITTED_SNAPSHOT"), std::string::npos);
      }
    EXPECT_EQ(window.statusCaption, seconds < 180 ? "執行狀態 機台:1" : kTableLockedCaption) << seconds;
    clock.Advance(5);
  }
  EXPECT_EQ(boxesAt, std::vector<int>{180});
  EXPECT_EQ(window.trayCaption, kTableLockedCaption);
  engine.openError.clear();
  log.clear();
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_TRUE(Logged("closed locked: 資料表已不再被鎖定"));
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
  EXPECT_EQ(window.trayCaption, "執行狀態 機台:1");
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
}

// An order held for minutes, for whatever reason, is told once in a box with its number and why,
// and the Running caption counts the orders held so while they are.
TEST_F(BridgeTest, AnOrderHeldForMinutesIsToldOnceAndCounted) {
  ToRunning();
  AddPendingOrder("1", "A1");
  AddPendingOrder("2", "A2");
  engine.counts[MarkHeaderHandled("1")] = -1;  // held scan after scan
  std::vector<int> boxesAt;
  for (int seconds = 0; seconds <= 400; seconds += 5) {
    try {
      bridge.Tick();
    } catch (const Error& error) {
      boxesAt.push_back(seconds);
      EXPECT_NE(std::string(error.what()).find("有 1 筆處方已超過 5 分鐘沒有包藥"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("A1: "), std::string::npos) << error.what();
    }
    EXPECT_EQ(window.statusCaption, seconds < 300 ? "執行狀態 機台:1" : "執行 1筆暫不包藥") << seconds;
    clock.Advance(5);
  }
  EXPECT_EQ(boxesAt, std::vector<int>{300});
  EXPECT_EQ(window.trayCaption, "執行狀態 機台:1 暫不包藥1筆");
  engine.counts.clear();
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
}

// An order held or refused, then only looked at again (its drugs to be compared with the next
// scan's), is still pending: no line may say it left the pending orders, whichever way it was
// held: its drugs' read refused, its drugs changed under its marking, another pending order under
// its order number.
TEST_F(BridgeTest, AnOrderOnlyLookedAtAgainIsNeverLoggedAsGone) {
  bridge.SetDetailSettling(DetailSettling());
  ToRunning();
  AddPendingOrder("1", "A1");
  AddPendingOrder("2", "A2");
  AddPendingOrder("3", "A3");
  engine.results[HeaderQuery("N", "1")].push_back({{"SN", "4"}, {"DNO", "A3"}, {"DATA1", "x"}});
  const std::string batchRead = ReadBatch({"A1"});
  const std::string changed = "run " + MarkDetailsRead("N", "DNO", "1", "A1", "1", {"101"});
  for (int scan = 0; scan <= 5; ++scan) {
    engine.refusedOpening = scan == 0 ? batchRead.substr(5, batchRead.find(" in (") - 5) : "";
    if (scan == 2) engine.counts[changed.substr(4)] = 2;  // a drug added under order 1's marking
    if (scan == 3) {
      engine.counts.clear();
      engine.results[HeaderQuery("N", "1")].pop_back();  // order 4 withdrawn: 3 alone under A3
    }
    try {
      bridge.Tick();
    } catch (const Error&) {
      EXPECT_EQ(scan, 0);  // the refused read's box
    }
    clock.Advance(5);
  }
  const std::string logText = logFolder.All();
  for (const char* order : {"SN=1 DNO=A1", "SN=2 DNO=A2", "SN=3 DNO=A3"}) {
    EXPECT_EQ(logText.find(std::string("訂單 ") + order + " 機台=1 已不在本機台的待處理訂單中"), std::string::npos)
        << logText;
    EXPECT_NE(logText.find(std::string("訂單 ") + order + " 機台=1 已輸出並標記 1藥"), std::string::npos) << order;
  }
  // Order 4 did leave them.
  EXPECT_NE(logText.find("訂單 SN=4 DNO=A3 機台=1 已不在本機台的待處理訂單中"), std::string::npos) << logText;
  EXPECT_NE(logText.find("訂單 SN=1 DNO=A1 機台=1 暫不包藥: 藥品資料在標記前變動"), std::string::npos) << logText;
  EXPECT_NE(logText.find("訂單 SN=3 DNO=A3 機台=1 暫不包藥: 批價序號重複"), std::string::npos) << logText;
}

// A bag committed whole is packed by a second look at its drugs soon after the scan that first
// saw it, with one read of its rows and no header query, Running or Paused. Rows still arriving
// differ between the two reads: that order waits, the log says the hospital's system saves row by
// row, and from then on every order waits about a poll, with no second look. With nothing new
// pending there is no look: the poll as ever.
TEST_F(BridgeTest, ASecondLookSoonAfterTheFirstSightPacksABagCommittedWhole) {
  // A table that has shown orders saved whole already.
  bridge.SetDetailSettling(
      DetailSettling(DetailSettling::kSettleMs, DetailSettling::kNoDrugsWaitMs, DetailSettling::kRowByRowSettleMs, 0));
  const std::string soon = "timer on " + std::to_string(kSecondLookMs) + " ms";
  const auto tick = [this](int ms) {
    clock.steadyMs += ms;
    log.clear();
    bridge.Tick();
  };
  const auto only = [this](const std::string& sn, const std::string& dno) {
    engine.results.clear();
    AddPendingOrder(sn, dno);
  };
  ToRunning();
  tick(5000);
  EXPECT_FALSE(Logged(soon));  // nothing pending

  only("1", "A1");
  tick(5000);
  EXPECT_TRUE(Logged(soon));
  EXPECT_FALSE(Logged("file A1"));
  tick(kSecondLookMs);
  EXPECT_EQ(Count("open " + HeaderQuery("N", "1")), 0u);
  EXPECT_EQ(Count("open " + LookBatchQuery("N", "1", {"A1"})), 1u);
  EXPECT_TRUE(Logged("file A1"));
  // The poll keeps its beat: the next scan comes 5 s after the last.
  EXPECT_TRUE(Logged("timer on " + std::to_string(kPollIntervalMs - kSecondLookMs) + " ms"));
  EXPECT_EQ(window.lines, std::vector<std::string>{"   1藥(*)"});  // in place of the scan's line

  // Another order under its number came since the scan's header query: its drugs may be among
  // those read, so the look packs nothing, and the next scan holds both.
  only("5", "A5");
  tick(5000);
  engine.results[HeaderQuery("N", "1")].push_back({{"SN", "6"}, {"DNO", "A5"}, {"DATA1", "x"}});
  tick(kSecondLookMs);
  EXPECT_FALSE(Logged("run " + MarkHeaderHandled("5")));
  EXPECT_THROW(tick(5000), Error);  // the box of the order number that two orders share
  EXPECT_FALSE(Logged("run " + MarkHeaderHandled("5")));
  EXPECT_NE(logFolder.All().find("訂單 SN=5 DNO=A5 機台=1 暫不包藥: 批價序號重複"), std::string::npos);

  bridge.StartPause();
  only("3", "A3");
  tick(5000);
  EXPECT_TRUE(Logged(soon));
  tick(kSecondLookMs);
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("3")));
  EXPECT_FALSE(Logged("file A3"));
  bridge.StartPause();

  only("2", "A2");
  tick(5000);
  engine.details.push_back({{"SN", "202"}, {"BSN", "2"}, {"DNO", "A2"}, {"DATA1", "d"}});  // its next drug
  engine.counts[MarkDetailsRead("N", "DNO", "1", "A2", "2", {"201", "202"})] = 2;
  tick(kSecondLookMs);
  EXPECT_FALSE(Logged("run " + MarkHeaderHandled("2")));
  EXPECT_EQ(window.lines, std::vector<std::string>{kDrugsArrivingMarker});
  EXPECT_NE(logFolder.All().find("醫院系統是逐筆分開儲存處方的 (處方 DNO=A2 的藥品在讀取之後才出現或改變): "
                                 "之後每筆處方的藥品資料要 4 秒不變才包藥"),
            std::string::npos);
  tick(5000);
  EXPECT_TRUE(Logged("file A2"));  // the same rows a poll later

  only("4", "A4");
  tick(5000);
  EXPECT_FALSE(Logged(soon));  // row by row now: no second look
  EXPECT_FALSE(Logged("file A4"));
  tick(5000);
  EXPECT_TRUE(Logged("file A4"));
}

// Killed after two markings, before the record heard that their lines were written, and with
// only the first line in the log: the next start fills in the second from the record, and never
// writes the first again.
TEST_F(BridgeTest, AMarkingWhoseLineAKillTookIsFilledInOnce) {
  record.Recover();
  ToRunning();
  AddPendingOrder("1", "A1");
  AddPendingOrder("2", "A2");
  bridge.Tick();
  // What the kill left: the record without its words on the log, the log without order 2.
  std::string recordText = recordFile.disk + recordFile.pending;
  for (size_t logged; (logged = recordText.find("L\t")) != std::string::npos;)
    recordText.erase(logged, recordText.find("\r\n", logged) + 2 - logged);
  recordFile.disk = recordText;
  recordFile.pending.clear();
  std::string& day = logFolder.days.begin()->second;
  const std::string line2 = "訂單 SN=2 DNO=A2 機台=1 已輸出並標記 1藥 檔案=c:\\mps\\ocsdata\\A2.txt";
  const size_t at = day.find(line2);
  ASSERT_NE(at, std::string::npos) << day;
  day.erase(day.rfind("\r\n", at) + 2, day.find("\r\n", at) - day.rfind("\r\n", at));
  EXPECT_EQ(record.Recover().unlogged, 2u);
  bridge.CatchUpLog();
  const std::string text = logFolder.All();
  EXPECT_NE(text.find(line2 + " (程式在寫入日誌前中斷,此行由訂單紀錄補記,標記於 2022-01-21 14:03:09)"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("SN=1 DNO=A1", text.find("SN=1 DNO=A1") + 1), std::string::npos) << "told twice: " << text;
  EXPECT_EQ(record.Recover().unlogged, 0u);  // the record has heard
}

// A warning told once that comes while a box nobody answered is open is not lost with it: in the
// log at once, and shown by the first tick after the box has closed, once.
TEST_F(BridgeTest, AWarningThatComesWhileABoxIsOpenIsShownOnceItCloses) {
  ToRunning();
  AddPendingOrder("1", "A1");
  engine.counts[MarkHeaderHandled("1")] = -1;  // held scan after scan
  window.errorBoxOpen = true;
  std::vector<int> boxesAt;
  for (int seconds = 0; seconds <= 400; seconds += 5) {
    if (seconds == 350) window.errorBoxOpen = false;
    try {
      bridge.Tick();
    } catch (const Error& error) {
      boxesAt.push_back(seconds);
      EXPECT_EQ(std::string(error.what()).find("有 1 筆處方已超過 5 分鐘沒有包藥"), 0u) << error.what();
    }
    clock.Advance(5);
  }
  EXPECT_EQ(boxesAt, std::vector<int>{350});
  EXPECT_NE(logFolder.All().find("警告(已有視窗開啟,關閉後顯示): 有 1 筆處方已超過 5 分鐘沒有包藥"), std::string::npos);
}

TEST_F(BridgeTest, AWaitForALockIsNeitherARefusalNorALostConnection) {
  ToRunning();
  for (const char* sn : {"1", "2", "3"}) AddPendingOrder(sn, std::string("A") + sn);
  engine.busy = true;
  engine.openError = "canceling statement due to lock timeout";
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_EQ(window.lines, (std::vector<std::string>{kTableBusyLine}));
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_FALSE(bridge.Reconnecting());
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
  EXPECT_EQ(dropped, 0);
  EXPECT_FALSE(Logged("connect"));
  EXPECT_NE(logFolder.All().find("資料表被其他程式鎖定,這次略過: canceling statement due to lock timeout"),
            std::string::npos);

  engine.openError.clear();
  engine.refused = {MarkHeaderHandled("2")};
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_EQ(window.lines, (std::vector<std::string>{"   1藥(*)", "   1藥(*)" + std::string(kLockedMarker),
                                                   "   1藥(*)"}));
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("3")));
  ASSERT_EQ(window.outcomes.size(), 3u);  // none for the skipped scan
  EXPECT_EQ(window.outcomes[1].kind, OrderOutcome::Kind::kRefused);
  EXPECT_TRUE(window.outcomes[1].busy);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(logFolder.All().find("連線中斷"), std::string::npos);
}

// The connection lost while Running, and nobody at the console: the bridge tries again by itself,
// at every tick at first and less and less often, up to once a minute, with the time of the next
// try in the caption; one box tells of it, the ticks go on under it, and the log keeps the
// outage's start, each change of its reason and its end. Once the database answers, the bridge
// runs again and writes what waited, in the same tick.
TEST_F(BridgeTest, ALostConnectionWhileRunningComesBackByItself) {
  ToRunning();
  const std::string headers = "open " + HeaderQuery("N", "1");
  const std::string lost = "server closed the connection unexpectedly";
  engine.openError = lost;
  engine.connectionLost = true;
  bridge.Tick();
  EXPECT_TRUE(Logged("error notice outage " + std::string(kOutageBoxText) + lost));  // one box tells of it
  EXPECT_EQ(Count(headers), 2);  // the scan's, and a try at once
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_TRUE(bridge.Reconnecting());
  EXPECT_EQ(window.statusCaption, std::string(kReconnectingCaption) + "14.03.14");
  EXPECT_EQ(window.trayCaption, window.statusCaption);  // the tray says the same
  EXPECT_EQ(window.lines, (std::vector<std::string>{lost}));
  EXPECT_TRUE(window.timerRunning);
  EXPECT_TRUE(window.awake);

  window.errorBoxOpen = true;  // nobody answers it
  std::vector<int> tries;
  for (int second = 5; second <= 120; second += 5) {
    clock.Advance(5);
    // The server is back, but refuses the login for a while (someone changed the password).
    if (second == 40) engine.openError = "password authentication failed";
    log.clear();
    bridge.Tick();
    if (Logged(headers)) tries.push_back(second);
  }
  EXPECT_EQ(tries, (std::vector<int>{5, 10, 15, 20, 30, 50, 90}));
  EXPECT_EQ(window.statusCaption, std::string(kReconnectingCaption) + "14.05.39");  // 150 s after the loss
  EXPECT_EQ(window.lines, (std::vector<std::string>{"password authentication failed"}));
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_FALSE(Logged("connect"));  // never the start action, whose box would hold the ticks

  engine.openError.clear();
  AddPendingOrder("7", "A7");
  for (int second = 125; second <= 150; second += 5) {
    clock.Advance(5);
    bridge.Tick();
    EXPECT_EQ(Count("file A7"), second == 150 ? 1 : 0) << second;
  }
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_FALSE(bridge.Reconnecting());
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("7")));
  EXPECT_TRUE(Logged("closed outage: 已重新連線"));  // its box says what is over
  EXPECT_TRUE(window.openNotices.empty());

  const std::string text = logFolder.All();
  for (const std::string& line :
       {"連線中斷: " + lost, std::string("自動重新連線開始"), "重新連線失敗 (第1次): " + lost,
        std::string("重新連線失敗 (第7次): password authentication failed"),
        std::string("已重新連線: 中斷 150 秒, 嘗試 9 次"),
        std::string("狀態 執行 機台=1 輸出位置=c:\\mps\\ocsdata (自動重新連線)")})
    EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line;
  size_t failures = 0;
  for (size_t at = text.find("重新連線失敗"); at != std::string::npos; at = text.find("重新連線失敗", at + 1))
    ++failures;
  EXPECT_EQ(failures, 2u);  // the first, and the change of reason: not every try
}

// Staff's pause stops the reconnecting: Disconnected, no more tries (the timer stopped), the
// console free to sleep; the start button connects as before. The outage's box, due while
// another box was open, comes once that one is closed, and only once.
// A login the server refuses (a password changed or expired) is never tried again by itself:
// under a lockout policy every try counts against the account all the consoles share. One box
// and the caption say so; the start button tries again.
TEST_F(BridgeTest, ARefusedLoginStopsTheTriesUntilTheStartButton) {
  ToRunning();
  engine.openError = "gone";
  engine.connectionLost = true;
  bridge.Tick();
  EXPECT_EQ(window.openNotices, std::vector<std::string>{kOutageTopic});
  ASSERT_TRUE(bridge.Reconnecting());
  engine.openError = "FATAL:  password authentication failed for user \"turkey\"";
  engine.loginRefused = true;
  clock.Advance(5);
  log.clear();
  try {
    bridge.Tick();
    ADD_FAILURE() << "no box";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), kLoginRefusedBoxText + engine.openError);
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "open " + HeaderQuery("N", "1")), 1);  // one try
  EXPECT_FALSE(bridge.Reconnecting());
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_FALSE(window.timerRunning);
  EXPECT_FALSE(window.awake);
  EXPECT_EQ(window.statusCaption, kLoginRefusedCaption);
  EXPECT_EQ(window.buttonCaption, "啟用");
  EXPECT_TRUE(window.openNotices.empty());  // the outage's box gives way to the login's
  EXPECT_NE(logFolder.All().find("資料庫拒絕登入, 不再自動重新連線: FATAL:  password authentication failed"),
            std::string::npos);
  // A tick queued before the timer stopped tries nothing, and shows no second box.
  log.clear();
  clock.Advance(60);
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_TRUE(log.empty());
  // The password mended: the start button connects and runs.
  engine.openError.clear();
  engine.loginRefused = false;
  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_TRUE(window.timerRunning);
}

// The window answers while a reconnecting try waits on the server: a pause pressed then takes
// effect before the backlog that waited for the connection is packed, not after it.
TEST_F(BridgeTest, APauseAskedDuringAReconnectingTryComesBeforeAnyOrder) {
  ToRunning();
  engine.openError = "gone";
  engine.connectionLost = true;
  bridge.Tick();
  ASSERT_TRUE(bridge.Reconnecting());
  AddPendingOrder("7", "A7");
  engine.openError.clear();
  engine.onOpen = [this] { bridge.StartPause(); };
  clock.Advance(5);
  bridge.Tick();
  EXPECT_EQ(bridge.State(), OperatingState::kPaused);
  EXPECT_EQ(Count("file A7"), 0);
  EXPECT_FALSE(window.runningMarked);
  bridge.Tick();  // the next tick lists and marks it, Paused: no file
  EXPECT_EQ(Count("file A7"), 0);
}

TEST_F(BridgeTest, ThePauseButtonStopsTheReconnecting) {
  ToRunning();
  window.errorBoxOpen = true;
  engine.openError = "gone";
  engine.connectionLost = true;
  EXPECT_NO_THROW(bridge.Tick());
  EXPECT_TRUE(window.openNotices.empty());
  window.errorBoxOpen = false;
  clock.Advance(5);
  bridge.Tick();
  EXPECT_EQ(window.openNotices, std::vector<std::string>{kOutageTopic});
  clock.Advance(5);
  bridge.Tick();
  EXPECT_EQ(window.openNotices, std::vector<std::string>{kOutageTopic});  // once only
  ASSERT_TRUE(bridge.Reconnecting());

  log.clear();
  bridge.StartPause();
  EXPECT_FALSE(bridge.Reconnecting());
  EXPECT_EQ(bridge.State(), OperatingState::kDisconnected);
  EXPECT_EQ(log, (std::vector<std::string>{"closed outage: 停止自動重新連線", "timer off"}));
  EXPECT_FALSE(window.runningMarked);
  EXPECT_FALSE(window.timerRunning);
  EXPECT_FALSE(window.awake);
  EXPECT_EQ(window.statusCaption, "斷線狀態");
  EXPECT_EQ(window.buttonCaption, "啟用");
  const std::string text = logFolder.All();
  EXPECT_NE(text.find("自動重新連線停止: 中斷 10 秒, 嘗試 3 次\r\n"), std::string::npos);
  EXPECT_NE(text.find("狀態 斷線 (啟用/停滯按鈕)\r\n"), std::string::npos);

  engine.openError.clear();
  log.clear();
  bridge.StartPause();
  EXPECT_EQ(log, (std::vector<std::string>{"connect", "timer on"}));
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
}

TEST_F(BridgeTest, ClearAllMarksEverythingThenScans) {
  ToRunning();
  const std::string headers = "open " + HeaderQuery("N", "1");
  bridge.ClearAll();
  EXPECT_EQ(log, (std::vector<std::string>{headers, "run " + ClearAllPending("N", "1"), headers, leftBehind_}));
  EXPECT_FALSE(window.clearAllEnabled);

  // Each order cleared gets no bag, so each is named in the daily log, once the statement has
  // worked. A failed statement is the error box's: no order is told cleared, and no scan follows.
  AddPendingOrder("1", "A1");
  AddPendingOrder("2", "A2");
  engine.runError = "denied";
  log.clear();
  EXPECT_THROW(bridge.ClearAll(), Error);
  EXPECT_EQ(log, (std::vector<std::string>{headers, "run " + ClearAllPending("N", "1")}));
  EXPECT_EQ(logFolder.All().find("清空全部,"), std::string::npos);

  engine.runError.clear();
  log.clear();
  logFolder.days.clear();
  bridge.ClearAll();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "run " + ClearAllPending("N", "1"));
  const std::string text = logFolder.All();
  const size_t first = text.find("訂單 SN=1 DNO=A1 機台=1 清空全部,標記為已處理,未輸出檔案\r\n");
  const size_t second = text.find("訂單 SN=2 DNO=A2 機台=1 清空全部,標記為已處理,未輸出檔案\r\n");
  const size_t count = text.find("清空全部 機台=1 清除 1 筆");
  ASSERT_NE(count, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, count);
}

// An order in flight is not told cleared: the machine may have its file. The scan after the
// statement tells its fate. A list that cannot be read does not stop the clear-all: it is the
// staff's way out of a backlog the scans cannot get through.
TEST_F(BridgeTest, ClearAllTellsNoOrderInFlightClearedAndNeedsNoList) {
  ToRunning();
  AddPendingOrder("1", "A1");
  engine.refused = {MarkHeaderHandled("1")};
  EXPECT_THROW(bridge.Tick(), Error);  // its file placed, its marking refused
  engine.refused.clear();
  engine.results[HeaderQuery("N", "1")].clear();
  AddPendingOrder("1", "A1");
  AddPendingOrder("2", "A2");
  window.outcomes.clear();
  logFolder.days.clear();
  bridge.ClearAll();
  const std::string text = logFolder.All();
  EXPECT_EQ(text.find("SN=1 DNO=A1 機台=1 清空全部"), std::string::npos);
  EXPECT_NE(text.find("SN=2 DNO=A2 機台=1 清空全部"), std::string::npos);

  engine.openError = "row 7: invalid character value";
  log.clear();
  logFolder.days.clear();
  EXPECT_NO_THROW(bridge.ClearAll());
  EXPECT_TRUE(Logged("run " + ClearAllPending("N", "1")));
  EXPECT_NE(logFolder.All().find("清空全部前無法列出訂單: row 7: invalid character value"), std::string::npos);
}

// The row count of a marking decides an order's fate (0: withdrawn; fewer drugs: changed), so a
// count that cannot be right is never taken: the order is rolled back and waits, with words that
// say why, as SQL Server's answers can make it: a count the driver cannot give (NOCOUNT set at
// the server), 0 while the header is still pending, two headers under one SN. Only the count
// that is the statement's own packs the order.
TEST_F(BridgeTest, AnOrderIsNeverTakenOnACountThatCannotBeRight) {
  const std::string header = MarkHeaderHandled("1");
  const std::string drugs = MarkDetailsRead("N", "DNO", "1", "A1", "1", {"101"});
  const std::string stillPending = PendingHeader("1");
  struct Case {
    const char* what;
    std::string statement;
    long count;
    bool headerPending;  // what a look at the header after the marking finds
    const char* marker;
    const char* box;  // in the box, or "" for none
  } cases[] = {
      /* 0 */ {"no count for the header", header, -1, true, kCountsOffMarker, ""},
      /* 1 */ {"no count for the drugs", drugs, -1, true, kCountsOffMarker, ""},
      /* 2 */ {"no header changed, still pending", header, 0, true, kCountsOffMarker, ""},
      /* 3 */ {"no header changed, withdrawn", header, 0, false, kNoLongerPendingMarker, ""},
      /* 4 */ {"two headers under its SN", header, 2, true, kSharedSnMarker, "SN 都是 1"},
      /* 5 */ {"fewer drugs than in the bag", drugs, 0, true, kDrugsArrivingMarker, ""},
      /* 6 */ {"the statement's own count", header, 1, true, "(*)", ""},
  };
  ToRunning();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.results.clear();
    engine.counts = {{c.statement, c.count}};
    AddPendingOrder("1", "A1");
    if (c.headerPending) engine.results[stillPending] = {{{"SN", "1"}}};
    files.files.clear();
    const int commits = engine.commits;
    std::string box;
    try {
      bridge.Tick();
    } catch (const Error& error) {
      box = error.what();
    }
    ASSERT_EQ(window.lines.size(), 1u);
    EXPECT_NE(window.lines[0].find(c.marker), std::string::npos) << window.lines[0];
    const bool packed = std::string(c.marker) == "(*)";
    EXPECT_EQ(engine.commits - commits, packed ? 1 : 0);
    EXPECT_EQ(files.files.size(), packed ? 1u : 0u);
    EXPECT_EQ(box.find(c.box) != std::string::npos && !box.empty(), *c.box != 0) << box;
  }
}

// A count wrong for every order of a scan is not the orders' doing but the table's (a trigger
// that reports its own counts, NOCOUNT at the server): one box that says so, not one per order,
// and not again while it lasts.
TEST_F(BridgeTest, CountsWrongForEveryOrderAreToldOnceAsTheTablesFault) {
  ToRunning();
  for (const char* sn : {"1", "2", "3"}) {
    AddPendingOrder(sn, std::string("A") + sn);
    engine.counts[MarkHeaderHandled(sn)] = 2;
  }
  std::vector<std::string> boxes;
  for (int scan = 0; scan < 2; ++scan) {
    try {
      bridge.Tick();
      boxes.push_back("");
    } catch (const Error& error) {
      boxes.push_back(error.what());
    }
  }
  EXPECT_NE(boxes[0].find("觸發程序"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("SN 都是"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], "");
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(engine.commits, 0);
}

// A second installation for a machine or folder another running copy serves: it neither scans
// nor clears, says which copy serves it once however many ticks find it so, and takes over once
// that copy has gone.
TEST_F(BridgeTest, AMachineServedByAnotherCopyIsLeftToIt) {
  AddPendingOrder("7", "A7");
  ToRunning();
  claims.holder = "C:\\KORVA\\KORVAvsJVM.exe";
  for (int tick = 0; tick < 3; ++tick) bridge.Tick();
  bridge.ClearAll();
  EXPECT_EQ(claims.claimed.back(), "N 1 c:\\mps\\ocsdata");
  EXPECT_EQ(window.lines, (std::vector<std::string>{std::string(kServedElsewhereLine) + claims.holder}));
  EXPECT_EQ(log, (std::vector<std::string>{"timer off",
                                           "message 此包藥機(機台:1)或輸出位置已由另一個程式服務:\r\n" + claims.holder +
                                               "\r\n它結束前本程式不處理任何訂單",
                                           "timer on", "timer off", "timer on", "timer off", "timer on"}));
  claims.holder.clear();
  bridge.Tick();
  EXPECT_TRUE(Logged("file A7"));
  EXPECT_TRUE(Logged("run " + MarkHeaderHandled("7")));
}

// A claim that fails is a failure, said as such: nothing is scanned, marked or cleared, and
// nothing reads as another copy serving the machine.
TEST_F(BridgeTest, AClaimThatFailsStopsTheMachineAndSaysWhy) {
  AddPendingOrder("7", "A7");
  ToRunning();
  claims.failure = "claim refused";
  EXPECT_THROW(bridge.Tick(), Error);
  EXPECT_THROW(bridge.ClearAll(), Error);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"claim refused"}));
  EXPECT_EQ(log, (std::vector<std::string>{"timer off", "timer on"}));  // no statement, no file
  claims.failure.clear();
  bridge.Tick();
  EXPECT_TRUE(Logged("file A7"));
}

// The window answers between the orders of a scan; what it is asked there must neither enter a
// second scan nor cut an order between its file and its marking.
class BetweenOrdersTest : public BridgeTest {
 protected:
  BetweenOrdersTest() {
    AddPendingOrder("1", "A1");
    AddPendingOrder("2", "A2");
    AddPendingOrder("3", "A3");
  }
  // Runs `action` once, when the window first answers (after the first order).
  void AfterFirstOrder(std::function<void()> action) {
    window.onBetweenOrders = [this, action] {
      if (window.ordersAnswered == 1) action();
    };
  }
  // One order's steps: its details read, its rows taken, its file placed, the commit.
  std::vector<std::string> Order(const std::string& sn, const std::string& dno, bool file = true) {
    std::vector<std::string> steps = Taking(sn, dno, file);
    if (file) steps.push_back("file " + dno);
    steps.push_back("commit");
    return steps;
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  const std::string headers_ = "open " + HeaderQuery("N", "1");
  const std::string all_ = ReadBatch({"A1", "A2", "A3"});  // the three orders' details, read at once
};

TEST_F(BetweenOrdersTest, ATickOrAScanAskedMeanwhileIsNotRun) {
  ToRunning();
  AfterFirstOrder([this] {
    EXPECT_TRUE(bridge.Scanning());
    bridge.Tick();
    bridge.Tick();
  });
  bridge.Tick();
  EXPECT_FALSE(bridge.Scanning());
  EXPECT_EQ(log, Join({{"timer off", headers_, all_}, Order("1", "A1"), Order("2", "A2"), Order("3", "A3"),
                       {leftBehind_, "timer on"}}));
  EXPECT_EQ(window.ordersAnswered, 3);
  EXPECT_FALSE(window.waitingListOpen);
}

TEST_F(BetweenOrdersTest, APauseStopsTheScanAfterTheOrderAtHandThenTakesEffect) {
  ToRunning();
  AfterFirstOrder([this] {
    bridge.StartPause();
    EXPECT_EQ(bridge.State(), OperatingState::kRunning);  // not inside the scan
  });
  bridge.Tick();
  EXPECT_EQ(log, Join({{"timer off", headers_, all_}, Order("1", "A1"), {"timer on"}}));
  EXPECT_EQ(bridge.State(), OperatingState::kPaused);
  // The next tick takes up the orders left, Paused: listed and marked, no file.
  window.onBetweenOrders = nullptr;
  log.clear();
  bridge.Tick();
  EXPECT_EQ(log, Join({{"timer off", headers_, all_}, Order("1", "A1", false), Order("2", "A2", false),
                       Order("3", "A3", false), {leftBehind_, "timer on"}}));
}

// Whatever is typed or chosen while a scan runs counts from the next scan: every statement and
// file of a scan uses the family's link, the machine number and the folder it started with.
TEST_F(BridgeTest, AScanKeepsTheSettingsItStartedWith) {
  struct Case {
    const char* family;
    const char* link;
  } cases[] = {{"N", "DNO"}, {"2", "DNO"}, {"N", "BSN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.link);
    engine.results.clear();
    engine.details.clear();
    window.family = c.family;
    window.linkField = c.link;
    window.machine = "1";
    window.exportDir = "c:\\mps\\ocsdata";
    for (const char* sn : {"1", "2"}) {
      const std::string dno = std::string("A") + sn;
      engine.results[HeaderQuery(c.family, "1")].push_back({{"SN", sn}, {"DNO", dno}, {"DATA1", "x"}});
      AddDetail(sn, dno);
    }
    Bridge own(engine, files, clock, fileSystem, window, record, claims, dailyLog, background);
    own.SetDetailSettling(DetailSettling(0, 0));
    own.StartPause();
    ASSERT_EQ(own.State(), OperatingState::kRunning);
    window.onBetweenOrders = [this] {
      window.machine = "2";
      window.linkField = window.linkField == "DNO" ? "BSN" : "DNO";
      window.exportDir = "d:\\elsewhere";
    };
    files.files.clear();
    log.clear();
    own.Tick();
    window.onBetweenOrders = nullptr;
    EXPECT_TRUE(Logged(ReadBatch(c.link == std::string("DNO") ? std::vector<std::string>{"A1", "A2"}
                                                              : std::vector<std::string>{"1", "2"},
                                 c.family, c.link)));
    ASSERT_EQ(files.files.size(), 2u);
    for (const RecordingSink::File& file : files.files) {
      EXPECT_EQ(file.folder, "c:\\mps\\ocsdata");
      EXPECT_NE(file.text.find("d"), std::string::npos) << "the order's details were lost";
    }
  }
}

// A connect whose failure box is open while the start button is pressed again (a box with no
// owner, the window restored from the tray): the state ends as the inner press left it, never
// flipped to Paused by the outer one going on with what it read before the box.
TEST_F(BridgeTest, AStartPressedInsideTheConnectBoxIsNotUndone) {
  window.connects = false;
  window.onConnect = [this] {
    window.onConnect = nullptr;
    window.connects = true;
    bridge.StartPause();  // the inner press connects
    window.connects = false;
  };
  bridge.StartPause();
  EXPECT_EQ(bridge.State(), OperatingState::kRunning);
  EXPECT_EQ(window.statusCaption, "執行狀態 機台:1");
}

TEST_F(BetweenOrdersTest, AStopEndsTheScanAfterTheOrderAtHand) {
  ToRunning();
  AfterFirstOrder([this] { bridge.StopScan(); });
  bridge.Tick();
  EXPECT_EQ(log, Join({{"timer off", headers_, all_}, Order("1", "A1"), {"timer on"}}));
  EXPECT_FALSE(window.waitingListOpen);
  // The rest wait for the next scan, which runs them whole.
  log.clear();
  bridge.Tick();
  EXPECT_EQ(log, Join({{"timer off", headers_, all_}, Order("1", "A1"), Order("2", "A2"), Order("3", "A3"),
                       {leftBehind_, "timer on"}}));

  // Asked with no scan under way, it is forgotten.
  bridge.StopScan();
  log.clear();
  bridge.Tick();
  EXPECT_EQ(window.ordersAnswered, 1 + 3 + 3);
}

TEST_F(BetweenOrdersTest, AClearAllWaitsForTheScanToStopThenRuns) {
  ToRunning();
  AfterFirstOrder([this] {
    bridge.ClearAll();
    EXPECT_TRUE(bridge.Scanning());
  });
  bridge.Tick();
  // No order it clears is written after it: the scan stops first, then the statement and a
  // scan of what is left.
  // (The timer runs again before it: a box it opened would let the ticks go on.)
  EXPECT_EQ(log, Join({{"timer off", headers_, all_}, Order("1", "A1"),
                       {"timer on", headers_, "run " + ClearAllPending("N", "1"), headers_, all_}, Order("1", "A1"),
                       Order("2", "A2"), Order("3", "A3"), {leftBehind_}}));
}

}  // namespace

namespace {

// The status caption while Running says what the scans do: the machine number they use, taken
// over from the box at the next scan; another copy serving the machine; no file reaching it.
TEST_F(BridgeTest, TheRunningCaptionSaysWhatTheScansDo) {
  ToRunning();
  struct Step {
    const char* machine;
    const char* holder;  // another copy's path, or ""
    bool fileFails;
    const char* caption;
  } steps[] = {
      {"2", "", false, "執行狀態 機台:2"},                     // 1: the machine number changed
      {"2", "C:\\KORVA2\\KORVAvsJVM.exe", false, kServedElsewhereCaption},  // 2
      {"2", "", false, "執行狀態 機台:2"},                     // 3: the other copy ended
      {"2", "", true, kNoFilesCaption},                        // 4: the export folder refuses the file
      {"2", "", false, "執行狀態 機台:2"},                     // 5: and takes it again
  };
  for (const Step& step : steps) {
    window.machine = step.machine;
    claims.holder = step.holder;
    AddPendingOrder("7", "A7");
    engine.results[HeaderQuery("N", "2")] = engine.results[HeaderQuery("N", "1")];
    engine.results[DetailQuery("N", "DNO", "2", "A7", "7")] = {{{"DATA1", "d"}}};
    files.failNext = step.fileFails;
    try {
      bridge.Tick();
    } catch (const Error&) {
      EXPECT_TRUE(step.fileFails) << step.caption;
    }
    EXPECT_EQ(window.statusCaption, step.caption);
    EXPECT_EQ(window.trayCaption, step.caption);
    engine.results.clear();
  }
  EXPECT_NE(logFolder.All().find("機台號碼變更: 1 -> 2"), std::string::npos);
}

// A box about a file names the folder and the order, and says on its last line what to do.
TEST_F(BridgeTest, AFileThatCannotBeWrittenIsNamedWithItsOrderAndWhatToDo) {
  ToRunning();
  AddPendingOrder("7", "A7");
  files.failNext = true;  // the disk is full
  log.clear();
  bridge.Tick();
  EXPECT_TRUE(Logged("error notice files 交換檔無法寫入 c:\\mps\\ocsdata (訂單 DNO=A7 SN=7): I/O error 112\r\n"
                     "磁碟已滿: 請清出此磁碟的空間 (刪除不要的檔案), 之後本程式自動補做"));
  EXPECT_EQ(window.statusCaption, kNoFilesCaption);
  // The next scan writes it: the box says what is no longer so, and closes.
  bridge.Tick();
  EXPECT_EQ(Count("file A7"), 1);
  EXPECT_TRUE(Logged("closed files: 交換檔又能寫入"));
  EXPECT_TRUE(window.openNotices.empty());
  struct Case {
    const char* error;
    bool folderExists;
    const char* advice;
  } cases[] = {
      {"File access denied", true, "沒有寫入權限: 請資訊人員給使用者此資料夾的「修改」權限"},
      {"Invalid filename", false, "資料夾不存在或網路磁碟未連上: 請檢查資料夾及網路分享, 之後本程式自動補做"},
      {"I/O error 53", true, "資料夾不存在或網路磁碟未連上: 請檢查資料夾及網路分享, 之後本程式自動補做"},
      {"Sharing violation", true, "檔案被其他程式占用: 請資訊人員檢查防毒或備份程式"},
      {"I/O error 1117", true, "請資訊人員檢查此資料夾的空間、權限及網路連線"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFaultAdvice(c.error, c.folderExists), c.advice) << c.error;
  // The record's own text names the record: the order goes with its first line.
  OrderOutcome order{OrderOutcome::Kind::kFailed, "7", "A7", "1"};
  EXPECT_EQ(FileFaultBox("無法寫入訂單紀錄檔 C:\\K\\KORVAvsJVM.pending: Disk full\r\n修復前不輸出任何交換檔", &order,
                         "c:\\out", true, true),
            "無法寫入訂單紀錄檔 C:\\K\\KORVAvsJVM.pending: Disk full (訂單 DNO=A7 SN=7)\r\n修復前不輸出任何交換檔\r\n"
            "磁碟已滿: 請清出此磁碟的空間 (刪除不要的檔案), 之後本程式自動補做");
}

// An order refused for 30 scans, then marked: two lines in the log, the second saying how long
// it waited. A connect that fails says why.
TEST_F(BridgeTest, ARefusedOrderIsLoggedWhenRefusedAndWhenMarkedWithHowLongItWaited) {
  ToRunning();
  AddPendingOrder("7", "A7");
  engine.refused = {MarkHeaderHandled("7")};
  window.errorBoxOpen = true;  // the first box stays open all night
  for (int scan = 0; scan < 30; ++scan) {
    bridge.Tick();
    clock.Advance(5);
  }
  engine.refused.clear();
  bridge.Tick();
  std::vector<std::string> lines;
  const std::string all = logFolder.All();
  for (size_t at = 0; (at = all.find("訂單 SN=7 ", at)) != std::string::npos; ++at)
    lines.push_back(all.substr(at, all.find("\r\n", at) - at));
  ASSERT_EQ(lines.size(), 2u) << all;
  EXPECT_EQ(lines[0].find("訂單 SN=7 DNO=A7 機台=1 資料庫拒絕,待下次"), 0u);
  EXPECT_EQ(lines[1].find("訂單 SN=7 DNO=A7 機台=1 已輸出並標記"), 0u);
  EXPECT_NE(lines[1].find("(之前資料庫拒絕 30 次掃描, 14:03:09 起 2分30秒)"), std::string::npos);

  bridge.StartPause();  // Paused
  engine.openError = "server gone";
  window.connects = false;
  window.errorBoxOpen = false;
  bridge.Tick();
  EXPECT_NE(logFolder.All().find("連線失敗 (掃描失敗後重新連線): connection failed"), std::string::npos);
}

}  // namespace
