// Exchange files on the Windows file system.
#pragma once

#include "app/clock.h"
#include "app/exchange_file.h"

class Win32ExchangeFiles : public ExchangeFileSink {
 public:
  // The clock names each file: the order number and the time it is written.
  explicit Win32ExchangeFiles(const Clock& clock) : clock_(clock) {}

  ExchangeFilePaths PathsFor(const std::string& folder, const std::string& dno, const std::string& sn) const override;
  // Errors are input/output errors by platform code.
  void StageJvmFile(const ExchangeFilePaths& paths, const std::string& text) override;
  // "Cannot create file %s" with the machine's name for the file, or "Stream write error".
  void StageLineFile(const ExchangeFilePaths& paths, const std::vector<std::string>& lines) override;
  std::string Place(const std::string& staged, const std::string& final) override;

 private:
  const Clock& clock_;
};
