// The case-blind lookup of names in a folder, on one pass over its entries.
#include "pc/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <optional>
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

std::vector<std::string> dos_names(const std::vector<std::string>& names, const std::string& folder) {
  std::vector<std::string> found = names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  const int dir_fd = ::dirfd(dir);
  std::vector<std::optional<Candidate>> best(names.size());
  while (const dirent* entry = ::readdir(dir)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!same_dos_name(entry->d_name, names[i])) continue;
      Candidate candidate;
      candidate.name = entry->d_name;
      candidate.exact = candidate.name == names[i];
      struct stat status {};
      // One that vanished since the listing is not there.
      if (::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      candidate.modified = status.st_mtim;
      if (!best[i] || before(candidate, *best[i])) best[i] = std::move(candidate);
    }
  }
  ::closedir(dir);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (best[i]) found[i] = std::move(best[i]->name);
  }
  return found;
}

std::string dos_name(const std::string& name, const std::string& folder) {
  return dos_names({name}, folder).front();
}

}  // namespace pc
