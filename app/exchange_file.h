// Exchange files: what the packaging machine's software reads, one file per order header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/local_time.h"

// folder + "\" + DNO + "_" + HHNNSS + ".txt"; the folder text is used as it is.
std::string ExchangeFileName(const std::string& folder, const std::string& dno, const LocalTime& time);

// False when a DNO would take the file out of the export folder or cannot name a file there: a
// path separator, a character Windows forbids in names, or a reserved device name.
bool IsSafeFileNamePart(const std::string& dno);

// True when an order numbered `dno` can have its exchange file in `folder`: its number is a safe
// name part, the file's name fits in a folder entry (255), and the path fits in MAX_PATH. A path
// that is too long counts against the order only when the folder leaves room for a usual order
// number (the order table holds 30 bytes): otherwise the folder is at fault, for every order.
bool OrderNumberNamesAFile(const std::string& folder, const std::string& dno);

// JVM: one text, no line terminator: |JVPHEAD|header|JVPEND||JVMHEAD|details...|JVMEND|.
std::string JvmFileContent(const std::string& header, const std::vector<std::string>& details);

// TOSHO and VITAL: one line per detail, header text then detail text, each line ending in CR LF.
std::vector<std::string> LineFileLines(const std::string& header, const std::vector<std::string>& details);
std::string LineFileContent(const std::vector<std::string>& lines);

// Where exchange files go. Each write creates a new file under a name of its own (never
// replacing one), writes it whole, puts it on disk and closes it, or throws.
class ExchangeFileSink {
 public:
  // Told each full name just before a file is created under it, and again when no file is left
  // under it after all (it was not created, or was removed after a failed write), so that a
  // file a crash cuts short can be found and removed afterwards. Either may be empty.
  struct Watch {
    std::function<void(const std::string& path)> beforeCreate;
    std::function<void(const std::string& path)> abandoned;
  };

  virtual ~ExchangeFileSink() = default;
  virtual void WriteJvmFile(const std::string& folder, const std::string& dno, const std::string& text,
                            const Watch& watch) = 0;
  virtual void WriteLineFile(const std::string& folder, const std::string& dno, const std::vector<std::string>& lines,
                             const Watch& watch) = 0;
};
