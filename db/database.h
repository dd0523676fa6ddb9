// The bridge's database connection and the query objects bound to it, over ODBC.
//
// A connection is named by a driver kind ("MSSQL": the newest SQL Server ODBC driver installed)
// or by an alias (an ODBC data source), and configured by NAME=VALUE parameter lines. It never
// prompts for a login, and every connect gives up after a few seconds: it runs on the window's
// thread, and a server that accepts and never answers must not freeze the window. For the same
// reason every statement has a timeout, and a wait for a lock another session holds is cut short
// after kLockTimeoutMs (see connection_string.h): the statement is then refused as busy.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/connection_string.h"
#include "db/odbc_api.h"

// What a query object is to its connection: a result to close when the connection closes.
class ConnectionUser {
 public:
  virtual void CloseResult() = 0;

 protected:
  ~ConnectionUser() = default;
};

inline constexpr int kLoginTimeoutSeconds = 5;
// A statement's timeout when the parameters name none ("MAX QUERY TIME" of the server kind's list;
// the data source kind's has none): the server kind's own.
inline constexpr int kDefaultQueryTimeoutSeconds = 300;

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The driver kind and the alias are one setting: assigning either clears the other.
  void SetDriverName(const std::string& name);
  void SetAliasName(const std::string& name);
  const std::string& DriverName() const { return driverName_; }
  const std::string& AliasName() const { return aliasName_; }

  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  // The value of a NAME=VALUE line, if there is one.
  std::optional<std::string> Param(const std::string& name) const;

  bool Connected() const { return static_cast<bool>(connection_); }
  // After a failed statement: what the failure says (see ClassifyFailure). A connection that is
  // closed, or that the driver says is dead, is lost whatever the diagnostics said.
  FailureKind LastFailure() const;
  // After a failed statement: false when the connection can no longer be used.
  bool Usable() const {
    const FailureKind kind = LastFailure();
    return kind != FailureKind::kConnectionLost && kind != FailureKind::kLoginRefused;
  }
  // Connects with the current settings, or disconnects after closing every open result.
  // Setting the state it already has does nothing. A failed connect throws and leaves the
  // connection closed.
  void SetConnected(bool connected);

  // The ODBC connection string for the current settings (the server kind looks up the SQL
  // Server driver, the data source kind its data source's driver, so it needs the engine started).
  std::string ConnectionString();

  // While connected: the database the connection opened when it is not the one "DATABASE NAME"
  // names. A data source whose driver cannot be told which database to open (SQLite, whose
  // database is the file the data source names, or a driver not known here) opens its own.
  // Empty when it is the named one, when none is named, or when the driver does not say.
  std::string OtherDatabase() const;
  // What the last connect found of the text column's collation (SQL Server only), for the log;
  // empty when nothing.
  const std::string& TextNote() const { return textNote_; }
  // The database system the connection reached, as its driver names it (SQL_DBMS_NAME); empty
  // while not connected.
  std::string ServerName() const;

  // Used by the query objects.
  SQLHDBC Handle() const { return connection_.get(); }
  // Always a limit: "MAX QUERY TIME" when it is a number of seconds, kDefaultQueryTimeoutSeconds
  // otherwise.
  int QueryTimeoutSeconds() const;
  void Attach(ConnectionUser* query) { queries_.insert(query); }
  void Detach(ConnectionUser* query) { queries_.erase(query); }

 private:
  void StartEngine();
  void Connect();
  // `translateText`: with the driver converting the text column (see PlanForTextColumn); decided
  // afresh at every connect, since the settings may name another database since.
  void ConnectAs(bool translateText);
  void BoundLockWaits(SQLHDBC connection);
  // SQL Server: DATA1's collation and its code page, when the table is there.
  std::optional<std::pair<std::string, int>> TextCollation(SQLHDBC connection);
  std::string DriverInUse();
  void Disconnect();
  std::string SqlServerDriver();
  std::string DataSourceDriver(const std::string& dataSource);

  std::string driverName_;
  std::string aliasName_;
  std::vector<std::string> params_;
  OdbcEnvironment environment_;
  OdbcConnection connection_;
  std::string openedDatabase_;  // as the driver names it after the connect
  // Whether the connection has the driver convert the text column (see PlanForTextColumn), and
  // what the last connect found of that column, for the log.
  bool translateText_ = false;
  std::string textNote_;
  std::set<ConnectionUser*> queries_;
};
