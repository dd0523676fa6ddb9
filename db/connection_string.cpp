// Parameters and connection strings.
#include "db/connection_string.h"

#include <string_view>

#include "base/text.h"

namespace {

// Newest first. FreeTDS, the open driver, comes last: it serves when no Microsoft driver is.
const char* const kSqlServerDrivers[] = {
    "ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "ODBC Driver 13.1 for SQL Server",
    "ODBC Driver 13 for SQL Server", "ODBC Driver 11 for SQL Server", "SQL Server Native Client 11.0",
    "SQL Server Native Client 10.0", "SQL Native Client", "SQL Server", "FreeTDS",
};

// What a driver's keywords mean, told by the name it is installed under (the names are fixed by
// the drivers' installers on Windows).
enum class DriverFamily {
  kMicrosoftSqlServer,  // "SQL Server", the Native Clients, "ODBC Driver N for SQL Server"
  kFreeTds,
  kOtherSqlServer,      // another vendor's SQL Server driver
  kPostgreSql,          // psqlODBC: "PostgreSQL", "PostgreSQL Unicode", "PostgreSQL ANSI(x64)", ...
  kSqlite,              // "SQLite3 ODBC Driver" on Windows, "SQLite3" as Debian's list names it
  kOther,               // Access, anything unknown: DATABASE may be a file, or mean nothing
};

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix.data(), 0, prefix.size()) == 0; }

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix.data()) == 0;
}

DriverFamily FamilyOf(const std::string& driver) {
  const std::string name = UpperAscii(driver);
  if (StartsWith(name, "FREETDS")) return DriverFamily::kFreeTds;
  if (name == "SQL SERVER" || name == "SQL NATIVE CLIENT" || StartsWith(name, "SQL SERVER NATIVE CLIENT") ||
      (StartsWith(name, "ODBC DRIVER ") && EndsWith(name, " FOR SQL SERVER")))
    return DriverFamily::kMicrosoftSqlServer;
  if (name.find("SQL SERVER") != std::string::npos) return DriverFamily::kOtherSqlServer;
  if (StartsWith(name, "POSTGRESQL")) return DriverFamily::kPostgreSql;
  if (StartsWith(name, "SQLITE")) return DriverFamily::kSqlite;
  return DriverFamily::kOther;
}

// Keywords that bound the driver's own waits for a lock. The SQLite driver retries a locked
// database for as long as its "Timeout" (ms; 100000 unless the data source says otherwise, and it
// ignores the statement's query timeout); a keyword of the connection string overrides the data
// source's value. A statement may wait that long twice (measured with the driver 0.9998: a
// SELECT or an UPDATE on a database held by another connection fails after twice its Timeout,
// in a transaction or not), so it is told half of the program's bound.
std::string LockKeywords(DriverFamily family) {
  if (family == DriverFamily::kSqlite) return "Timeout=" + std::to_string(kLockTimeoutMs / 2) + ";";
  return "";
}

// Keywords that make the driver hand over text as the bytes the database holds: the bridge works
// in Big5 bytes from the column to the exchange file.
std::string TextKeywords(DriverFamily family, bool translate) {
  // Translated only where the column's code page is not 950 and the bytes are no Big5 (a UTF-8
  // collation): the driver then converts them to the client's code page, which is 950.
  if (family == DriverFamily::kMicrosoftSqlServer && translate) return "AutoTranslate=yes;";
  // Microsoft's drivers translate char data from the column's code page to the client's through
  // Unicode (AutoTranslate, on unless a data source turns it off): Big5 bytes in a column of
  // another collation arrive changed, or as '?'. With it off they pass as they are, and for a
  // column whose code page is 950 nothing changes. Every Microsoft driver knows the keyword, the
  // old "SQL Server" driver included.
  if (family == DriverFamily::kMicrosoftSqlServer) return "AutoTranslate=no;";
  // FreeTDS always converts, to the character set the client asks for.
  if (family == DriverFamily::kFreeTds) return "ClientCharset=CP950;";
  return "";
}

class ConnectionStringBuilder {
 public:
  explicit ConnectionStringBuilder(const std::vector<std::string>& params) : params_(params) {}
  void Add(const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) text_ += std::string(key) + "=" + ConnectionValue(*value) + ";";
  }
  void AddParam(const char* key, const char* param) { Add(key, ParamValue(params_, param)); }
  void Append(const std::string& keywords) { text_ += keywords; }
  const std::string& Text() const { return text_; }

 private:
  const std::vector<std::string>& params_;
  std::string text_;
};

}  // namespace

