// Statements that stand or fall together: while a Transaction lives, the connection does not
// commit each statement by itself; Commit makes them all permanent at once, and a transaction
// ended without Commit (an error, a crash of the program, a connection lost) leaves none of them.
#pragma once

class Database;

class Transaction {
 public:
  // Connects first if needed.
  explicit Transaction(Database& database);
  // Rolls back unless committed, and gives the connection back its automatic commit.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();

 private:
  Database& database_;
  bool open_ = true;
};
