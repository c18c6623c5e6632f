// A private folder under the system's temporary folder for the files of one test, fuzz run
// or benchmark: made with a unique name, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "pc/error.h"

// A new empty folder named `prefix`-XXXXXX, readable and writable by this user only.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) throw pc::Error("cannot make a temporary folder " + name);
  return name;
}

// Removes `folder` and everything in it, also what a test made unreadable; never throws.
inline void RemoveTempFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(folder, ignored);
}

// The folder for this object's lifetime.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) : path_(MakeTempFolder(prefix)) {}
  ~TempFolder() { RemoveTempFolder(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
