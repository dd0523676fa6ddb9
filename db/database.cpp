// The connection: engine start, connection strings, connect and disconnect.
#include "db/database.h"

#include <cstdlib>
#include <utility>

#include "base/text.h"
#include "db/engine_text.h"
#include "db/text_column.h"

namespace {

// A text the driver gives about a connection; empty when it cannot.
std::string InfoText(SQLHDBC connection, SQLUSMALLINT type) {
  SQLCHAR text[512] = {0};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLGetInfo(connection, type, text, sizeof(text), &length))) return "";
  return reinterpret_cast<const char*>(text);
}

}  // namespace

Database::~Database() { Disconnect(); }

void Database::SetDriverName(const std::string& name) {
  driverName_ = name;
  aliasName_.clear();
}

void Database::SetAliasName(const std::string& name) {
  aliasName_ = name;
  driverName_.clear();
}

std::optional<std::string> Database::Param(const std::string& name) const { return ParamValue(params_, name); }

int Database::QueryTimeoutSeconds() const {
  std::optional<std::string> value = Param("MAX QUERY TIME");
  if (!value) return kDefaultQueryTimeoutSeconds;
  try {
    int seconds = std::stoi(*value);
    return seconds > 0 ? seconds : kDefaultQueryTimeoutSeconds;
  } catch (const std::exception&) {
    return kDefaultQueryTimeoutSeconds;
  }
}

void Database::SetConnected(bool connected) {
  if (connected == Connected()) return;
  if (connected)
    Connect();
  else
    Disconnect();
}

FailureKind Database::LastFailure() const {
  const FailureKind said = ::LastFailure();
  if (said == FailureKind::kLoginRefused) return said;
  if (!connection_ || said == FailureKind::kConnectionLost) return FailureKind::kConnectionLost;
  SQLUINTEGER dead = SQL_CD_FALSE;
  const SQLRETURN rc = SQLGetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  // A driver that cannot tell: the diagnostics decide.
  return Succeeded(rc) && dead != SQL_CD_FALSE ? FailureKind::kConnectionLost : said;
}

void Database::StartEngine() {
  if (environment_) return;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  if (!Succeeded(rc)) throw Error(EngineStartErrorText(rc));
  environment_.reset(env);
  rc = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Succeeded(rc)) {
    environment_.reset();
    throw Error(EngineStartErrorText(rc));
  }
}

std::string Database::SqlServerDriver() {
  std::vector<std::string> installed;
  SQLCHAR description[512];
  SQLCHAR attributes[2048];
  SQLSMALLINT descriptionLength = 0, attributesLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (Succeeded(SQLDrivers(environment_.get(), direction, description, sizeof(description),
                              &descriptionLength, attributes, sizeof(attributes), &attributesLength))) {
    installed.emplace_back(reinterpret_cast<const char*>(description));
    direction = SQL_FETCH_NEXT;
  }
  std::string driver = ChooseSqlServerDriver(installed);
  if (driver.empty()) throw Error("No SQL Server ODBC driver is installed");
  return driver;
}

// The driver of a data source, as SQLDataSources names it (the name it is installed under); empty
// when there is no such data source, and the connect says so.
std::string Database::DataSourceDriver(const std::string& dataSource) {
  SQLCHAR name[256];
  SQLCHAR description[512];
  SQLSMALLINT nameLength = 0, descriptionLength = 0;
  // A user data source hides a system one of the same name, so the users' are looked at first;
  // names are compared without regard to case, as the driver manager does.
  for (SQLUSMALLINT first : {SQL_FETCH_FIRST_USER, SQL_FETCH_FIRST_SYSTEM}) {
    for (SQLUSMALLINT direction = first;
         Succeeded(SQLDataSources(environment_.get(), direction, name, sizeof(name), &nameLength, description,
                                  sizeof(description), &descriptionLength));
         direction = SQL_FETCH_NEXT) {
      if (UpperAscii(reinterpret_cast<const char*>(name)) == UpperAscii(dataSource))
        return reinterpret_cast<const char*>(description);
    }
  }
  return "";
}

std::string Database::ConnectionString() {
  StartEngine();
  if (!aliasName_.empty())
    return DataSourceConnectionString(aliasName_, DataSourceDriver(aliasName_), params_, translateText_);
  return ServerConnectionString(SqlServerDriver(), params_, translateText_);
}

std::string Database::ServerName() const {
  return connection_ ? InfoText(connection_.get(), SQL_DBMS_NAME) : "";
}

