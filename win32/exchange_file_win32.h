// Exchange files on the Windows file system.
#pragma once

#include <utility>

#include "app/clock.h"
#include "app/exchange_file.h"
#include "win32/held_file_win32.h"

class Win32ExchangeFiles : public ExchangeFileSink {
 public:
  // The clock names each file: the order number and the time it is written. `pause` waits
  // between the tries of a rename or delete that another program holds up.
  explicit Win32ExchangeFiles(const Clock& clock, Pause pause = SleepPause)
      : clock_(clock), pause_(std::move(pause)), copy_(CopyToken()) {}

  ExchangeFilePaths PathsFor(const std::string& folder, const std::string& dno, const std::string& sn) const override;
  // Errors are input/output errors by platform code.
  void StageJvmFile(const ExchangeFilePaths& paths, const std::string& text) override;
  // "Cannot create file %s" with the machine's name for the file, or "Stream write error".
  void StageLineFile(const ExchangeFilePaths& paths, const std::vector<std::string>& lines) override;
  Placement Place(const std::string& staged, const std::string& final) override;

 private:
  // Eight hex digits that no other running copy has, on this console or another: the staging
  // names are this copy's alone.
  static std::string CopyToken();

  const Clock& clock_;
  Pause pause_;
  std::string copy_;
};
