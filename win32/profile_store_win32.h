// The settings store on a Windows private-profile (INI) file.
#pragma once

#include <string>

#include "app/profile_store.h"

// Each Read and Write goes to the file at path_ through the Windows private-profile calls; Write
// throws when the platform refuses the write.
class PrivateProfileStore : public ProfileStore {
 public:
  explicit PrivateProfileStore(std::string path) : path_(std::move(path)) {}
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) const override;
  void Write(const std::string& section, const std::string& key, const std::string& value) override;
  // The file that both calls use, also named in Write's error.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