std::string Database::OtherDatabase() const {
  const std::optional<std::string> named = Param("DATABASE NAME");
  if (!named || named->empty() || openedDatabase_.empty()) return "";
  // SQL Server compares database names without regard to case; PostgreSQL opens only the exact one.
  return UpperAscii(openedDatabase_) == UpperAscii(*named) ? "" : openedDatabase_;
}

void Database::Connect() { ConnectAs(false); }

void Database::ConnectAs(bool translateText) {
  translateText_ = translateText;
  std::string text = ConnectionString();
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environment_.get(), &dbc);
  Check(rc, SQL_HANDLE_ENV, environment_.get());
  OdbcConnection connection(dbc);
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(kLoginTimeoutSeconds)), 0);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  SQLCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, completed,
                        sizeof(completed), &completedLength, SQL_DRIVER_NOPROMPT);
  Check(rc, SQL_HANDLE_DBC, dbc);
  openedDatabase_ = InfoText(dbc, SQL_DATABASE_NAME);
  BoundLockWaits(dbc);
  if (UpperAscii(InfoText(dbc, SQL_DBMS_NAME)).find("SQL SERVER") != std::string::npos) {
    const std::optional<std::pair<std::string, int>> collation = TextCollation(dbc);
    textNote_ = collation ? Format("DATA1 定序 %s (字碼頁 %d)", collation->first.c_str(), collation->second) : "";
    const TextColumnPlan plan = collation ? PlanForTextColumn(collation->second, DriverInUse()) : TextColumnPlan::kAsIs;
    if (plan == TextColumnPlan::kRefuse) {
      SQLDisconnect(dbc);
      throw Error(textNote_ + ": 不是 Big5, 這個 ODBC 驅動程式也無法轉成 Big5, 交換檔會是亂碼, 所以不連線。\r\n"
                  "請IT改用 Microsoft 的 SQL Server ODBC 驅動程式, 或把 DATA1 改成 Chinese_Taiwan 的定序。");
    }
    if (plan == TextColumnPlan::kTranslate && !translateText_) {
      // Connected anew with the driver converting: a setting of the connect, not of a session.
      SQLDisconnect(dbc);
      ConnectAs(true);
      return;
    }
    if (plan == TextColumnPlan::kTranslate) textNote_ += ", 由驅動程式轉成 Big5";
  }
  connection_ = std::move(connection);
}

std::optional<std::pair<std::string, int>> Database::TextCollation(SQLHDBC connection) {
  SQLHANDLE statement = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return std::nullopt;
  OdbcStatement handle(statement);
  std::string sql = kTextCollationQuery;
  if (!Succeeded(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)) ||
      !Succeeded(SQLFetch(statement)))
    return std::nullopt;  // no such table here yet: nothing to say of its text
  const std::optional<std::string> name = ReadTextColumn(statement, 1);
  const std::optional<std::string> codePage = ReadTextColumn(statement, 2);
  if (!name || !codePage) return std::nullopt;  // not a text column
  return std::make_pair(*name, std::atoi(codePage->c_str()));
}

std::string Database::DriverInUse() {
  return aliasName_.empty() ? SqlServerDriver() : DataSourceDriver(aliasName_);
}

// A lock another session holds (the hospital's system writing a row, a person's query left open)
// would hold the statement, and with it the window's thread, until the statement's timeout. Each
// database is told in its own SQL, chosen by the system the connection reached rather than by the
// driver's name, since the statement is the server's to understand. Not every server takes it (an
// old PostgreSQL has no lock_timeout): the connection then works as before, each wait bounded by
// the statement's timeout alone, so a refusal here does not fail the connect.
void Database::BoundLockWaits(SQLHDBC connection) {
  std::string sql = LockTimeoutStatement(InfoText(connection, SQL_DBMS_NAME));
  if (sql.empty()) return;
  SQLHANDLE statement = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return;
  OdbcStatement handle(statement);
  SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(kLoginTimeoutSeconds)), 0);
  SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
}

void Database::Disconnect() {
  for (ConnectionUser* query : std::set<ConnectionUser*>(queries_)) query->CloseResult();
  if (connection_) {
    // Rolled back first: a driver refuses to disconnect in the middle of a transaction, and the
    // session would stay behind, holding the order's rows locked against every other program.
    SQLEndTran(SQL_HANDLE_DBC, connection_.get(), SQL_ROLLBACK);
    SQLDisconnect(connection_.get());
  }
  connection_.reset();
  openedDatabase_.clear();
}
