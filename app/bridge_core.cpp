// The bridge wired to the ODBC connection.
#include "app/bridge_core.h"

#include "app/connection_profile.h"
#include "app/odbc_site_catalog.h"

BridgeCore::BridgeCore(const Clock& clock, const FileSystem& fileSystem, ExchangeFileSink& writer, BridgeView& view,
                       RecordFile& recordFile, MachineClaims& claims, LogFolder& logFolder)
    : fileSystem_(fileSystem),
      view_(view),
      record_(recordFile, fileSystem, writer),
      log_(logFolder, clock),
      bridge_(engine_, writer, clock, fileSystem, view, record_, claims, log_) {
  InitConnection(database_);
}

std::string BridgeCore::Connect(const ConnectionFields& fields) {
  UseConnection(fields);
  database_.SetConnected(true);
  SiteSettings site{view_.FamilyCode(), view_.LinkField(), view_.MachineNumber(),
                    fileSystem_.Absolute(view_.ExportDir())};
  OdbcSiteCatalog catalog(database_);
  const SiteReport report = CheckSite(catalog, engine_, fileSystem_, site);
  for (const std::string& line : report.lines) log_.Write(line);
  log_.Flush();
  return report.Box();
}
