// The bridge's seams on Windows, together: the system clock, the file system, the writer of
// exchange files, which names each file by that clock, the record of orders in flight, and the
// claims of the machine served.
#pragma once

#include "win32/clock_win32.h"
#include "win32/exchange_file_win32.h"
#include "win32/file_system_win32.h"
#include "win32/log_folder_win32.h"
#include "win32/machine_claims_win32.h"
#include "win32/record_file_win32.h"
#include "win32/worker_thread_win32.h"

// The files the scans touch for each order are tried again without waiting (see NoPause): a held
// one waits for the next scan, never holding the window or the orders behind it. The record's
// replacement is rare (at start, and when it has grown) and its new file is one a virus scanner
// opens the moment it is closed: it waits its second, or it might never be written anew.
struct Win32Platform {
  WorkerThread worker;  // where the statements and files of the bridge's work run
  Win32Clock clock;
  Win32FileSystem fileSystem{NoPause};
  Win32ExchangeFiles writer{clock, NoPause};
  Win32RecordFile recordFile{SleepPause};
  Win32MachineClaims claims{ExecutablePath()};
  Win32LogFolder logFolder;
};
