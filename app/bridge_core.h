// The bridge wired up: the connection Database1 as it is when the program starts, the engine
// over it, the record of orders in flight, and the bridge that scans through that engine with
// the window's clock, file system, exchange-file writer and view. The main window owns one for
// the whole run.
#pragma once

#include "app/bridge.h"
#include "app/connection_profile.h"
#include "app/odbc_order_engine.h"
#include "app/order_record.h"
#include "db/database.h"

class BridgeCore {
 public:
  // `background` runs what may wait on the database or the disk (see Background).
  BridgeCore(const Clock& clock, const FileSystem& fileSystem, ExchangeFileSink& writer, BridgeView& view,
             RecordFile& recordFile, MachineClaims& claims, LogFolder& logFolder, Background& background);
  BridgeCore(const BridgeCore&) = delete;
  BridgeCore& operator=(const BridgeCore&) = delete;

  // The connection is the core's alone: the window hands it the settings it holds.
  // For the next connect: the connection as it is stays until it is dropped.
  void UseConnection(const ConnectionFields& fields) { ApplyConnectionParams(database_, fields); }
  // Connects with `fields` now and checks the site (see CheckSite), its findings in the log;
  // the text of the box for what would hold or mis-pack orders, "" when nothing does. Throws
  // what the connect failed with, the connection closed.
  std::string Connect(const ConnectionFields& fields);
  Bridge& Operation() { return bridge_; }
  OrderRecord& Record() { return record_; }
  DailyLog& Log() { return log_; }

 private:
  const FileSystem& fileSystem_;
  BridgeView& view_;
  Background& background_;
  Database database_;  // Database1
  OdbcOrderEngine engine_{database_};
  OrderRecord record_;
  DailyLog log_;
  Bridge bridge_;
};
