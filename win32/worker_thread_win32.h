// The bridge's slow work on a thread of its own, while the window's thread waits for it
// answering its messages: a statement held by a trigger or a lock, a connect to a server that
// does not answer, a file a virus scanner holds, never hold the window, its tray icon, its
// buttons, a close or a log-off. One piece of work at a time; what the work tells the window
// comes back to the window's thread, in order.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "app/background.h"
#include "win32/handles_win32.h"

class WorkerThread : public Background {
 public:
  WorkerThread() = default;
  // The thread is idle here (Run is over before the message loop ends), and ends with it.
  ~WorkerThread() override;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // What the window's thread does while it waits, at least every kAnswerEveryMs: dispatch its
  // messages, draw what needs drawing. Without it the waiting messages are dispatched
  // (DispatchWaitingMessages).
  void WhileWaiting(std::function<void()> answer) { answer_ = std::move(answer); }
  // Throws when called while work is under way: one piece of work at a time.
  void Run(const std::function<void()>& work) override;
  void Tell(std::function<void()> notice) override;
  bool Busy() const override { return busy_; }
  // Waits up to `ms` for the work under way to end, answering nothing meanwhile: for a log-off,
  // which ends the program once its message returns. True when no work is under way.
  bool WaitForWork(DWORD ms) const;
  // Runs every notice given so far, here and now: the session's end, which ends the program once
  // its message returns, still writes the last orders' log lines.
  void DeliverNotices() { RunNotices(true); }

  static constexpr DWORD kAnswerEveryMs = 100;

 private:
  // The thread and its events, made with the first work.
  void Start();
  static DWORD WINAPI ThreadMain(void* self);
  // Runs the notices given so far; `all` false stops after a few milliseconds (the rest are
  // taken up at the next wake), so that thousands of lines never hold the window.
  void RunNotices(bool all);

  std::function<void()> answer_;
  bool busy_ = false;
  bool runningNotices_ = false;
  UniqueKernelHandle thread_;
  UniqueKernelHandle start_;  // auto-reset: work is waiting
  UniqueKernelHandle done_;   // manual reset: the work is over (set while idle)
  const std::function<void()>* work_ = nullptr;
  std::exception_ptr workError_;
  std::exception_ptr noticeError_;
  std::atomic<bool> quit_{false};
  std::mutex noticesLock_;
  std::deque<std::function<void()>> notices_;
};
