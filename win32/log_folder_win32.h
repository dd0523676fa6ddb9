// The daily log's folder on Windows: "log" beside the program, one file a day named after the
// program ("KORVAvsJVM-20261213.log"), appended to through a handle kept open for the day.
#pragma once

#include <string>

#include "app/daily_log.h"
#include "win32/handles_win32.h"

class Win32LogFolder : public LogFolder {
 public:
  // `folder` is where the files go, `prefix` what their names start with (the program's name).
  void Use(const std::string& folder, const std::string& prefix) {
    folder_ = folder;
    prefix_ = prefix;
    file_.reset();
    cutName_.clear();
  }

  size_t Append(const LocalTime& day, const std::string& bytes) override;
  void Flush() override;
  std::string Read(const LocalTime& day) const override;
  void RemoveBefore(const LocalTime& first) override;
  std::string Where() const override { return folder_; }

 private:
  std::string NameOf(const LocalTime& day) const;

  std::string folder_;
  std::string prefix_;
  std::string openName_;
  UniqueFile file_;
  // The file whose last line this run cut short at a full disk: its rest comes next, and must
  // not be put on a line of its own.
  std::string cutName_;
};
