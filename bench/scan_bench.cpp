// How fast a scan turns pending orders into files, and what a scan costs when nothing is
// pending (the bridge runs one every 5 seconds for days), against a real database.
//
//   scan_bench sqlite|postgres [ORDERS] [DETAILS]
//
// Prints orders per second for one scan of ORDERS pending JVM orders of DETAILS details each,
// written as files into a temporary folder and flushed to disk, and the mean time of an idle
// scan. The data source tavoDSN and the PostgreSQL server come from scripts/test-servers.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
};

// Files as the program writes them: a new name each, written whole, flushed before the order
// is marked.
class DiskFiles : public ExchangeFileSink {
 public:
  explicit DiskFiles(std::string folder) : folder_(std::move(folder)) {}
  void WriteJvmFile(const std::string&, const std::string& dno, const std::string& text, const Watch&) override {
    Write(dno, text);
  }
  void WriteLineFile(const std::string&, const std::string& dno, const std::vector<std::string>& lines,
                     const Watch&) override {
    Write(dno, LineFileContent(lines));
  }

 private:
  void Write(const std::string& dno, const std::string& text) {
    std::string path = folder_ + "/" + dno + ".txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0)
      throw Error("cannot write " + path);
    close(fd);
  }
  std::string folder_;
};

// The record of orders in flight on disk, each durable change flushed as the program's is.
class DiskRecord : public RecordFile {
 public:
  explicit DiskRecord(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {
    if (fd_ < 0) throw Error("cannot open " + path);
  }
  ~DiskRecord() override { close(fd_); }
  std::string Read() override { return ""; }
  void Append(const std::string& bytes, bool durable) override {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || (durable && fsync(fd_) != 0))
      throw Error("cannot write the record");
  }
  void Replace(const std::string&) override {
    if (ftruncate(fd_, 0) != 0 || fsync(fd_) != 0) throw Error("cannot start the record afresh");
  }

 private:
  int fd_;
};

struct NoFiles : FileSystem {
  bool DirectoryExists(const std::string&) const override { return true; }
  bool RemoveFile(const std::string&) const override { return true; }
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
  DiskFiles files(folder);
  NullView view;
  FixedClock clock;
  DiskRecord recordFile(folder + "/record");
  NoFiles fileSystem;
  OrderRecord record(recordFile, fileSystem);
  Scanner scanner(engine, files, clock, view, record);
  ScanSettings settings;
  settings.family = "N";
  settings.linkField = "DNO";
  settings.machineNumber = [] { return std::string("1"); };
  settings.exportDir = [&folder] { return folder; };
  settings.state = [] { return OperatingState::kRunning; };

  Stopwatch::time_point start = Stopwatch::now();
  scanner.Scan(settings);
  const double busy = Seconds(start);
  if (view.lines != orders) throw Error("the scan listed " + std::to_string(view.lines) + " orders");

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
