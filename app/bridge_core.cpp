// The bridge wired to the ODBC connection.
#include "app/bridge_core.h"

#include "app/connection_profile.h"

BridgeCore::BridgeCore(const Clock& clock, const FileSystem& fileSystem, ExchangeFileSink& writer, BridgeView& view,
                       RecordFile& recordFile, MachineClaims& claims)
    : record_(recordFile, fileSystem, writer), bridge_(engine_, writer, clock, fileSystem, view, record_, claims) {
  InitConnection(database_);
}

void BridgeCore::Connect(const ConnectionFields& fields) {
  UseConnection(fields);
  database_.SetConnected(true);
}
