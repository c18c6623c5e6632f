// The case-blind lookup of a name in a folder, on one pass over its entries.
#include "pc/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string_view>
#include <tuple>

namespace pc {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct Candidate {
  std::string name;
  timespec modified{};
  bool exact = false;
};

// Whether `a` is to be taken before `b`.
bool before(const Candidate& a, const Candidate& b) {
  const auto key = [](const Candidate& c) { return std::tuple(c.modified.tv_sec, c.modified.tv_nsec, c.exact); };
  if (key(a) != key(b)) return key(a) > key(b);
  return a.name < b.name;
}

}  // namespace

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string dos_name(const std::string& name, const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return name;
  const int dir_fd = ::dirfd(dir);
  bool found = false;
  Candidate best;
  while (const dirent* entry = ::readdir(dir)) {
    if (!same_dos_name(entry->d_name, name)) continue;
    Candidate candidate;
    candidate.name = entry->d_name;
    candidate.exact = candidate.name == name;
    struct stat status {};
    // One that vanished since the listing is not there.
    if (::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    candidate.modified = status.st_mtim;
    if (!found || before(candidate, best)) best = std::move(candidate);
    found = true;
  }
  ::closedir(dir);
  return found ? best.name : name;
}

}  // namespace pc