size_t ParamIndex(const std::vector<std::string>& params, const std::string& name) {
  size_t i = 0;
  for (; i < params.size(); ++i)
    if (params[i].find('=') == name.size() && params[i].compare(0, name.size(), name) == 0) break;
  return i;
}

std::optional<std::string> ParamValue(const std::vector<std::string>& params, const std::string& name) {
  const size_t i = ParamIndex(params, name);
  if (i == params.size()) return std::nullopt;
  return params[i].substr(name.size() + 1);
}

std::string LockTimeoutStatement(const std::string& dbms) {
  const std::string name = UpperAscii(dbms);
  // "Microsoft SQL Server" from Microsoft's drivers and FreeTDS. LOCK_TIMEOUT is in ms and holds
  // for the rest of the connection; a wait past it fails the statement with error 1222 and
  // leaves the transaction open, which the program rolls back. NOCOUNT off as well: a server
  // whose "user options" set it would report no row counts, and an order's fate rests on them.
  if (name.find("SQL SERVER") != std::string::npos)
    return "SET NOCOUNT OFF; SET LOCK_TIMEOUT " + std::to_string(kLockTimeoutMs);
  // lock_timeout is in ms and holds for the session; a wait past it fails with 55P03.
  if (StartsWith(name, "POSTGRESQL")) return "SET lock_timeout = " + std::to_string(kLockTimeoutMs);
  return "";
}

TextColumnPlan PlanForTextColumn(int codePage, const std::string& driver) {
  // 950: Big5 as it is. 0: a Unicode column, which every driver converts to the client's code
  // page. Another single- or double-byte code page: hospitals have long kept Big5 bytes in such
  // columns (a Latin1 database from before), and those bytes pass as they are; translated they
  // would be lost.
  if (codePage != kUtf8CodePage) return TextColumnPlan::kAsIs;
  // UTF-8 bytes are never Big5: FreeTDS converts them to the character set it is asked for,
  // Microsoft's drivers once AutoTranslate is on; another driver cannot be told to.
  switch (FamilyOf(driver)) {
    case DriverFamily::kFreeTds:
      return TextColumnPlan::kAsIs;
    case DriverFamily::kMicrosoftSqlServer:
      return TextColumnPlan::kTranslate;
    default:
      return TextColumnPlan::kRefuse;
  }
}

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

std::string ServerConnectionString(const std::string& driver, const std::vector<std::string>& params,
                                   bool translateText) {
  const DriverFamily family = FamilyOf(driver);
  ConnectionStringBuilder text(params);
  text.Append("DRIVER={" + driver + "};");
  text.AddParam("SERVER", "SERVER NAME");
  text.AddParam("DATABASE", "DATABASE NAME");
  text.AddParam("APP", "APPLICATION NAME");
  text.AddParam("WSID", "HOST NAME");
  // Hospital servers often have self-signed certificates, which version 18 refuses by default.
  if (driver == "ODBC Driver 18 for SQL Server") text.Append("TrustServerCertificate=yes;");
  // The protocol version is pinned: when FreeTDS has to guess it, its second guess waits for a
  // silent server without any timeout.
  if (family == DriverFamily::kFreeTds) text.Append("TDS_Version=7.3;");
  text.Append(TextKeywords(family, translateText));
  text.AddParam("UID", "USER NAME");
  text.AddParam("PWD", "PASSWORD");
  return text.Text();
}

std::string DataSourceConnectionString(const std::string& dsn, const std::string& driver,
                                       const std::vector<std::string>& params, bool translateText) {
  const DriverFamily family = FamilyOf(driver);
  ConnectionStringBuilder text(params);
  text.Add("DSN", dsn);
  // A SQL Server data source made with the administrator's defaults opens the login's default
  // database (often master), where the bridge's table is not. For a server driver DATABASE names
  // a database, and a keyword of the connection string overrides the data source's own value
  // (SQL Server then refuses the connect when it cannot open that database, rather than falling
  // back to the default). The SQLite driver takes DATABASE as a file's path and creates a file
  // that is not there: it, and any driver not known here, keeps the data source's own.
  if (family != DriverFamily::kOther && family != DriverFamily::kSqlite) text.AddParam("DATABASE", "DATABASE NAME");
  text.Append(TextKeywords(family, translateText));
  text.Append(LockKeywords(family));
  text.AddParam("UID", "USER NAME");
  text.AddParam("PWD", "PASSWORD");
  return text.Text();
}
