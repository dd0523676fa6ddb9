// Code page 950 byte-string helpers.
#include "base/text.h"

#include <cstdint>

#include <cstdarg>
#include <cstdio>
#include <vector>

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

size_t NextCharacter(const std::string& text, size_t at) {
  // A lead byte that is the text's last byte has no trail, so it counts as a one-byte character
  // and no walk reads past the end.
  return IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? at + 2 : at + 1;
}

std::string Format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list copy;
  va_copy(copy, args);
  // The first call only measures, on a copy of the argument list because vsnprintf consumes it.
  // The second writes into a buffer one byte longer, for the terminating zero. A length of zero or
  // below leaves the result empty.
  int length = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
    result.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return result;
}

namespace {

char UpperAsciiByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A trail byte may be a letter; it belongs to its two-byte character and stays.
std::string MapSingleBytes(const std::string& text, char (*map)(char)) {
  std::string result = text;
  for (size_t i = 0, next = 0; i < result.size(); i = next) {
    next = NextCharacter(result, i);
    // Only one-byte characters are mapped: next == i + 2 marks a lead and trail pair, which stays
    // untouched.
    if (next == i + 1) result[i] = map(result[i]);
  }
  return result;
}

}  // namespace

std::string UpperAscii(const std::string& text) { return MapSingleBytes(text, UpperAsciiByte); }

std::string LowerAscii(const std::string& text) { return MapSingleBytes(text, LowerAsciiChar); }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FixedField(const std::string& text, size_t size) {
  // For example, "ABCDE" with size 4 gives "ABC" and one zero byte, and size 0 gives an empty
  // field. A shorter text is padded, so the result is always exactly `size` bytes. The cut can
  // fall between the two bytes of a character.
  std::string field = text.substr(0, size == 0 ? 0 : size - 1);
  field.resize(size, '\0');
  return field;
}

PathParts SplitPath(const std::string& path) {
  size_t split = 0;  // one past the last delimiter
  for (size_t i = 0, next = 0; i < path.size(); i = next) {
    next = NextCharacter(path, i);
    // "C:\dir\a.txt" gives "C:\dir\" and "a.txt", and a path with neither delimiter gives an empty
    // directory. A '\\' that is a trail byte sits inside its character and never splits.
    if (next == i + 1 && (path[i] == '\\' || path[i] == ':')) split = next;
  }
  return {path.substr(0, split), path.substr(split)};
}

std::string ApplicationTitle(const std::string& exeFileName) {
  std::string title;
  for (size_t i = 0, next = 0; i < exeFileName.size(); i = next) {
    next = NextCharacter(exeFileName, i);
    // Two-byte characters are copied whole and their bytes are never lower-cased. The first
    // single-byte '.' ends the title, and the first character keeps its case, so "SETUP.EXE" gives
    // "Setup".
    if (next == i + 2) {
      title.append(exeFileName, i, 2);
    } else if (exeFileName[i] == '.') {
      break;
    } else {
      title += i == 0 ? exeFileName[i] : LowerAsciiChar(exeFileName[i]);
    }
  }
  return title;
}

std::string ErrorBoxText(const std::string& message) {
  // Every trail byte of a two-byte character is above '.', so looking at the last byte is
  // the same as looking at the last character.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string Fnv1aHex32(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  // Each byte is XORed in before the multiply, and the product wraps modulo 2^32 as unsigned
  // arithmetic does. The %08lx pads the hash with zeros to eight digits.
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 16777619u;
  return Format("%08lx", static_cast<unsigned long>(hash));
}

std::string Fnv1aHex64(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  // The same as the 32-bit form, with 64-bit wrapping and sixteen zero-padded digits.
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return Format("%016llx", static_cast<unsigned long long>(hash));
}
