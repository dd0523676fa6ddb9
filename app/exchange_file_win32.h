// Exchange files on the Windows file system.
#pragma once

#include <functional>

#include "app/exchange_file.h"

class Win32ExchangeFiles : public ExchangeFileSink {
 public:
  explicit Win32ExchangeFiles(std::function<LocalTime()> now) : now_(std::move(now)) {}

  // Through a 128-byte buffer; errors are input/output errors by platform code.
  void WriteJvmFile(const std::string& folder, const std::string& dno, const std::string& text) override;
  // In one request; "Cannot create file %s" or "Stream write error".
  void WriteLineFile(const std::string& folder, const std::string& dno, const std::vector<std::string>& lines) override;

 private:
  std::function<LocalTime()> now_;
};
