// Connection kinds and their parameter lists.
#include "app/connection_profile.h"

namespace {

const std::string kDefaultUserParam = std::string("USER NAME=") + kDefaultUser;
const std::string kDefaultPasswordParam = std::string("PASSWORD=") + kDefaultPassword;

// The server name here is a placeholder: the server field always replaces it before a connect.
const std::vector<std::string> kServerKindParams = {
    "DATABASE NAME=KORVA", "SERVER NAME=KORVA-SQL", kDefaultUserParam, "OPEN MODE=READ/WRITE",
    "SCHEMA CACHE SIZE=8", "BLOB EDIT LOGGING=", "LANGDRIVER=", "SQLQRYMODE=",
    "SQLPASSTHRU MODE=SHARED AUTOCOMMIT", "DATE MODE=0", "SCHEMA CACHE TIME=-1", "MAX QUERY TIME=300",
    "MAX ROWS=-1", "BATCH COUNT=200", "ENABLE SCHEMA CACHE=FALSE", "SCHEMA CACHE DIR=", "HOST NAME=",
    "APPLICATION NAME=", "NATIONAL LANG NAME=", "ENABLE BCD=FALSE", "TDS PACKET SIZE=4096",
    "BLOBS TO CACHE=64", "BLOB SIZE=32", kDefaultPasswordParam,
};

// The data source's own account is "xiiyxw", not the server kind's default; the password is the
// same.
const std::vector<std::string> kDataSourceParams = {
    "SQLorDBF=SQL", "DATABASE NAME=KORVA", "USER NAME=xiiyxw", std::string("ODBC DSN=") + kDataSourceName,
    "OPEN MODE=READ/WRITE",
    "SCHEMA CACHE SIZE=8", "SQLQRYMODE=", "LANGDRIVER=", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
    "SCHEMA CACHE TIME=-1", "MAX ROWS=-1", "BATCH COUNT=200", "ENABLE SCHEMA CACHE=FALSE",
    "SCHEMA CACHE DIR=", "ENABLE BCD=FALSE", "ROWSET SIZE=20", "BLOBS TO CACHE=64", kDefaultPasswordParam,
};

}  // namespace

const std::vector<std::string>& ServerKindParams() { return kServerKindParams; }
const std::vector<std::string>& DataSourceParams() { return kDataSourceParams; }

void SetParam(std::vector<std::string>& params, const std::string& name, const std::string& value) {
  size_t i = ParamIndex(params, name);
  if (i == params.size()) {
    if (!value.empty()) params.push_back(name + "=" + value);
  } else if (value.empty()) {
    params.erase(params.begin() + static_cast<std::ptrdiff_t>(i));
  } else {
    params[i] = name + "=" + value;
  }
}

void InitConnection(Database& database) {
  database.SetDriverName(kServerKind);
  database.Params() = kServerKindParams;
}

void ApplyConnectionParams(Database& database, const ConnectionFields& fields) {
  database.SetConnected(false);
  if (fields.serverKind) {
    // Coming back from the data source: the server kind and its own list, not the data
    // source's list with a server name added.
    if (database.DriverName() != kServerKind) InitConnection(database);
    std::vector<std::string>& params = database.Params();
    SetParam(params, "SERVER NAME", fields.server);
    SetParam(params, "USER NAME", fields.useDefaultAccount ? kDefaultUser : fields.account);
    SetParam(params, "PASSWORD", fields.useDefaultAccount ? kDefaultPassword : fields.password);
  } else {
    database.SetAliasName(kDataSourceName);
    database.Params() = kDataSourceParams;
  }
}
