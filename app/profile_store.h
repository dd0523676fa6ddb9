// Where settings are kept: one section of key=value texts. The program's store is the Windows
// private-profile file; tests use an in-memory one.
#pragma once

#include <string>

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // The value of `key`, or `fallback` when the key, the section or the whole file is missing.
  virtual std::string Read(const std::string& section, const std::string& key,
                           const std::string& fallback) const = 0;
  // Writes at once; throws Error when the write is refused.
  virtual void Write(const std::string& section, const std::string& key, const std::string& value) = 0;
};
