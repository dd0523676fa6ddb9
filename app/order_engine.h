// What the bridge needs of the database: open a SELECT and walk its rows, run a statement, and
// let go of a connection the server may have closed. The program's engine is ODBC; tests hand
// the bridge a scripted one.
#pragma once

#include <memory>
#include <string>

class OrderResult {
 public:
  virtual ~OrderResult() = default;
  virtual bool AtEnd() const = 0;
  virtual void Next() = 0;
  // Back to the first row: a result is read whole, so it can be walked more than once.
  virtual void Rewind() = 0;
  virtual std::string Text(const std::string& column) const = 0;
  virtual long RowCount() const = 0;
};

// Statements that take effect together or not at all: until Commit none of them is visible to
// anyone else, and ended without a Commit (an error, an order found no longer ours, the program or
// the connection dying) none of them takes effect.
class OrderTransaction {
 public:
  virtual ~OrderTransaction() = default;
  // The rows it changed, -1 when the driver cannot tell.
  virtual long Run(const std::string& sql) = 0;
  virtual void Commit() = 0;
};

class OrderEngine {
 public:
  virtual ~OrderEngine() = default;
  virtual std::unique_ptr<OrderResult> Open(const std::string& sql) = 0;
  // The rows it changed, -1 when the driver cannot tell.
  virtual long Run(const std::string& sql) = 0;
  // A transaction on the connection, for as long as the object lives.
  virtual std::unique_ptr<OrderTransaction> Begin() = 0;
  // After a statement failed: whether the connection failed with it (then the scan ends and the
  // bridge reconnects), or only the statement was refused (then the order waits and the scan
  // goes on).
  virtual bool ConnectionLost() const = 0;
  // After a statement failed on a connection still good: whether it waited too long (a lock
  // another program holds, a deadlock, its timeout) rather than being refused for what it asked.
  // What waited is tried again later, and nobody needs to be told of it.
  virtual bool Busy() const = 0;
  // After a connect failed: whether the server refused the account or its password, which no
  // retry can mend (and a lockout policy counts each against the login).
  virtual bool LoginRefused() const = 0;
  // What the last connect found worth a line in the log (the text column's collation); empty when
  // nothing.
  virtual std::string ConnectionNote() const = 0;
  // Closes the connection, so that the next query connects afresh.
  virtual void DropConnection() = 0;
  // The statement running now (on whichever thread) is cancelled, failing as a wait does.
  virtual void CancelStatement() {}
  // The program ends: as CancelStatement, and every later statement fails so before it is sent.
  virtual void EndStatements() {}
};
