// The drawing on disk: opening it for the reader, telling whether it may be written, and
// the new file made beside it from the new prefix and the original's rest, put in its place.
//
// A drawing with more than one hard link is read-only. A new file renamed into place would
// part the names (one the new file, the others the old one), and writing the file in place
// is no atomic step: a crash, a full disk or another program reading meanwhile would meet a
// drawing half old and half new under every name. Keeping the file as it is, and saying
// so, loses nothing; the user can copy the drawing to a name of its own and edit that.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "talvex/dxf.h"
#include "talvex/safe_write.h"

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it: 0, or the errno of the close.
  int close() {
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The file a path names, links followed, and its folder.
struct Target {
  std::string file, folder, name;
};

bool Resolve(const std::string& path, Target& target) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  target.file = resolved;
  std::free(resolved);
  const std::size_t slash = target.file.rfind('/');
  target.folder = target.file.substr(0, slash == 0 ? 1 : slash);
  target.name = target.file.substr(slash + 1);
  return true;
}

// Why the drawing at `target` may not be written, or empty.
std::string ReadOnlyReason(const Target& target, const struct stat& st) {
  // A file marked read-only stays so for root too, who may write any file.
  if ((st.st_mode & 0222) == 0) return "you may not write it";
  if (::faccessat(AT_FDCWD, target.file.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno == EROFS ? "its file system is read-only" : "you may not write it";
  }
  if (::faccessat(AT_FDCWD, target.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return errno == EROFS ? "its file system is read-only" : "you may not write in its folder";
  }
  // A new file would part the names (above), or be the user's own: only root may give a
  // file another owner. Short, to fit the line that says so with the file's name.
  if (st.st_nlink > 1) return "it has " + std::to_string(st.st_nlink) + " hard links";
  if (::geteuid() != 0 && st.st_uid != ::geteuid()) return "it is another user's file";
  return "";
}

// The rest of `from` after `offset` onto the end of `to`: copy_file_range where the two
// files' system can, else through a buffer. 0, or the errno of what failed.
int CopyRest(int from, off_t offset, int to) {
  bool ranged = true;
  for (;;) {
    if (ranged) {
      off_t in = offset;
      const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, 1 << 30, 0);
      if (copied > 0) {
        offset = in;
        continue;
      }
      if (copied == 0) return 0;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) return errno;
      ranged = false;
    }
    static thread_local std::string buffer(256 * 1024, '\0');
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    const int error = WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (error != 0) return error;
    offset += got;
  }
}

// A name beside the drawing for the new file's last moment before the rename.
std::string SpareName(const Target& target, int attempt) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16) ^
                              static_cast<unsigned long>(attempt) * 7919UL;
  return target.folder + "/." + target.name + "." + std::to_string(mixed % 1000000UL);
}

constexpr int CannotKeepOwner = -1;

}  // namespace

DxfDrawing ReadDxf(const std::string& path) {
  const auto fail = [&](const std::string& reason) -> void { throw FatalError(path + ": " + reason); };
  // Non-blocking, so that a FIFO by that name cannot hold the start waiting for a writer.
  const Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) fail(std::strerror(errno));
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) fail("not a regular file");

  int error = 0;
  DxfDrawing drawing = ParseDxf(path, [&](std::string& bytes, std::size_t room) -> std::size_t {
    const std::size_t old = bytes.size();
    bytes.resize(old + room);
    ssize_t got;
    do {
      got = ::read(fd, bytes.data() + old, room);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error = errno;
      got = 0;
    }
    bytes.resize(old + static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  });
  if (error != 0) fail(std::strerror(error));
  drawing.size = st.st_size;
  drawing.mtime_ns = MtimeNs(st);
  Target target;
  drawing.read_only = Resolve(path, target) ? ReadOnlyReason(target, st) : "its folder cannot be found";
  return drawing;
}

void WriteDxf(const DxfDrawing& drawing, const std::string& new_prefix) {
  const auto fail = [&](const std::string& reason) { throw FatalError(drawing.path + ": " + reason); };
  if (!drawing.read_only.empty()) fail(drawing.read_only + "; nothing can be written");
  Target target;
  if (!Resolve(drawing.path, target)) fail(std::strerror(errno));
  const std::string changed = "changed since it was read; nothing written";

  Fd original(::open(target.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (original.get() < 0) fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(original.get(), &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode) || st.st_size != drawing.size || MtimeNs(st) != drawing.mtime_ns) fail(changed);
  std::string head(drawing.prefix.size(), '\0');
  if (::pread(original.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) || head != drawing.prefix) {
    fail(changed);
  }
  // What may have come about since the reading: a second link, another owner, no write.
  const std::string now_read_only = ReadOnlyReason(target, st);
  if (!now_read_only.empty()) fail(now_read_only + "; nothing written");

  WriteGuard guard;
  // The complete new file in `fd`, with the old one's mode and owner, on the disk.
  const auto fill = [&](int fd) {
    int error = WriteAll(fd, new_prefix);
    if (error == 0) error = CopyRest(original.get(), static_cast<off_t>(drawing.prefix.size()), fd);
    // No set-ID bit on a drawing, as a new file from any editor has none.
    if (error == 0) error = SetNewFileMode(fd, st.st_mode & 0777);
    // Root gives it the old owner; anyone may give it a group of their own.
    if (error == 0 && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      error = CannotKeepOwner;
    }
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    return error;
  };
  const auto reason = [](int error) {
    return error == CannotKeepOwner ? std::string("a new file could not keep its owner and group; nothing written")
                                    : std::string(std::strerror(error));
  };

  // Without a name while it is written, so that nothing is left behind whatever ends the
  // program; named beside the drawing only for the moment before the rename.
  std::string spare;
  Fd written(::open(target.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (written.get() >= 0) {
    const int error = fill(written.get());
    if (error != 0) fail(reason(error));
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string name = SpareName(target, attempt);
      const int linked = LinkUnnamed(written.get(), name);
      if (linked == 0) {
        spare = name;
        break;
      }
      if (linked != EEXIST) break;
    }
    if (spare.empty()) written.reset(-1);
  }
  if (spare.empty()) {
    // Where files cannot be made without a name: a named one from the start.
    spare = target.folder + "/." + target.name + ".XXXXXX";
    written.reset(::mkostemp(spare.data(), O_CLOEXEC));
    if (written.get() < 0) fail(std::strerror(errno));
    const int error = fill(written.get());
    if (error != 0) {
      ::unlink(spare.c_str());
      fail(reason(error));
    }
  }
  int error = written.close();
  struct stat now {};
  if (error == 0 && (::stat(target.file.c_str(), &now) != 0 || now.st_size != drawing.size ||
                     MtimeNs(now) != drawing.mtime_ns || now.st_ino != st.st_ino)) {
    ::unlink(spare.c_str());
    fail(changed);
  }
  if (error == 0 && ::rename(spare.c_str(), target.file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(spare.c_str());
    fail(std::strerror(error));
  }
  SyncFolder(target.folder);
}

void SaveDxf(const DxfDrawing& drawing, const std::vector<DxfChange>& changes) {
  if (!drawing.read_only.empty()) throw FatalError(drawing.path + ": " + drawing.read_only + "; nothing can be written");
  WriteDxf(drawing, EditedPrefix(drawing, changes));
}
