// What became of one order in a scan, told to the scan's view as each order is done: the
// waiting list shows it, and the log keeps it, so that what became of an order can be looked up
// long after the list has moved on.
#pragma once

#include <string>

#include "app/scan_stages.h"

struct OrderOutcome {
  enum class Kind {
    kMarked,     // marked handled; with its file (`file`) when written while Running
    kListed,     // listed only (Disconnected): it waits for Running
    kSkipped,    // its SN or order number cannot be used: left for the hospital to mend
    kWaiting,    // its file not placed yet, its name still taken or a file it needs held by
                 // another program for now (`held`): a later scan goes on with it
    kRefused,    // a statement of its own refused, the connection good: tried again next scan
    kFailed,     // the scan ended at it (the connection, the folder or the record failed)
    kCleared,    // marked by the clear-all button: no file, no bag
    kGone,       // in flight, then no longer pending (marked before a restart, or by the hospital):
                 // forgotten; the machine had its file (`file`)
    kWithdrawn,  // the same, the machine never had its file: its staged file is removed
    kHeld,       // not packed for now, its drugs in doubt (`message` says why): none arrived yet,
                 // still arriving or changed under its marking, another pending order under its
                 // order number, or only another order's drugs found; a later scan looks again
    kLeftBehind,  // a pending detail row whose order is no longer pending (`sn` the row's, `dno`
                  // and `message` its text): nothing packs or marks it; without an `sn`, the sum
                  // of those found at the program's first look (`message`)
  };
  Kind kind = Kind::kMarked;
  std::string sn;
  std::string dno;
  std::string machineNumber;
  std::string file;     // the name the machine reads, once written (now or before)
  std::string message;  // why skipped, refused or failed
  ScanStage stage = ScanStage::kHeaderFields;  // where it was refused or failed
  bool paused = false;  // marked without a file, as Paused does
  bool held = false;    // waiting for a file that another program holds open, not for a name
  bool busy = false;        // refused because it waited too long for a lock another program holds
  bool folderAway = false;  // waiting for the folder its staged file is in, which does not answer
  bool vanished = false;    // waiting to be written again: its staged file was gone before its rename
  bool denied = false;      // waiting for the right to rename files in the export folder
  std::string leftover;     // a staged file of an earlier try left where its folder did not answer
  int drugs = -1;           // marked: the drug rows in its bag (-1 where not known)
  // Marked: its place among the markings the record holds until their lines are in the log (0
  // when the record holds none, see OrderRecord::Marked).
  unsigned long markSeq = 0;
  std::string markedAt;     // filled in from the record: when it was marked, as the record says
};
