// The thread's window messages, dispatched.
#include "win32/message_loop_win32.h"

void DispatchQueuedMessage(MSG& message) {
  // IsDialogMessageA on the root window handles a message it takes itself, so that message must
  // not be translated or dispatched a second time.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (root && IsDialogMessageA(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The quit is posted again with the same exit code, and the drain stops there.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchQueuedMessage(message);
  }
}
