// The floor of the scan benchmark: a bare Win32 program that does what one Running scan of
// pending JVM orders must do and nothing else: the same statements through the same ODBC driver,
// and for each order its file created, written, flushed and closed before its rows are marked.
// No window, no list, no checks beyond what keeps it honest.
//
//   korva-floor CONNECTION-STRING EXPORT-FOLDER
//
// Prints the number of orders and the seconds the scan took.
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

std::string Text(SQLHSTMT statement, SQLUSMALLINT column) {
  char buffer[4096];
  SQLLEN indicator = 0;
  SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
  return indicator > 0 ? std::string(buffer, static_cast<size_t>(indicator)) : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korva-floor CONNECTION-STRING EXPORT-FOLDER\n");
    return 2;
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
  const std::string folder = argv[2];
  const auto start = std::chrono::steady_clock::now();

  // The headers, read whole first: one active result per connection.
  struct Header { std::string sn, dno, data1; };
  std::vector<Header> headers;
  SQLHSTMT query = Run(dbc, "Select * from MedicineBAG2 where ST='1' and flag2='N' and kind='H' and FLAG3='1' Order by SN");
  while (Ok(SQLFetch(query))) headers.push_back({Text(query, 1), Text(query, 7), Text(query, 8)});
  SQLFreeHandle(SQL_HANDLE_STMT, query);

  for (const Header& h : headers) {
    SQLHSTMT details = Run(dbc, "Select * from MedicineBAG2 where ST='1' and flag2='N'  AND kind='D' and FLAG3='1'  and DNO='" +
                                    h.dno + "'");
    std::string text = "|JVPHEAD|" + h.data1 + "|JVPEND||JVMHEAD|";
    while (Ok(SQLFetch(details))) text += Text(details, 8);
    text += "|JVMEND|";
    SQLFreeHandle(SQL_HANDLE_STMT, details);

    const std::string path = folder + "\\" + h.dno + "_000000.txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        !FlushFileBuffers(file) || !CloseHandle(file)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, Run(dbc, "Update MedicineBAG2 Set ST='2' where SN=" + h.sn));
    SQLFreeHandle(SQL_HANDLE_STMT, Run(dbc, "Update MedicineBAG2 Set ST='2' where BSN=" + h.sn));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu orders in %.3f s\n", headers.size(), seconds);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
