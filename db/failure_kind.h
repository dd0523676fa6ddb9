// What a failed ODBC call says about the connection, read from the driver's diagnostic records:
// the statement was refused, it waited too long (a lock another program holds, a deadlock, the
// statement's timeout), or the connection itself failed. The bridge acts on each differently: a
// refused or waiting order waits for a later scan while the scan goes on; a lost connection ends
// the scan and the bridge reconnects.
#pragma once

#include <string>
#include <vector>

// One diagnostic record of a failed call, as SQLGetDiagRec gives it.
struct DiagnosticRecord {
  std::string state;  // the SQLSTATE, five characters
  long native = 0;    // the data source's own error code
  std::string text;
};

enum class FailureKind {
  kRefused,         // what the statement asked was refused; the connection is good
  kBusy,            // it waited too long for a lock or for time; the connection is good
  kConnectionLost,  // the connection failed: it cannot be used again
  kLoginRefused,    // the server refused the account or its password: trying again cannot help,
                    // and under a lockout policy each try counts against the login
};

// A refused login in any record decides, then a connection failure, then a wait; anything else
// is a refusal.
FailureKind ClassifyFailure(const std::vector<DiagnosticRecord>& records);
