// Taking the thread's window messages: one at a time for the program's loop and a dialog's, or
// all that wait, in the middle of a long wait (the bridge's work on its worker thread).
#pragma once

#include <windows.h>

// One message taken from the thread's queue, to its window: Tab and the arrow keys move between
// the controls of the window they were pressed in.
void DispatchQueuedMessage(MSG& message);
// Dispatches whatever waits in the thread's queue, without waiting for more: the window answers
// in the middle of a long piece of work. A quit message met there is put back for the program's
// own loop.
void DispatchWaitingMessages();
