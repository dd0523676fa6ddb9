// Exchange files on the Windows file system.
#pragma once

#include "app/clock.h"
#include "app/exchange_file.h"

class Win32ExchangeFiles : public ExchangeFileSink {
 public:
  // The clock names each file: the order number and the time it is written.
  explicit Win32ExchangeFiles(const Clock& clock) : clock_(clock) {}

  // Through a 128-byte buffer; errors are input/output errors by platform code.
  void WriteJvmFile(const std::string& folder, const std::string& dno, const std::string& text,
                    const Watch& watch) override;
  // In one request; "Cannot create file %s" or "Stream write error".
  void WriteLineFile(const std::string& folder, const std::string& dno, const std::vector<std::string>& lines,
                     const Watch& watch) override;

 private:
  const Clock& clock_;
};
