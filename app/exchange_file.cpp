// Exchange file names and contents.
#include "app/exchange_file.h"

#include "app/family.h"
#include "base/text.h"

namespace {

// The end of every exchange file's name after its order number and "_".
constexpr size_t kTimeAndExtension = sizeof("HHNNSS.txt") - 1;

}  // namespace

std::string ExchangeFileName(const std::string& folder, const std::string& dno, const LocalTime& time) {
  return folder + "\\" + dno + "_" + Format("%02d%02d%02d", time.hour, time.minute, time.second) + ".txt";
}

std::string StagingFileName(const std::string& folder, const std::string& sn, const std::string& copy) {
  return folder + "\\.KORVA-" + sn + (copy.empty() ? "" : "-" + copy) + ".part";
}

std::string ExchangeFileNameAt(const std::string& final, const LocalTime& time) {
  if (final.size() < kTimeAndExtension) return final;
  return final.substr(0, final.size() - kTimeAndExtension) +
         Format("%02d%02d%02d", time.hour, time.minute, time.second) + ".txt";
}

std::string OrderNumberOfExchangeFile(const std::string& path) {
  const std::string name = SplitPath(path).fileName;
  if (name.size() <= kTimeAndExtension + 1 || name[name.size() - kTimeAndExtension - 1] != '_') return "";
  return name.substr(0, name.size() - kTimeAndExtension - 1);
}

bool IsSafeFileNamePart(const std::string& dno) {
  // The name checked is the one the file gets, as Windows will read it in code page 950.
  const std::string name = dno + "_000000.txt";
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(c)) {
      // A character's second byte may be '\\' or '|': part of it, not a separator. A lead byte
      // with no second byte of Big5 after it is no character, and the byte after it is read on
      // its own: a '/', ':' or tab there is what it looks like.
      const unsigned char trail = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
      if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) return false;
      ++i;
      continue;
    }
    if (c < 32 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) return false;
  }
  // A device name before the first dot, blanks after it or not, makes Windows open the device
  // instead of a file ("NUL .1_120000.txt" is the device NUL); after "CON" comes "_HHNNSS", so
  // an order numbered CON gets an ordinary file.
  std::string stem = UpperAscii(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (stem == device) return false;
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
      stem[3] <= '9')
    return false;
  return true;
}

bool OrderNumberNamesAFile(const std::string& folder, const std::string& dno) {
  constexpr size_t kTimeAndExtension = sizeof("_HHNNSS.txt") - 1;
  constexpr size_t kLongestName = 255;
  constexpr size_t kLongestPath = 259;  // MAX_PATH less its terminating zero
  constexpr size_t kUsualOrderNumber = 30;
  if (!IsSafeFileNamePart(dno) || dno.size() + kTimeAndExtension > kLongestName) return false;
  const size_t path = folder.size() + 1 + dno.size() + kTimeAndExtension;
  const size_t usualPath = folder.size() + 1 + kUsualOrderNumber + kTimeAndExtension;
  return path <= kLongestPath || usualPath > kLongestPath;
}

std::string JvmFileContent(const std::string& header, const std::vector<std::string>& details) {
  std::string text = "|JVPHEAD|" + header + "|JVPEND||JVMHEAD|";
  for (const std::string& detail : details) text += detail;
  return text + "|JVMEND|";
}

std::vector<std::string> LineFileLines(const std::string& header, const std::vector<std::string>& details) {
  std::vector<std::string> lines;
  for (const std::string& detail : details) lines.push_back(header + detail);
  return lines;
}

std::string LineFileContent(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string BagContent(const std::string& family, const std::string& header, const std::vector<std::string>& details) {
  return family == kFamilyJvm ? JvmFileContent(header, details) : LineFileContent(LineFileLines(header, details));
}

std::string BagChecksum(const std::string& content) { return Fnv1aHex64(content); }
