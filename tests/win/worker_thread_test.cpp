// The worker thread against real windows: the window's thread answers while work runs, notices
// come back to it in order, failures come back as the work's, and no second work runs inside one.
#include "win32/worker_thread_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/error.h"

namespace {

// A plain window of the test's thread, for another thread to send messages to.
class PlainWindow {
 public:
  PlainWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WorkerThreadTestWindow";
    RegisterClassA(&wc);
    handle_ = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
  }
  ~PlainWindow() { DestroyWindow(handle_); }
  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

TEST(WorkerThreadTest, TheWindowAnswersWhileTheWorkWaits) {
  PlainWindow window;
  WorkerThread worker;
  UniqueKernelHandle answered(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The work waits for the window to have answered a message sent from elsewhere: were the
  // window's thread the one waiting, neither would ever come.
  std::thread asker([&] {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(window.Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result)) SetEvent(answered.get());
  });
  DWORD waited = WAIT_TIMEOUT;
  DWORD workThread = 0;
  worker.Run([&] {
    workThread = GetCurrentThreadId();
    waited = WaitForSingleObject(answered.get(), 20000);
  });
  asker.join();
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the window did not answer while the work ran";
  EXPECT_NE(workThread, GetCurrentThreadId());
  EXPECT_FALSE(worker.Busy());
}

TEST(WorkerThreadTest, NoticesComeBackInOrderAllBeforeRunReturns) {
  WorkerThread worker;
  const DWORD windowThread = GetCurrentThreadId();
  std::vector<int> seen;
  bool elsewhere = false;
  // Enough that they cannot all run in one go (each run of notices stops after a few ms).
  constexpr int kNotices = 20000;
  worker.Run([&] {
    for (int i = 0; i < kNotices; ++i)
      worker.Tell([&, i] {
        elsewhere |= GetCurrentThreadId() != windowThread;
        seen.push_back(i);
        if (i % 1000 == 0) Sleep(5);
      });
  });
  ASSERT_EQ(seen.size(), static_cast<size_t>(kNotices));
  for (int i = 0; i < kNotices; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_FALSE(elsewhere) << "a notice ran on the worker's thread";
}

TEST(WorkerThreadTest, FailuresComeBackAndTheWorkerGoesOn) {
  WorkerThread worker;
  struct Case {
    const char* what;
    std::function<void()> work;
  };
  const Case cases[] = {
      {"the work's", [] { throw Error("the work failed"); }},
      {"a notice's", [&worker] { worker.Tell([] { throw Error("a notice failed"); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      worker.Run(c.work);
      ADD_FAILURE() << "nothing thrown";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find("failed"), std::string::npos);
    }
    EXPECT_FALSE(worker.Busy());
    int ran = 0;
    worker.Run([&] { ++ran; });
    EXPECT_EQ(ran, 1);
  }
}

// An event answered during the work that asks for work of its own is refused, never run beside
// the first on its connection and files.
TEST(WorkerThreadTest, NoSecondWorkWhileOneRuns) {
  PlainWindow window;
  WorkerThread worker;
  UniqueKernelHandle answered(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  bool refused = false, busy = false, innerRan = false;
  worker.WhileWaiting([&] {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_APP + 7) {
        busy = worker.Busy();
        try {
          worker.Run([&] { innerRan = true; });
        } catch (const Error&) {
          refused = true;
        }
        SetEvent(answered.get());
      }
      DispatchMessageA(&message);
    }
  });
  worker.Run([&] {
    PostMessageA(window.Handle(), WM_APP + 7, 0, 0);
    WaitForSingleObject(answered.get(), 20000);  // the event answered while this work runs
  });
  EXPECT_TRUE(busy);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(innerRan);
  EXPECT_TRUE(worker.WaitForWork(0));
}

}  // namespace
