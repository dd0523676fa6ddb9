// The mark, beside the program, that the bridge is Running: made when it runs, removed when
// staff pause it, stop it or close the program. Left behind by a power cut, a kill, a reboot or
// a log-off, it tells the next start to run again by itself.
#pragma once

#include <string>

class RunningMark {
 public:
  void UsePath(const std::string& path) { path_ = path; }
  bool Present() const;
  // Made durable before it returns, so that a power cut a moment later still finds it; a mark
  // that cannot be made or removed changes nothing else (the program's own folder is checked
  // at start, and a start with nobody there is only a convenience).
  void Set(bool running);
  // Staff close the program: the mark goes, and nothing makes it again before the end.
  void Close() {
    Set(false);
    closed_ = true;
  }

 private:
  bool closed_ = false;
  std::string path_;
  int known_ = -1;  // as last set: -1 not yet
};
