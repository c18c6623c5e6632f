// TALH's placeholder: how it is known, and the one the run started on.
#include "talvex/handoff.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "pc/dos_names.h"
#include "talvex/script.h"

namespace {

// The line TALH's placeholder script shows, by which the placeholder is known.
constexpr std::string_view PlaceholderMark = "TALH: TALVEX saved no changes.";

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

FileVersion VersionOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

}  // namespace

HandOffState HandOff;

bool FileVersion::operator==(const FileVersion& o) const {
  return device == o.device && inode == o.inode && size == o.size && Same(modified, o.modified) &&
         Same(changed, o.changed);
}

std::optional<FileVersion> VersionOf(const std::string& name) {
  // A network or FUSE file system is asked again rather than answered from what the kernel
  // last heard: AutoCAD on another machine may just have deleted the placeholder. On a
  // kernel without statx the C library answers it from fstatat.
  struct statx fresh {};
  if (::statx(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0) {
    return std::nullopt;
  }
  return FileVersion{static_cast<dev_t>(makedev(fresh.stx_dev_major, fresh.stx_dev_minor)), fresh.stx_ino,
                     static_cast<off_t>(fresh.stx_size),
                     {static_cast<time_t>(fresh.stx_mtime.tv_sec), fresh.stx_mtime.tv_nsec},
                     {static_cast<time_t>(fresh.stx_ctime.tv_sec), fresh.stx_ctime.tv_nsec}};
}

std::optional<FileVersion> PlaceholderVersion(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<char, 1024> start{};
  struct stat status {};
  ssize_t got = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) got = ::read(fd, start.data(), start.size());
  ::close(fd);
  if (got <= 0 || std::string_view(start.data(), static_cast<std::size_t>(got)).find(PlaceholderMark) ==
                      std::string_view::npos) {
    return std::nullopt;
  }
  return VersionOf(status);
}

void NoteHandOff() {
  ResetHandOff();
  HandOff.placeholder = PlaceholderVersion(pc::dos_name(ScriptFile));
  HandOff.noted = true;
}

std::string HandOffLost(const std::string& script) {
  if (!HandOff.placeholder) return "";
  const std::optional<FileVersion> now = VersionOf(script);
  if (now && *now == *HandOff.placeholder) return "";
  if (!now) {
    return "AutoCAD has gone on: TALH's $$$.lsp was loaded there before END, so none of these changes "
           "reached it and none were saved; type TALH in AutoCAD to make them again";
  }
  if (PlaceholderVersion(script)) {
    return "AutoCAD has gone on to a new TALH, so none of these changes reached it and none were saved; "
           "make them again for the new one";
  }
  return "no longer the placeholder TALH left for this TALVEX (another TALVEX may have ended there), so "
         "these changes were not saved over it";
}

void ResetHandOff() { HandOff = HandOffState{}; }
