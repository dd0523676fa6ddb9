// Helpers for code page 950 byte strings. Text is never converted to Unicode: a Big5 character is
// two bytes, and its second byte may look like '\\' or a letter, so every byte-wise scan here
// steps over whole characters.
#pragma once

#include <cstddef>
#include <string>

// True for the first byte of a two-byte character in code page 950.
bool IsLeadByte(unsigned char byte);

// Where the character that starts at `at` ends: two bytes on for a lead byte with a byte after
// it, one otherwise. Every walk over a text's characters steps with this.
size_t NextCharacter(const std::string& text, size_t at);

// printf-style formatting into a std::string.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// FNV-1a over the bytes, as 8 (32 bits) or 16 (64 bits) lower-case hex digits: a short name for a
// long text (a kernel object's name, a file's) or a checksum of it.
std::string Fnv1aHex32(const std::string& bytes);
std::string Fnv1aHex64(const std::string& bytes);

// Upper-cases the single-byte letters a to z (or lower-cases A to Z); two-byte characters stay
// as they are.
std::string UpperAscii(const std::string& text);
std::string LowerAscii(const std::string& text);

// One single-byte character: a to z or A to Z; A to Z lower-cased, anything else as it is.
bool IsAsciiLetter(char c);
char LowerAsciiChar(char c);

// `text` in a fixed field of `size` bytes, as Win32 records hold strings: cut to `size` - 1
// bytes (by bytes, as the record's reader counts them) and filled up with zero bytes.
std::string FixedField(const std::string& text, size_t size);

// A full path split after its last '\\' or ':' (the directory keeps its trailing delimiter).
struct PathParts {
  std::string directory;
  std::string fileName;
};
PathParts SplitPath(const std::string& path);

// The application title: the file name up to its first '.', every character after the first
// lower-cased (KORVAVSJVM.EXE gives Korvavsjvm).
std::string ApplicationTitle(const std::string& exeFileName);

// The text of the error box: a '.' is appended when the message is not empty and its last
// character compares greater than '.' (so "abc" gets one, "abc!" and "abc." do not).
std::string ErrorBoxText(const std::string& message);
