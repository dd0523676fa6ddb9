// The floor of the scan benchmark: a bare Win32 program that does what one Running scan of
// pending JVM orders must do and nothing else: the same statements through the same ODBC driver,
// and for each order the same durable steps: its staging name recorded (flushed), the file
// created hidden under that name, written, flushed and closed, recorded written with both names
// (flushed), its header and details marked, the rename recorded as under way (flushed), shown and
// renamed write-through to the name the machine reads, placed and marked recorded, in one
// transaction with the marking. No window, no
// list, no checks beyond what keeps it honest.
//
//   korva-floor CONNECTION-STRING EXPORT-FOLDER [--window] [--session] [--log] [--limit N]
//
// With --window it first opens a window (a list box in a frame, as the program has) and so
// becomes a GUI process of Wine's, which the program necessarily is, without doing anything more
// per order: the difference to the plain floor is what merely having a window costs.
//
// Automatic commit is turned off for each order's marking and on again after it, as the program
// does; with --session it is off for the whole run and each order is committed once, the leanest
// a program can do it.
//
// With --log it also appends a line per order to a day file, unflushed, as the program's daily
// log does: what that line costs the durable steps around it, measured apart.
//
// With --limit N it handles only the first N pending orders: a table without indexes costs the
// per-order statements a pass over the whole table each, and a few hundred orders tell what each
// costs as well as a whole backlog would, in a fraction of its time.
//
// Prints one line: the number of orders, the seconds the scan took and the seconds of each
// stage, in the form the program's own stage times take (KORVA_SCAN_STAGES).
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

SQLHSTMT Run(SQLHDBC dbc, const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
  std::string text = sql;
  SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  if (!Ok(rc) && rc != SQL_NO_DATA) {
    std::fprintf(stderr, "failed: %s\n", sql.c_str());
    std::exit(1);
  }
  return statement;
}

// Seconds per stage, counted lap by lap.
class Laps {
 public:
  explicit Laps(size_t stages) : seconds_(stages) {}
  void Lap(size_t stage) {
    const auto now = std::chrono::steady_clock::now();
    seconds_[stage] += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }
  double operator[](size_t stage) const { return seconds_[stage]; }

