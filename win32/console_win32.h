// What the console the program runs on must give it, and what it asks of the console in return:
// the rules Windows enforces for a console's everyday user (which Wine does not), checked where
// the program starts and kept while it runs.
#pragma once

#include <string>

// The ANSI code page every text of the program is in (Big5). Windows uses it only where the
// system locale is Chinese (Taiwan) and the "UTF-8 for worldwide language support" option is off.
inline constexpr unsigned kProgramCodePage = 950;
unsigned AnsiCodePage();

// Session 0 is where services and tasks "run whether the user is logged on or not" live: it has
// no desktop, so no tray icon and no box anyone sees.
bool InServiceSession();

// Whether the program can write its own files in `folder` (its settings `settingsFile`, the
// record of orders in flight, the daily log). Under Program Files a program that asks for no
// elevation gets no virtualised copy: the write fails.
struct WriteRefusal {
  std::string path;  // the folder, or the settings file that refused; "" when nothing did
  std::string why;   // as the system says it
};
WriteRefusal CannotWriteIn(const std::string& folder, const std::string& settingsFile);

// While the bridge runs, the console must not go to sleep under it; `awake` false lets the power
// plan have its way again.
void KeepConsoleAwake(bool awake);
