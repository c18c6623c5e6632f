// A private folder under the system's temporary folder for the files of one test, fuzz run
// or benchmark: made with a unique name, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "pc/error.h"

namespace testbench {

// A new empty folder named `prefix`-XXXXXX, readable and writable by this user only, in
// `parent` (the system's temporary folder when empty).
inline std::filesystem::path MakeTempFolder(const std::string& prefix, const std::filesystem::path& parent = {}) {
  const std::filesystem::path in = parent.empty() ? std::filesystem::temp_directory_path() : parent;
  std::string name = (in / (prefix + "-XXXXXX")).string();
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

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

}  // namespace testbench
