// How fast a scan turns pending orders into files, and what a scan costs when nothing is
// pending (the bridge runs one every 5 seconds for days), against a real database.
//
//   scan_bench sqlite|postgres [ORDERS] [DETAILS]
//
// Prints orders per second for one scan of ORDERS pending JVM orders of DETAILS details each,
// each file staged, flushed and renamed into a temporary folder as the program does, with the
// record of orders in flight beside it, and the mean time of an idle scan. The data source tavoDSN and the PostgreSQL server come from scripts/test-servers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/odbc_order_engine.h"
#include "app/scan.h"
#include "base/error.h"
#include "db/query.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

double Seconds(Stopwatch::time_point since) {
  return std::chrono::duration<double>(Stopwatch::now() - since).count();
}

// The time of the files' names does not matter here: each order has a name of its own.
struct FixedClock : Clock {
  LocalTime Now() const override { return {2022, 1, 21, 14, 3, 9}; }
  std::string TimeSeparator() const override { return ":"; }
  std::int64_t SteadyMs() const override { return 0; }
};

// Files as the program makes them: under a staging name of their own in the folder, written
// whole and flushed, then renamed, never over a file already there, to the name the machine
// reads, the rename itself on disk before the order is marked.
class DiskFiles : public ExchangeFileSink {
 public:
  ExchangeFilePaths PathsFor(const std::string& folder, const std::string& dno, const std::string& sn) const override {
    // The program's names, with the separator of the system the benchmark runs on.
    return {dno, folder + "/.KORVA-" + sn + ".part", folder + "/" + dno + ".txt"};
  }
  void StageJvmFile(const ExchangeFilePaths& paths, const std::string& text) override { Stage(paths.staged, text); }
  void StageLineFile(const ExchangeFilePaths& paths, const std::vector<std::string>& lines) override {
    Stage(paths.staged, LineFileContent(lines));
  }
  Placement Place(const std::string& staged, const std::string& final) override {
    if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return {Placement::Kind::kNameTaken, ""};
      // Renamed already, as the program's writer counts it.
      if (errno == ENOENT) return {Placement::Kind::kPlaced, final};
      throw Error("cannot rename " + staged + " to " + final);
    }
    const std::string folder = final.substr(0, final.rfind('/'));
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const bool synced = dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) close(dir);
    if (!synced) throw Error("cannot put the rename of " + final + " on disk");
    return {Placement::Kind::kPlaced, final};
  }

 private:
  static void Stage(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) {
      unlink(path.c_str());
      throw Error("cannot write " + path);
    }
  }
};

// The record of orders in flight on disk, each durable change flushed as the program's is.
class DiskRecord : public RecordFile {
 public:
  explicit DiskRecord(std::string path)
      : path_(std::move(path)), fd_(open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {
    if (fd_ < 0) throw Error("cannot open " + path_);
  }
  ~DiskRecord() override { close(fd_); }
  std::string Name() const override { return path_; }
  std::string Read() override { return ""; }
  void Append(const std::string& bytes, bool durable) override {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || (durable && fsync(fd_) != 0))
      throw Error("cannot write the record");
  }
  bool Replace(const std::string& bytes) override {
    if (ftruncate(fd_, 0) != 0 || write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd_) != 0)
      throw Error("cannot write the record anew");
    return true;
  }

 private:
  std::string path_;
  int fd_;
};

