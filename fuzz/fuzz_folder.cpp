// The fuzz targets' private work folder.
#include "fuzz/fuzz_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void RemoveFolder() { RemoveTempFolder(FuzzFolder()); }

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

const std::string& FuzzFolder() {
  static const std::string folder = MakeTempFolder("talven-fuzz").string();
  static const bool cleanup_registered = std::atexit(RemoveFolder) == 0;
  (void)cleanup_registered;
  return folder;
}

const std::string& SampleValues() {
  static const std::string values = [] {
    const fs::path path = fs::path(TALVEN_SOURCE_DIR) / "autocad" / "talvex.dat";
    std::string bytes = Slurp(path);
    if (bytes.empty()) throw std::runtime_error("talven fuzz: cannot read " + path.string());
    return bytes;
  }();
  return values;
}

void WriteFuzzFile(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::path(FuzzFolder()) / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("talven fuzz: cannot write " + path.string());
}

bool ReadFuzzFile(const std::string& name, std::string& bytes) {
  const fs::path path = fs::path(FuzzFolder()) / name;
  if (!fs::exists(path)) return false;
  bytes = Slurp(path);
  return true;
}

InFuzzFolder::InFuzzFolder() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || ::chdir(FuzzFolder().c_str()) != 0) {
    if (previous_ >= 0) ::close(previous_);
    throw std::runtime_error("talven fuzz: cannot enter " + FuzzFolder());
  }
}

InFuzzFolder::~InFuzzFolder() {
  if (::fchdir(previous_) != 0) std::abort();
  ::close(previous_);
}
