// The fuzz targets' private work folder.
#include "testbench/fuzz_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "testbench/temp_folder.h"

namespace testbench {

namespace {

namespace fs = std::filesystem;

void RemoveFolder() { RemoveTempFolder(FuzzFolder()); }

// The bytes of the file at `path` into `bytes`, read with the system's calls into `bytes`
// itself (a stream would make a buffer of its own on every call); false when there is no
// such file.
bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw std::runtime_error("talven fuzz: cannot open " + path);
  }
  struct stat status {};
  bool read_all = ::fstat(fd, &status) == 0;
  // A byte more than the file holds, so that the read which finds its end needs no room
  // of its own; more only should it grow meanwhile.
  bytes.resize(read_all ? static_cast<std::size_t>(status.st_size) + 1 : 0);
  std::size_t at = 0;
  while (read_all) {
    if (at == bytes.size()) bytes.resize(2 * bytes.size());
    const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read_all = n == 0;
      break;
    }
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!read_all) throw std::runtime_error("talven fuzz: cannot read " + path);
  bytes.resize(at);
  return true;
}

// Where the folder is made: TMPDIR when set, else shared memory where the system has it
// (the targets write talvex.dat on every run, and a disk's file system makes each of those
// writes cost more than the run), else (empty) the system's temporary folder.
fs::path FolderParent() {
  const char* tmpdir = std::getenv("TMPDIR");
  if ((tmpdir == nullptr || *tmpdir == '\0') && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return {};
}

}  // namespace

const std::string& FuzzFolder() {
  static const std::string folder = MakeTempFolder("talven-fuzz", FolderParent()).string();
  static const bool cleanup_registered = std::atexit(RemoveFolder) == 0;
  (void)cleanup_registered;
  return folder;
}

const std::string& SampleValues() {
  static const std::string values = [] {
    const std::string path = std::string(TALVEN_SOURCE_DIR) + "/autocad/talvex.dat";
    std::string bytes;
    if (!ReadWhole(path, bytes) || bytes.empty()) throw std::runtime_error("talven fuzz: cannot read " + path);
    return bytes;
  }();
  return values;
}

void WriteFuzzFile(const std::string& name, std::string_view bytes) {
  // The file stays open from one run to the next: writing it again costs a write, and a
  // truncation only when it held more, not the path's lookup and a new file. Should the
  // file no longer be there under its name (removed, or replaced by another), it is made
  // anew.
  static std::map<std::string, int> open_files;
  const std::string path = FuzzFolder() + "/" + name;
  int& fd = open_files.try_emplace(name, -1).first->second;
  struct stat status {};
  if (fd >= 0 && (::fstat(fd, &status) != 0 || status.st_nlink == 0)) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    status.st_size = 0;
  }
  bool written = fd >= 0;
  for (std::size_t at = 0; written && at < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    written = n > 0;
    if (written) at += static_cast<std::size_t>(n);
  }
  const auto size = static_cast<off_t>(bytes.size());
  if (written && status.st_size > size && ::ftruncate(fd, size) != 0) written = false;
  if (!written) throw std::runtime_error("talven fuzz: cannot write " + path);
}

bool ReadFuzzFile(const std::string& name, std::string& bytes) {
  return ReadWhole(FuzzFolder() + "/" + name, bytes);
}

InFuzzFolder::InFuzzFolder() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // The folder is entered by a descriptor held for the process: no path to look up.
  static const int folder = ::open(FuzzFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous_ < 0 || folder < 0 || ::fchdir(folder) != 0) {
    if (previous_ >= 0) ::close(previous_);
    throw std::runtime_error("talven fuzz: cannot enter " + FuzzFolder());
  }
}

InFuzzFolder::~InFuzzFolder() {
  if (::fchdir(previous_) != 0) std::abort();
  ::close(previous_);
}

}  // namespace testbench
