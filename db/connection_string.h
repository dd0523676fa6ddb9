// The connection's NAME=VALUE parameters and the ODBC connection strings built from them, for
// either kind: a SQL Server reached through the newest SQL Server driver installed, or an ODBC
// data source. What each driver is told depends on what its keywords mean: a server driver takes
// DATABASE as a database's name, the SQLite driver as a file's path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Where the NAME=VALUE line of `name` is in a parameter list; the list's size when there is none.
size_t ParamIndex(const std::vector<std::string>& params, const std::string& name);
// The value of the NAME=VALUE line of `name`, if there is one.
std::optional<std::string> ParamValue(const std::vector<std::string>& params, const std::string& name);

// How long a statement waits for a lock another session holds before it is refused as busy: long
// enough for the hospital's own short transactions to end, short enough that a lock held for
// minutes costs each order and the window no more than a moment.
inline constexpr int kLockTimeoutMs = 2000;

// The statement that bounds every lock wait of a session (and, on SQL Server, makes sure every
// statement reports its row count), for the database system the connection reached as the driver
// names it (SQL_DBMS_NAME); empty for a system with none known here (SQLite is told through its
// driver's connection string instead).
std::string LockTimeoutStatement(const std::string& dbms);

// The installed SQL Server ODBC driver to use, newest first, from the names of all installed
// drivers; empty when there is none.
std::string ChooseSqlServerDriver(const std::vector<std::string>& installed);

// A value placed in a connection string so that ';', braces or blanks in it cannot change the
// meaning of the string.
std::string ConnectionValue(const std::string& value);

// The server kind's connection string, through the SQL Server driver installed as `driver`.
// `translateText`: the text column's bytes are not Big5 and the driver is to convert them.
std::string ServerConnectionString(const std::string& driver, const std::vector<std::string>& params,
                                   bool translateText = false);

// The data source kind's connection string for the data source `dsn`, whose driver is installed
// as `driver` (empty when the data source is not known).
std::string DataSourceConnectionString(const std::string& dsn, const std::string& driver,
                                       const std::vector<std::string>& params, bool translateText = false);

// What the connection does about the code page of the order table's text column (DATA1), as
// SQL Server's collation gives it (COLLATIONPROPERTY 'CodePage'; 0 for a Unicode column),
// through the driver installed as `driver`: take the bytes as they are, have the driver convert
// them to code page 950, or refuse to work with them (never raw bytes of another code page in an
// exchange file).
inline constexpr int kUtf8CodePage = 65001;
enum class TextColumnPlan { kAsIs, kTranslate, kRefuse };
TextColumnPlan PlanForTextColumn(int codePage, const std::string& driver);

// The statement that asks SQL Server for DATA1's collation (NAME) and its code page (CP).
inline constexpr const char* kTextCollationQuery =
    "SELECT c.collation_name AS NAME, COLLATIONPROPERTY(c.collation_name, 'CodePage') AS CP FROM sys.columns c "
    "WHERE c.object_id = OBJECT_ID('MedicineBAG2') AND c.name = 'DATA1'";
