// Renames, deletes and opens that another program may hold up for a moment. An antivirus, an
// indexer or a backup agent opens a new file just after it is closed, often without sharing its
// deletion: a rename or delete of it then fails with a sharing violation (32), a lock violation
// (33) or access denied (5) for a few hundred milliseconds, and works a little later.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// How a file operation waits between its tries: SleepPause, NoPause, or a test's own.
using Pause = std::function<void(unsigned ms)>;
void SleepPause(unsigned ms);
// Tries again at once, without waiting: what the bridge's scans use. They run on the window's
// thread, and a file another program holds for a second or three (a virus scanner) would hold
// the window and every order behind it that long; its order waits for the next scan instead.
void NoPause(unsigned ms);

// True when `code`, the failure of a rename, delete or open of `path`, may be another program's
// hold of the file. Access denied is that only while `path` is not a folder or a read-only file,
// which refuse it for good.
bool HeldFailure(DWORD code, const std::string& path);

// Runs `call` (returning 0 or its failure's code), again after each pause of kHeldPausesMs while
// it fails as another program's hold of `path` makes it fail: about a second in all. 0 once it
// has worked, else the code of its last failure.
DWORD RetryFileCall(const std::string& path, const std::function<DWORD()>& call, const Pause& pause);
