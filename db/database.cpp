// The connection: engine start, connection strings, connect and disconnect.
#include "db/database.h"

#include <string_view>

#include "base/text.h"
#include "db/engine_text.h"

namespace {

// Newest first. FreeTDS, the open driver, comes last: it serves when no Microsoft driver is.
const char* const kSqlServerDrivers[] = {
    "ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "ODBC Driver 13.1 for SQL Server",
    "ODBC Driver 13 for SQL Server", "ODBC Driver 11 for SQL Server", "SQL Server Native Client 11.0",
    "SQL Server Native Client 10.0", "SQL Native Client", "SQL Server", "FreeTDS",
};

}  // namespace

std::string ChooseSqlServerDriver(const std::vector<std::string>& installed) {
  for (const char* candidate : kSqlServerDrivers)
    for (const std::string& name : installed)
      if (name == candidate) return name;
  return "";
}

std::string ConnectionValue(const std::string& value) {
  // The driver reads the string as code page 950: the second byte of a character such as 良
  // (A8 7D) is no brace, so only single-byte characters decide on braces and are doubled.
  bool plain = value.empty() || (value.front() != ' ' && value.back() != ' ');
  for (size_t i = 0, next = 0; plain && i < value.size(); i = next) {
    next = NextCharacter(value, i);
    if (next == i + 1 && std::string_view(";{}=").find(value[i]) != std::string_view::npos) plain = false;
  }
  if (plain) return value;
  std::string braced = "{";
  for (size_t i = 0, next = 0; i < value.size(); i = next) {
    next = NextCharacter(value, i);
    braced.append(value, i, next - i);
    if (next == i + 1 && value[i] == '}') braced += '}';
  }
  return braced + "}";
}

Database::~Database() { Disconnect(); }

void Database::SetDriverName(const std::string& name) {
  driverName_ = name;
  aliasName_.clear();
}

void Database::SetAliasName(const std::string& name) {
  aliasName_ = name;
  driverName_.clear();
}

size_t ParamIndex(const std::vector<std::string>& params, const std::string& name) {
  size_t i = 0;
  for (; i < params.size(); ++i)
    if (params[i].find('=') == name.size() && params[i].compare(0, name.size(), name) == 0) break;
  return i;
}

std::optional<std::string> Database::Param(const std::string& name) const {
  size_t i = ParamIndex(params_, name);
  if (i == params_.size()) return std::nullopt;
  return params_[i].substr(name.size() + 1);
}

int Database::QueryTimeoutSeconds() const {
  std::optional<std::string> value = Param("MAX QUERY TIME");
  if (!value) return 0;
  try {
    int seconds = std::stoi(*value);
    return seconds > 0 ? seconds : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

void Database::SetConnected(bool connected) {
  if (connected == Connected()) return;
  if (connected)
    Connect();
  else
    Disconnect();
}

bool Database::Usable() const {
  if (!connection_ || LastFailureLostConnection()) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  const SQLRETURN rc = SQLGetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  return !Succeeded(rc) || dead == SQL_CD_FALSE;  // a driver that cannot tell: the SQLSTATE decides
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

std::string Database::ConnectionString() {
  StartEngine();
  std::string text;
  auto add = [&text](const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) text += std::string(key) + "=" + ConnectionValue(*value) + ";";
  };
  if (!aliasName_.empty()) {
    // The data source says which database; only the account comes from the parameters.
    add("DSN", aliasName_);
  } else {
    std::string driver = SqlServerDriver();
    text += "DRIVER={" + driver + "};";
    add("SERVER", Param("SERVER NAME"));
    add("DATABASE", Param("DATABASE NAME"));
    add("APP", Param("APPLICATION NAME"));
    add("WSID", Param("HOST NAME"));
    // Hospital servers often have self-signed certificates, which version 18 refuses by default.
    if (driver == "ODBC Driver 18 for SQL Server") text += "TrustServerCertificate=yes;";
    // FreeTDS converts text to this character set; the bridge works in Big5 bytes throughout.
    // The protocol version is pinned: when FreeTDS has to guess it, its second guess waits for
    // a silent server without any timeout.
    if (driver == "FreeTDS") text += "TDS_Version=7.3;ClientCharset=CP950;";
  }
  add("UID", Param("USER NAME"));
  add("PWD", Param("PASSWORD"));
  return text;
}

void Database::Connect() {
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
  connection_ = std::move(connection);
}

void Database::Disconnect() {
  for (ConnectionUser* query : std::set<ConnectionUser*>(queries_)) query->CloseResult();
  if (connection_) SQLDisconnect(connection_.get());
  connection_.reset();
}