// The files as they are on disk, as the record sees them.
struct DiskFileSystem : FileSystem {
  bool DirectoryExists(const std::string& path) const override {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  Presence FileState(const std::string& path) const override {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return Presence::kPresent;
    return errno == ENOENT ? Presence::kAbsent : Presence::kUnknown;
  }
  Removal RemoveFile(const std::string& path) const override {
    return unlink(path.c_str()) == 0 || errno == ENOENT ? Removal::kGone : Removal::kFailed;
  }
  std::string Absolute(const std::string& path) const override { return path; }
  Probe ProbeFolder(const std::string&) const override { return {}; }
};

struct NullView : ScanView {
  void ClearWaitingList() override { lines = 0; }
  void AddWaitingLine(const std::string&) override { ++lines; }
  void EndWaitingList() override {}
  void BetweenOrders() override {}
  void SetLastCheck(const std::string&) override {}
  void SetClearAllEnabled(bool) override {}
  int lines = 0;
};

void Configure(Database& db, const std::string& backend) {
  if (backend == "sqlite") {
    db.SetAliasName("tavoDSN");
    return;
  }
  const char* socket = std::getenv("KORVA_PG_SOCKET");
  if (!socket) throw Error("KORVA_PG_SOCKET is not set: run through scripts/bench");
  db.SetDriverName("MSSQL");
  db.Params() = {"DATABASE NAME=KORVA", std::string("SERVER NAME=") + socket, "USER NAME=turkey",
                 "PASSWORD=quillmar"};
}

void FillTable(Database& db, int orders, int details) {
  Query q(db);
  q.RunStatement("DROP TABLE IF EXISTS MedicineBAG2");
  q.RunStatement("CREATE TABLE MedicineBAG2 (SN integer PRIMARY KEY, BSN integer, KIND char(1), ST char(1), "
                 "flag2 char(1), FLAG3 varchar(10), DNO varchar(30), DATA1 varchar(4000))");
  q.RunStatement("BEGIN");
  const std::string header(200, 'H'), detail(22, 'D');
  int sn = 1;
  for (int order = 0; order < orders; ++order) {
    const int headerSn = sn;
    const std::string dno = "R" + std::to_string(order);
    q.RunStatement("INSERT INTO MedicineBAG2 VALUES (" + std::to_string(sn++) + ", NULL, 'H', '1', 'N', '1', '" + dno +
                   "', '" + header + "')");
    for (int d = 0; d < details; ++d)
      q.RunStatement("INSERT INTO MedicineBAG2 VALUES (" + std::to_string(sn++) + ", " + std::to_string(headerSn) +
                     ", 'D', '1', 'N', '1', '" + dno + "', '" + detail + "')");
  }
  q.RunStatement("COMMIT");
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_bench sqlite|postgres [ORDERS] [DETAILS]\n");
    return 2;
  }
  const std::string backend = argv[1];
  const int orders = argc > 2 ? std::atoi(argv[2]) : 500;
  const int details = argc > 3 ? std::atoi(argv[3]) : 3;

  char folderTemplate[] = "/tmp/korva-bench-XXXXXX";
  if (!mkdtemp(folderTemplate)) throw Error("cannot make a temporary folder");
  const std::string folder = folderTemplate;

  Database db;
  Configure(db, backend);
  FillTable(db, orders, details);

  OdbcOrderEngine engine(db);
  DiskFiles files;
  NullView view;
  FixedClock clock;
  DiskRecord recordFile(folder + "/record");
  DiskFileSystem fileSystem;
  OrderRecord record(recordFile, fileSystem, files);
  Scanner scanner(engine, files, clock, view, record);
  ScanSettings settings;
  settings.family = "N";
  settings.linkField = "DNO";
  settings.machineNumber = "1";
  settings.exportDir = folder;
  settings.state = OperatingState::kRunning;

  Stopwatch::time_point start = Stopwatch::now();
  scanner.Scan(settings);
  const double busy = Seconds(start);
  if (view.lines != orders) throw Error("the scan listed " + std::to_string(view.lines) + " orders");
  if (record.InFlight() != 0) throw Error(std::to_string(record.InFlight()) + " orders are still in flight");

  const int idleScans = 200;
  start = Stopwatch::now();
  for (int i = 0; i < idleScans; ++i) scanner.Scan(settings);
  const double idle = Seconds(start) / idleScans;

  std::printf("%s: %d orders of %d details in %.3f s: %.0f orders/s; idle scan %.2f ms\n", backend.c_str(), orders,
              details, busy, orders / busy, idle * 1000);
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "scan_bench: %s\n", error.what());
    return 1;
  }
}
