// The scan's engine over the connection Database1: one query object per result or statement,
// released when it is done with.
#pragma once

#include "app/order_engine.h"
#include "db/database.h"

class OdbcOrderEngine : public OrderEngine {
 public:
  explicit OdbcOrderEngine(Database& database) : database_(database) {}
  std::unique_ptr<OrderResult> Open(const std::string& sql) override;
  long Run(const std::string& sql) override;
  std::unique_ptr<OrderTransaction> Begin() override;
  bool ConnectionLost() const override { return !database_.Usable(); }
  bool Busy() const override { return database_.LastFailure() == FailureKind::kBusy; }
  std::string ConnectionNote() const override { return database_.TextNote(); }
  bool LoginRefused() const override { return database_.LastFailure() == FailureKind::kLoginRefused; }
  void DropConnection() override { database_.SetConnected(false); }
  void CancelStatement() override { CancelStatementInFlight(); }
  void EndStatements() override { ::EndStatements(); }

 private:
  Database& database_;
};
