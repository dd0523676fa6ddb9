// Where the bridge's slow work runs: the statements and files of a scan, a connect, a clear-all.
// A statement may wait on a trigger, a lock or a network for minutes, and a file on a virus
// scanner; the window must answer meanwhile (its tray icon, its buttons, a close, a log-off). On
// Windows the work runs on a worker thread while the window's thread goes on answering; tests
// run it in place.
#pragma once

#include <functional>

class Background {
 public:
  virtual ~Background() = default;
  // Runs `work` and returns once it is done (every notice it gave delivered), throwing what it
  // threw. Meanwhile the window answers, so its events may come before this returns: Busy() is
  // true for as long, and nothing that Busy() guards may run work of its own.
  virtual void Run(const std::function<void()>& work) = 0;
  // From within `work`: `notice` runs where the window's events run, after the notices given
  // before it. The window's texts and the log are touched only there.
  virtual void Tell(std::function<void()> notice) = 0;
  virtual bool Busy() const = 0;
};

// The work in place, on the caller's thread: for tests, and for a program without a window.
class InPlaceBackground : public Background {
 public:
  void Run(const std::function<void()>& work) override {
    ++depth_;
    try {
      work();
    } catch (...) {
      --depth_;
      throw;
    }
    --depth_;
  }
  void Tell(std::function<void()> notice) override { notice(); }
  bool Busy() const override { return depth_ > 0; }

 private:
  int depth_ = 0;
};
