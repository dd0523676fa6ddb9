// An exchange-file writer over a fake file system: staged files are kept as names in it, and each
// file placed for the machine is kept (folder, DNO, text) as the machine would find it; it
// optionally logs "file <DNO>" to a shared log, can refuse the next staged file, and can have
// names taken, staged files held open by another program and renames denied.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exchange_file.h"
#include "base/error.h"
#include "fake_file_system.h"

struct RecordingSink : ExchangeFileSink {
  RecordingSink() : fileSystem(&ownFileSystem) {}
  explicit RecordingSink(std::vector<std::string>& sharedLog) : fileSystem(&ownFileSystem), log(&sharedLog) {}

  ExchangeFilePaths PathsFor(const std::string& folder, const std::string& dno, const std::string& sn) const override {
    return {dno, StagingFileName(folder, sn), folder + "\\" + dno + ".txt"};
  }
  void StageJvmFile(const ExchangeFilePaths& paths, const std::string& text) override {
    if (failNext) {
      failNext = false;
      throw Error("I/O error 112");
    }
    Stage(paths, text);
  }
  void StageLineFile(const ExchangeFilePaths& paths, const std::vector<std::string>& lines) override {
    Stage(paths, LineFileContent(lines));
  }
  Placement Place(const std::string& staged, const std::string& final) override {
    if (fileSystem->unreachable.count(staged)) throw Error("I/O error 53");
    // Gone before its rename: a rename that fails moves nothing, as the real writer counts it.
    if (!fileSystem->files.count(staged)) {
      staged_.erase(staged);
      return {Placement::Kind::kVanished, ""};
    }
    if (denied) return {Placement::Kind::kDenied, "", "no right to delete"};
    if (fileSystem->held.count(staged)) return {Placement::Kind::kHeld, ""};
    if (loseReply && !taken.count(final)) {  // renamed, and the report of it lost (a share)
      staged_.erase(staged);
      fileSystem->files.erase(staged);
      fileSystem->files.insert(final);
      throw Error("I/O error 64");
    }
    if (taken.count(final)) return {Placement::Kind::kNameTaken, ""};
    const Staged file = staged_.at(staged);
    staged_.erase(staged);
    fileSystem->files.erase(staged);
    fileSystem->files.insert(final);
    files.push_back({file.folder, file.dno, file.text});
    if (log) log->push_back("file " + file.dno);
    return {Placement::Kind::kPlaced, final};
  }

  struct File { std::string folder, dno, text; };
  std::vector<File> files;  // placed for the machine, in order
  bool failNext = false;
  std::set<std::string> taken;  // names held by other files
  bool denied = false;          // the user may not rename files in the folder
  bool takeNextStaged = false;  // the next staged file is taken away as soon as it is written
  bool loseReply = false;       // a rename happens, then fails as a share's lost reply does
  FakeFileSystem ownFileSystem;
  FakeFileSystem* fileSystem;  // where staged and placed files are; the record's, when it has one
  std::vector<std::string>* log = nullptr;

 private:
  struct Staged { std::string folder, dno, text; };
  void Stage(const ExchangeFilePaths& paths, const std::string& text) {
    if (takeNextStaged) {  // a virus scanner takes it the moment it is closed
      takeNextStaged = false;
      return;
    }
    const std::string folder = paths.final.substr(0, paths.final.rfind('\\'));
    staged_[paths.staged] = {folder, paths.dno, text};
    fileSystem->files.insert(paths.staged);
  }
  std::map<std::string, Staged> staged_;
};
