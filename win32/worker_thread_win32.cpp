// The worker thread and the window's wait for it.
#include "win32/worker_thread_win32.h"

#include <utility>

#include "base/error.h"

namespace {

constexpr const char* kNoticeWindowClass = "KORVAworkNotices";
constexpr UINT kNoticesWaiting = WM_APP + 1;
// How long one message's worth of notices may run before the window answers again.
constexpr DWORD kNoticesSliceMs = 30;

void DispatchPlainly() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

WorkerThread::~WorkerThread() {
  if (thread_) {
    quit_ = true;
    SetEvent(start_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
  }
  if (noticeWindow_) DestroyWindow(noticeWindow_);
}

void WorkerThread::Start() {
  if (thread_) return;
  start_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  done_.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  if (!start_ || !done_) throw IoError(GetLastError());
  WNDCLASSEXA wc{sizeof(wc)};
  wc.lpfnWndProc = NoticeWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kNoticeWindowClass;
  RegisterClassExA(&wc);  // already registered by an earlier worker: fine
  noticeWindow_ = CreateWindowExA(0, kNoticeWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  if (!noticeWindow_) throw IoError(GetLastError());
  SetWindowLongPtrA(noticeWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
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
  // Answers at least every kAnswerEveryMs, also with nothing in the queue: the answer draws
  // the list so far. Whatever the answer throws waits for the work to end: the work uses what
  // the caller owns until then.
  std::exception_ptr answerError;
  while (MsgWaitForMultipleObjects(1, &done, FALSE, kAnswerEveryMs, QS_ALLINPUT) != WAIT_OBJECT_0) {
    try {
      if (answer_)
        answer_();
      else
        DispatchPlainly();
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
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(noticesLock_);
    first = notices_.empty();
    notices_.push_back(std::move(notice));
  }
  // One message for a run of notices: the window's thread takes all that came meanwhile.
  if (first) PostMessageA(noticeWindow_, kNoticesWaiting, 0, 0);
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
      if (!all && GetTickCount() - began >= kNoticesSliceMs) {
        PostMessageA(noticeWindow_, kNoticesWaiting, 0, 0);
        break;
      }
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

LRESULT CALLBACK WorkerThread::NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNoticesWaiting) {
    if (auto* worker = reinterpret_cast<WorkerThread*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
      worker->RunNotices(false);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
