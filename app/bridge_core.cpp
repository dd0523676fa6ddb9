// The bridge wired to the ODBC connection.
#include "app/bridge_core.h"

#include "app/connection_profile.h"
#include "app/odbc_site_catalog.h"

BridgeCore::BridgeCore(const Clock& clock, const FileSystem& fileSystem, ExchangeFileSink& writer, BridgeView& view,
                       RecordFile& recordFile, MachineClaims& claims, LogFolder& logFolder, Background& background)
    : fileSystem_(fileSystem),
      view_(view),
      background_(background),
      record_(recordFile, fileSystem, writer),
      log_(logFolder, clock),
      bridge_(engine_, writer, clock, fileSystem, view, record_, claims, log_, background) {
  // Starts database_ in the server kind "MSSQL" with that kind's own parameter list, so a connect
  // made before any UseConnection still has settings to use.
  InitConnection(database_);
}

std::string BridgeCore::Connect(const ConnectionFields& fields) {
  // Closes any open connection and rewrites its parameters before the connect below.
  UseConnection(fields);
  SiteSettings site{view_.FamilyCode(), view_.LinkField(), view_.MachineNumber(),
                    fileSystem_.Absolute(view_.ExportDir())};
  SiteReport report;
  background_.Run([&] {
    // The connect happens here, inside the background run, with the parameters just applied; the
    // site check then reads through that same connection.
    database_.SetConnected(true);
    OdbcSiteCatalog catalog(database_);
    report = CheckSite(catalog, engine_, fileSystem_, site);
  });
  for (const std::string& line : report.lines) log_.Write(line);
  log_.Flush();
  return report.Box();
}
