// One running copy per installed program file. Staff who cannot find the window (it is in the
// tray) start the program again; two copies polling one table into one folder would race for
// the same orders. Copies installed under another name or in another folder (another family
// or machine) are other installations and run side by side.
#pragma once

#include <string>

#include "win32/handles_win32.h"

class InstallationLock {
 public:
  // Takes the lock of the program file at `exePath`, unless a running copy holds it.
  explicit InstallationLock(const std::string& exePath);

  // False when another copy of this installation runs.
  bool Held() const { return held_; }
  // A name that stands for this installation, the same whatever case or short form of the
  // path it was started by.
  const std::string& Identity() const { return identity_; }

 private:
  std::string identity_;
  UniqueKernelHandle mutex_;
  bool held_ = true;
};
