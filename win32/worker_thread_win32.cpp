// The worker thread and the window's wait for it.
#include "win32/worker_thread_win32.h"

#include <utility>

#include "base/error.h"
#include "win32/message_loop_win32.h"

namespace {

// How long one run of notices may take before the window answers again.
constexpr DWORD kNoticesSliceMs = 30;

}  // namespace

WorkerThread::~WorkerThread() {
  if (thread_) {
    quit_ = true;
    SetEvent(start_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
  }
}

void WorkerThread::Start() {
  if (thread_) return;
  start_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  done_.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  if (!start_ || !done_) throw IoError(GetLastError());
  thread_.reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
  if (!thread_) throw IoError(GetLastError());
}

DWORD WINAPI WorkerThread::ThreadMain(void* self) {
  auto& worker = *static_cast<WorkerThread*>(self);
  for (;;) {
    WaitForSingleObject(worker.start_.get(), INFINITE);
    if (worker.quit_) return 0;
    try {
      (*worker.work_)();
    } catch (...) {
      worker.workError_ = std::current_exception();
    }
    SetEvent(worker.done_.get());
  }
}

void WorkerThread::Run(const std::function<void()>& work) {
  // A second piece of work from an event answered meanwhile would share the first one's
  // connection and files: whatever may run work asks Busy() first.
  if (busy_) throw Error("資料庫或檔案的工作進行中, 這個動作稍後再試");
  Start();
  busy_ = true;
  work_ = &work;
  workError_ = nullptr;
  noticeError_ = nullptr;
  ResetEvent(done_.get());
  SetEvent(start_.get());
  HANDLE done = done_.get();
  // Answers at least every kAnswerEveryMs, also with nothing in the queue: the notices given
  // meanwhile run (taken in runs, never one wake-up each: a message per notice would cost the
  // work more than the notice), and the answer draws the list so far. Whatever the answer
  // throws waits for the work to end: the work uses what the caller owns until then.
  std::exception_ptr answerError;
  while (MsgWaitForMultipleObjects(1, &done, FALSE, kAnswerEveryMs, QS_ALLINPUT) != WAIT_OBJECT_0) {
    RunNotices(false);
    try {
      if (answer_)
        answer_();
      else
        DispatchWaitingMessages();
    } catch (...) {
      if (!answerError) answerError = std::current_exception();
    }
  }
  RunNotices(true);
  work_ = nullptr;
  busy_ = false;
  if (workError_) std::rethrow_exception(std::exchange(workError_, nullptr));
  if (answerError) std::rethrow_exception(answerError);
  if (noticeError_) std::rethrow_exception(std::exchange(noticeError_, nullptr));
}

void WorkerThread::Tell(std::function<void()> notice) {
  std::lock_guard<std::mutex> lock(noticesLock_);
  notices_.push_back(std::move(notice));
}

bool WorkerThread::WaitForWork(DWORD ms) const {
  return !busy_ || WaitForSingleObject(done_.get(), ms) == WAIT_OBJECT_0;
}

void WorkerThread::RunNotices(bool all) {
  // A notice that lets the window answer (none should) could come back here: the outer run
  // takes the rest, in order.
  if (runningNotices_) return;
  runningNotices_ = true;
  const DWORD began = GetTickCount();
  for (;;) {
    std::function<void()> notice;
    {
      std::lock_guard<std::mutex> lock(noticesLock_);
      if (notices_.empty()) break;
      if (!all && GetTickCount() - began >= kNoticesSliceMs) break;  // the rest at the next wake
      notice = std::move(notices_.front());
      notices_.pop_front();
    }
    try {
      notice();
    } catch (...) {
      // The rest still run, in order; the first failure is thrown where the work's would be.
      if (!noticeError_) noticeError_ = std::current_exception();
    }
  }
  runningNotices_ = false;
}
