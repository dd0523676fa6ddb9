// The bridge wired to the ODBC connection.
#include "app/bridge_core.h"

#include "app/connection_profile.h"

BridgeCore::BridgeCore(const Clock& clock, const FileSystem& fileSystem, ExchangeFileSink& writer, BridgeView& view,
                       RecordFile& recordFile)
    : record_(recordFile, fileSystem), bridge_(engine_, writer, clock, fileSystem, view, record_) {
  InitConnection(database_);
}
