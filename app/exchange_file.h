// Exchange files: what the packaging machine's software reads, one file per order header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/local_time.h"

// folder + "\" + DNO + "_" + HHNNSS + ".txt"; the folder text is used as it is.
std::string ExchangeFileName(const std::string& folder, const std::string& dno, const LocalTime& time);

// False when the exchange file's name made from a DNO would take the file out of the export folder
// or cannot name a file there: a path separator, a character Windows forbids in names (a lead
// byte with no Big5 second byte counts as none and leaves the byte after it alone), or a
// reserved device name before the first dot. The name is checked as it will be made.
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

// The whole exchange file of an order of `family` as the machine reads it.
std::string BagContent(const std::string& family, const std::string& header, const std::vector<std::string>& details);
// What a bag's text is known by in the record: FNV-1a over its bytes, 16 hex digits. A bag is
// checked against its rows by it, so a change of a single byte must show.
std::string BagChecksum(const std::string& content);

// The names of one order's exchange file: where it is made and written, hidden from the packaging
// machine, and the name the machine reads, to which it is renamed once the record holds it whole.
// Both absolute, in the same folder, so the rename is one step on one volume.
struct ExchangeFilePaths {
  std::string dno;
  std::string staged;
  std::string final;
};

// The staging name of order `sn` in `folder`: hidden (a leading dot, and the hidden attribute)
// and not ending in ".txt", so the machine never reads it; one per order and copy of the program
// (`copy`, a token of the running program's own), so that a second console set up for the same
// machine and folder never writes into a file this one is about to place.
std::string StagingFileName(const std::string& folder, const std::string& sn, const std::string& copy = "");

// `final`, an exchange file's name, with the time part for `time` instead.
std::string ExchangeFileNameAt(const std::string& final, const LocalTime& time);

// The order number (DNO) an exchange file's full name was made from: its name without the time
// part and extension. Empty for a name not made by ExchangeFileName.
std::string OrderNumberOfExchangeFile(const std::string& path);

// What placing a staged file came to.
struct Placement {
  enum class Kind {
    kPlaced,     // the machine can have it, under `name`
    kNameTaken,  // both names it may have are taken: it stays staged
    kHeld,       // another program holds it open (a virus scanner, say): it stays staged
    kVanished,   // the staged file was gone before its rename (a virus scanner took it, the folder
                 // was replaced): the machine never had this bag
    kDenied,     // the user may write in the folder but not rename (delete) files there: `why`
    kFolderAway,  // its folder was not found (a share away): nothing moved, it stays staged
  };
  Kind kind;
  std::string name;  // when placed
  std::string why;   // when denied: what to tell IT
};

// Where exchange files go.
class ExchangeFileSink {
 public:
  virtual ~ExchangeFileSink() = default;
  // The names for order `sn` numbered `dno`, the machine's name by the clock now; `folder` is
  // made absolute.
  virtual ExchangeFilePaths PathsFor(const std::string& folder, const std::string& dno,
                                     const std::string& sn) const = 0;
  // Creates the staged file (replacing one left by an earlier try), writes it whole, puts it on
  // disk and closes it; on any failure removes it again and throws.
  virtual void StageJvmFile(const ExchangeFilePaths& paths, const std::string& text) = 0;
  virtual void StageLineFile(const ExchangeFilePaths& paths, const std::vector<std::string>& lines) = 0;
  // Renames a staged file to `final`, on disk before it returns; when `final` is taken (a file
  // there is never replaced), to the name for this second. A rename that another program holds
  // up is tried again, then left for later (kHeld). A rename refused because the staged file or
  // its folder was not there moved nothing: kVanished (the folder answers, the file is gone) or
  // kFolderAway. A rename that failed some other way with the staged file gone may have happened
  // (its report lost): placed. Throws on any other failure.
  virtual Placement Place(const std::string& staged, const std::string& final) = 0;
};
