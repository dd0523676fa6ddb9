// An exchange-file writer that keeps each file it is handed instead of writing it, optionally
// logs "file <DNO>" to a shared log, and can refuse the next JVM file.
#pragma once

#include <string>
#include <vector>

#include "app/exchange_file.h"
#include "base/error.h"

struct RecordingSink : ExchangeFileSink {
  RecordingSink() = default;
  explicit RecordingSink(std::vector<std::string>& sharedLog) : log(&sharedLog) {}

  void WriteJvmFile(const std::string& folder, const std::string& dno, const std::string& text,
                    const Watch& watch) override {
    const std::string path = folder + "\\" + dno + ".txt";
    if (watch.beforeCreate) watch.beforeCreate(path);
    if (failNext) {
      failNext = false;
      if (watch.abandoned) watch.abandoned(path);
      throw Error("I/O error 32");
    }
    Record(folder, dno, text);
  }
  void WriteLineFile(const std::string& folder, const std::string& dno, const std::vector<std::string>& lines,
                     const Watch& watch) override {
    if (watch.beforeCreate) watch.beforeCreate(folder + "\\" + dno + ".txt");
    Record(folder, dno, LineFileContent(lines));
  }

  struct File { std::string folder, dno, text; };
  std::vector<File> files;
  bool failNext = false;
  std::vector<std::string>* log = nullptr;

 private:
  void Record(const std::string& folder, const std::string& dno, const std::string& text) {
    files.push_back({folder, dno, text});
    if (log) log->push_back("file " + dno);
  }
};