 private:
  std::vector<double> seconds_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

enum Stage {
  kHeaderQuery, kDetailQuery, kRecord, kCreate, kWrite, kFlush, kClose, kUnhide, kRename, kMarking, kStages
};
const char* const kStageNames[] = {"header_query", "detail_query", "record",      "file_create",
                                   "file_write",   "file_flush",   "file_close",  "file_unhide",
                                   "file_rename",  "marking"};

// One line appended to the record file, flushed when it must be on disk.
void Record(HANDLE record, const std::string& line, bool durable) {
  DWORD written = 0;
  if (!WriteFile(record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      (durable && !FlushFileBuffers(record))) {
    std::fprintf(stderr, "cannot write the record\n");
    std::exit(1);
  }
}

std::string Text(SQLHSTMT statement, SQLUSMALLINT column) {
  char buffer[4096];
  SQLLEN indicator = 0;
  SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
  return indicator > 0 ? std::string(buffer, static_cast<size_t>(indicator)) : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korva-floor CONNECTION-STRING EXPORT-FOLDER [--window] [--session] [--log] [--limit N]\n");
    return 2;
  }
  bool window = false, session = false, log = false;
  size_t limit = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--limit" && i + 1 < argc) limit = std::stoul(argv[++i]);
    window = window || std::string(argv[i]) == "--window";
    session = session || std::string(argv[i]) == "--session";
    log = log || std::string(argv[i]) == "--log";
  }
  if (window) {
    HWND frame = CreateWindowA("STATIC", "korva-floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 380, 358, nullptr,
                               nullptr, nullptr, nullptr);
    CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 8, 8, 300, 200, frame, nullptr, nullptr, nullptr);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!Ok(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(argv[1]), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT))) {
    std::fprintf(stderr, "cannot connect\n");
    return 1;
  }
  if (session) SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  const std::string folder = argv[2];
  HANDLE record = CreateFileA((folder + "\\..\\korva-floor.pending").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (record == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the record\n");
    return 1;
  }
  HANDLE logFile = INVALID_HANDLE_VALUE;
  if (log) {
    logFile = CreateFileA((folder + "\\..\\korva-floor.log").c_str(), FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logFile == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot open the log\n");
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  Laps laps(kStages);

  // The headers, read whole first: one active result per connection.
  struct Header { std::string sn, dno, data1; };
  std::vector<Header> headers;
  SQLHSTMT query = Run(dbc, "Select * from MedicineBAG2 where ST='1' and flag2='N' and kind='H' and FLAG3='1' Order by SN");
  while (Ok(SQLFetch(query))) headers.push_back({Text(query, 1), Text(query, 7), Text(query, 8)});
  SQLFreeHandle(SQL_HANDLE_STMT, query);
  if (session) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
  if (limit && headers.size() > limit) headers.resize(limit);
  laps.Lap(kHeaderQuery);

  for (const Header& h : headers) {
    SQLHSTMT details = Run(dbc, "Select * from MedicineBAG2 where ST='1' and flag2='N'  AND kind='D' and FLAG3='1'  and DNO='" +
                                    h.dno + "'");
    std::string text = "|JVPHEAD|" + h.data1 + "|JVPEND||JVMHEAD|";
    while (Ok(SQLFetch(details))) text += Text(details, 8);
    text += "|JVMEND|";
    SQLFreeHandle(SQL_HANDLE_STMT, details);
    laps.Lap(kDetailQuery);

    // The program's names: a hidden staging name per SN, then DNO_HHNNSS.txt. The time part is
    // fixed here; each DNO is an order of its own, so no name is ever taken.
    const std::string staged = folder + "\\.KORVA-" + h.sn + ".part";
    const std::string final = folder + "\\" + h.dno + "_000000.txt";
    Record(record, "B\t" + h.sn + "\t" + staged + "\t00000000\r\n", true);
    laps.Lap(kRecord);
    HANDLE file = CreateFileA(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    laps.Lap(kCreate);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    laps.Lap(kWrite);
    ok = ok && FlushFileBuffers(file);
    laps.Lap(kFlush);
    ok = ok && CloseHandle(file);
    laps.Lap(kClose);
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", staged.c_str());
      return 1;
    }
    Record(record, "W\t" + h.sn + "\t" + staged + "\t" + final + "\t00000000\r\n", true);
    laps.Lap(kRecord);
    // The row is taken first, the file placed inside the transaction that took it, then the
    // commit: the program's order of steps.
    if (!session) SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLFreeHandle(SQL_HANDLE_STMT, Run(dbc, "Update MedicineBAG2 Set ST='2' where SN=" + h.sn + " and KIND='H' and ST='1'"));
    SQLFreeHandle(SQL_HANDLE_STMT, Run(dbc, "Update MedicineBAG2 Set ST='2' where BSN=" + h.sn));
    laps.Lap(kMarking);
    // The rename recorded as under way, on disk before it is tried, as the program's record has it.
    Record(record, "R\t" + h.sn + "\t00000000\r\n", true);
    laps.Lap(kRecord);
    ok = SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
    laps.Lap(kUnhide);
    // A rename that failed other than for a missing file, the staged file gone, may have happened
    // (Wine reports "not enough memory" when the machine takes the file at once), as the program
    // counts it.
    ok = ok && (MoveFileExA(staged.c_str(), final.c_str(), MOVEFILE_WRITE_THROUGH) ||
                (GetLastError() != ERROR_FILE_NOT_FOUND && GetFileAttributesA(staged.c_str()) == INVALID_FILE_ATTRIBUTES));
    laps.Lap(kRename);
    if (!ok) {
      std::fprintf(stderr, "cannot rename %s to %s: %lu\n", staged.c_str(), final.c_str(), GetLastError());
      return 1;
    }
    Record(record, "P\t" + h.sn + "\t" + final + "\t00000000\r\n", false);
    laps.Lap(kRecord);
    if (!Ok(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) {
      std::fprintf(stderr, "cannot commit the marking of %s\n", h.sn.c_str());
      return 1;
    }
    if (!session) SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    laps.Lap(kMarking);
    Record(record, "M\t" + h.sn + "\t00000000\r\n", false);
    if (log)
      Record(logFile, "2026-01-01 00:00:00.000 " + h.sn + " " + h.dno + " machine 1: marked, file " + final + "\r\n",
             false);
  }
  if (log) CloseHandle(logFile);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("orders=%lu total=%.6f", static_cast<unsigned long>(headers.size()), seconds);
  for (int stage = 0; stage < kStages; ++stage) std::printf(" %s=%.6f", kStageNames[stage], laps[stage]);
  std::printf("\n");
  CloseHandle(record);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
