// The bridge wired to the ODBC connection.
#include "app/bridge_core.h"

#include "app/connection_profile.h"

BridgeCore::BridgeCore(const Clock& clock, const FileSystem& fileSystem, ExchangeFileSink& writer, BridgeView& view,
                       RecordFile& recordFile, MachineClaims& claims, LogFolder& logFolder)
    : record_(recordFile, fileSystem, writer),
      log_(logFolder, clock),
      bridge_(engine_, writer, clock, fileSystem, view, record_, claims, log_) {
  InitConnection(database_);
}

void BridgeCore::Connect(const ConnectionFields& fields) {
  UseConnection(fields);
  database_.SetConnected(true);
}
