// The watch loop: the folder entered and locked, a request found by looking at the folder
// when inotify names one of TALH's files (or overflows), and at a steady pace as well
// where inotify cannot see every writer; the folder followed by its name when it goes;
// TALVEX run on the terminal for each request, and its ending said in one line.
#include "talvex/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/dos_names.h"
#include "talvex/handoff.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "talvex/values.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_main.h"

namespace {

// Where other machines write the folder unseen by inotify, a request is served within a
// second by a look this often; a look costs a few round trips to the file server.
constexpr int LookMilliseconds = 900;
// How often the folder's name is looked at, while it is served and after it has gone.
constexpr int GoneMilliseconds = 1000;
// A look of the steady pace looks the names up afresh at least this often.
constexpr int RescanLooks = 20;
// After events of other files only: the time over which the next ones are gathered.
constexpr int BusyPauseMilliseconds = 200;

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Whether inotify misses writes to a folder of this file system type (statfs's f_type):
// those of other machines (network and cluster file systems) or of another kernel or
// program behind it (FUSE, 9p: WSL's /mnt/c, a VM's shared folder).
bool WritersUnseen(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x65735546:  // FUSE (bindfs, sshfs, FAT and NTFS drives, virtiofs, vmhgfs)
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2/3
    case 0x01021997:  // 9p (v9fs)
    case 0x786F4256:  // VirtualBox shared folders
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x7461636F:  // OCFS2
    case 0x01161970:  // GFS2
    case 0x0BD00BD0:  // Lustre
    case 0x564C:      // NCP
      return true;
    default:
      return false;
  }
}

// --- Ctrl-C while waiting -------------------------------------------------------------

int interrupt_pipe[2] = {-1, -1};

void OnInterrupt(int) {
  const int saved = errno;
  const char b = 0;
  [[maybe_unused]] const ssize_t n = ::write(interrupt_pipe[1], &b, 1);
  errno = saved;
}

// While one lives, SIGINT ends the wait through the pipe; the console of a run installs
// its own handlers and finds the user's disposition, not this one.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    struct sigaction on {};
    on.sa_handler = OnInterrupt;
    sigemptyset(&on.sa_mask);
    on.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &on, &previous_);
    // Started with Ctrl-C ignored (nohup, a shell without job control): it stays so.
    if (previous_.sa_handler == SIG_IGN) ::sigaction(SIGINT, &previous_, nullptr);
  }
  ~InterruptCatcher() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction previous_ {};
};

bool OpenInterruptPipe() {
  if (interrupt_pipe[0] >= 0) return true;
  return ::pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// Whether Ctrl-C came within `milliseconds` (-1: waits for it alone).
bool Interrupted(int milliseconds) {
  pollfd fd{interrupt_pipe[0], POLLIN, 0};
  return ::poll(&fd, 1, milliseconds) > 0 && (fd.revents & POLLIN) != 0;
}

// --- The folder -------------------------------------------------------------------------

// Says what failed on one line of standard error; false, for the caller to end with 1.
bool Failed(const std::string& what, int error) {
  std::fprintf(stderr, "talvex: %s: %s\n", what.c_str(), std::strerror(error));
  return false;
}

// The folder served: entered, held open (its identity and its lock) and watched.
class Folder {
 public:
  explicit Folder(std::string name) : name_(std::move(name)) {}
  ~Folder() { Leave(); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Enters the folder that now has the name: false after saying in one line why it cannot
  // be served (it cannot be entered or listed, another watch serves it).
  bool Enter() {
    Leave();
    if (::chdir(name_.c_str()) != 0) return Failed("cannot enter " + name_, errno);
    std::array<char, PATH_MAX> where{};
    shown_ = ::getcwd(where.data(), where.size()) != nullptr ? where.data() : name_;
    // Entered but not listed (mode 711), TALH's files could not be found by their DOS names.
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return Failed("cannot list " + shown_, errno);
    // Two watches would open two TALVEXes on one request, and the second END would undo the
    // first. A file system without locks (ENOLCK, EINVAL) has END's own check.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      std::fprintf(stderr, "talvex: another talvex --watch already serves %s\n", shown_.c_str());
      return false;
    }
    struct stat status {};
    ::fstat(fd_, &status);
    identity_ = {status.st_dev, status.st_ino};
    struct statfs system {};
    look_often_ = ::fstatfs(fd_, &system) == 0 && WritersUnseen(system.f_type);
    changes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Where inotify cannot watch the folder (no more watches, none in this kernel), looks
    // at the folder find the request.
    if (changes_ >= 0 && ::inotify_add_watch(changes_, ".", Events) < 0) {
      ::close(changes_);
      changes_ = -1;
    }
    if (changes_ < 0) look_often_ = true;
    scanned_.reset();
    return true;
  }

  // Whether the name no longer leads to the folder entered (removed, moved, replaced).
  bool Gone() const {
    struct stat status {};
    return ::stat(name_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
           std::pair(status.st_dev, status.st_ino) != identity_;
  }

  // The placeholder of a request not yet served (`served`): one written after its
  // talvex.dat. `event`: an event named one of TALH's files, which may be a new name.
  std::optional<FileVersion> Request(const std::optional<FileVersion>& served, bool event) {
    FindNames(event);
    const std::optional<FileVersion> values = VersionOf(values_name_);
    if (!values) return std::nullopt;
    const std::optional<FileVersion> script = VersionOf(script_name_);
    if (!script || (served && *served == *script)) return std::nullopt;
    if (!(placeholder_checked_ && *placeholder_checked_ == *script)) {
      placeholder_checked_ = script;
      is_placeholder_ = PlaceholderVersion(script_name_).has_value();
    }
    if (!is_placeholder_ || Before(script->modified, values->modified)) return std::nullopt;
    return script;
  }

  enum class Woken { Interrupted, Changed, Tick, Nothing, Lost };

  // One wait: Ctrl-C, a change to look at (an event on TALH's files, an overflow), the time
  // for a look, nothing of interest, or the folder gone. The name is looked at at each
  // look's time, or once a second: a removed folder that is still entered sends inotify
  // nothing.
  Woken Wait() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(look_often_ ? LookMilliseconds : GoneMilliseconds);
    const auto now = Clock::now();
    if (next_look_ <= now) next_look_ = now + period;
    const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next_look_ - now).count());
    std::array<pollfd, 2> fds{{{interrupt_pipe[0], POLLIN, 0}, {changes_, POLLIN, 0}}};
    const int ready = ::poll(fds.data(), changes_ >= 0 ? 2 : 1, timeout);
    // Nothing left to wait on: the pace of the looks.
    if (ready < 0 && errno != EINTR && Interrupted(LookMilliseconds)) return Woken::Interrupted;
    if ((fds[0].revents & POLLIN) != 0) return Woken::Interrupted;
    bool changed = false;
    if (changes_ >= 0 && (fds[1].revents & POLLIN) != 0) {
      const Woken events = ReadEvents();
      if (events == Woken::Lost) return events;
      changed = events == Woken::Changed;
      // Other files keep a busy folder's events coming: they are read in batches, not one
      // wake-up each.
      if (!changed && Interrupted(BusyPauseMilliseconds)) return Woken::Interrupted;
    }
    if (changed) return Woken::Changed;
    const auto after = Clock::now();
    if (after < next_look_) return Woken::Nothing;
    next_look_ = after + period;
    if (Gone()) return Woken::Lost;
    return look_often_ ? Woken::Tick : Woken::Nothing;
  }

  const std::string& shown() const { return shown_; }
  const std::string& name() const { return name_; }

 private:
  // A write of a file closed or one moved in; the folder's own mode (a folder that could
  // not be read becomes readable); the folder removed or moved.
  static constexpr uint32_t Events =
      IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

  void Leave() {
    if (changes_ >= 0) ::close(changes_);
    if (fd_ >= 0) ::close(fd_);
    changes_ = fd_ = -1;
  }

  // Only events on talvex.dat and $$$.lsp, of any case, lead to a look at the folder: in a
  // busy folder a look for every event would cost a core.
  Woken ReadEvents() {
    Woken woken = Woken::Nothing;
    alignas(inotify_event) std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t got = ::read(changes_, buffer.data(), buffer.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
          if (Gone()) return Woken::Lost;
          continue;
        }
        const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
        if ((event->mask & IN_Q_OVERFLOW) != 0 || name.empty() || pc::same_dos_name(name, ValueFile) ||
            pc::same_dos_name(name, ScriptFile)) {
          woken = Woken::Changed;
        }
      }
    }
    return woken;
  }

  // The DOS names of TALH's two files as the folder holds them now. A look of its own pace
  // takes the names found last while the folder's list is as it was then: on a network or
  // FUSE file system each listing is a round trip. They are looked up afresh at least
  // every RescanLooks looks, should a change have left the folder's times as they were.
  void FindNames(bool event) {
    const std::optional<FileVersion> folder = VersionOf(".");
    if (!event && folder && scanned_ && *folder == *scanned_ && ++looks_since_scan_ < RescanLooks) return;
    scanned_ = folder;
    looks_since_scan_ = 0;
    std::vector<std::string> found = pc::dos_names({ValueFile, ScriptFile});
    values_name_ = std::move(found[0]);
    script_name_ = std::move(found[1]);
  }

  std::string name_;   // as given, made absolute: followed when the folder goes
  std::string shown_;  // the folder entered, without links
  int fd_ = -1;
  int changes_ = -1;
  bool look_often_ = false;
  std::pair<dev_t, ino_t> identity_{};
  std::string values_name_ = ValueFile;
  std::string script_name_ = ScriptFile;
  std::optional<FileVersion> scanned_;  // the folder as the names were looked up
  int looks_since_scan_ = 0;
  std::optional<FileVersion> placeholder_checked_;  // the $$$.lsp last read
  bool is_placeholder_ = false;
  std::chrono::steady_clock::time_point next_look_{};  // also of the look at the name
};

enum class Waited { Request, Interrupted, Lost };

// Blocks until a request not yet served is there (its placeholder in `request`), Ctrl-C,
// or the folder gone.
Waited WaitForRequest(Folder& folder, const std::optional<FileVersion>& served, FileVersion& request) {
  const InterruptCatcher catcher;
  if (folder.Gone()) return Waited::Lost;
  for (Folder::Woken woken = Folder::Woken::Changed;; woken = folder.Wait()) {
    if (woken == Folder::Woken::Interrupted) return Waited::Interrupted;
    if (woken == Folder::Woken::Lost) return Waited::Lost;
    if (woken == Folder::Woken::Nothing) continue;
    if (const std::optional<FileVersion> found = folder.Request(served, woken == Folder::Woken::Changed)) {
      request = *found;
      return Waited::Request;
    }
  }
}

// Waits for a folder of the name again, and enters it: false after Ctrl-C (`interrupted`)
// or when the new folder cannot be served (said in one line).
bool Refind(Folder& folder, bool& interrupted) {
  std::printf("The folder %s is gone; waiting for a folder of that name (Ctrl-C stops)\n", folder.name().c_str());
  std::fflush(stdout);
  const InterruptCatcher catcher;
  for (;;) {
    struct stat status {};
    if (::stat(folder.name().c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return folder.Enter();
    if (Interrupted(GoneMilliseconds)) {
      interrupted = true;
      return false;
    }
  }
}

// How the run ended, in one line, by what it did: END has written the script; QUIT, or an
// error, has left TALH's placeholder, which AutoCAD loads on Return if it still waits.
// `message` is the run's error, if any.
void SayHowItEnded(int status, const std::string& message, const std::optional<FileVersion>& placeholder) {
  const std::string script = pc::dos_name(ScriptFile);
  const std::optional<FileVersion> now = VersionOf(script);
  const bool waits = placeholder && now && *now == *placeholder;
  if (status != 0) {
    if (message.empty()) return;  // the run has said why
    std::fprintf(stderr, "talvex: %s%s\n", message.c_str(), waits ? "; nothing saved; press Return in AutoCAD" : "");
  } else if (HandOff.script_written) {
    std::printf("END: the changes are in %s; press Return in AutoCAD\n", script.c_str());
  } else if (waits) {
    std::printf("QUIT: nothing saved; press Return in AutoCAD\n");
  } else {
    std::printf("QUIT: nothing saved; AutoCAD has already gone on\n");
  }
}

// One run of TALVEX on the terminal; its error message is handed back, not printed.
int RunOnce(std::string& message) {
  // Keys typed while it waited were for the shell, not for TALVEX.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ResetTalvex();
  return terminal::run_on_terminal("talvex", [&message](pc::Machine&) { return RunTalvex(message); });
}

}  // namespace

int RunTalvexOnTerminal() {
  return terminal::run_on_terminal("talvex", [](pc::Machine&) {
    std::string message;
    const int code = RunTalvex(message);
    if (!message.empty()) terminal::exit_message("talvex: " + message);
    return code;
  });
}

int WatchFolder(const std::string& name) {
  if (name.empty()) {
    std::fprintf(stderr, "talvex: --watch '': a folder's name cannot be empty (leave it out for this folder)\n");
    return 1;
  }
  try {
    terminal::check_terminal();
  } catch (const terminal::TerminalUnavailable& e) {
    std::fprintf(stderr, "talvex: %s\n", e.what());
    return 1;
  }
  if (!OpenInterruptPipe()) {
    Failed("cannot make the pipe by which Ctrl-C ends the wait", errno);
    return 1;
  }
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(name, failed);
  Folder folder(failed ? name : absolute.lexically_normal().string());
  if (!folder.Enter()) return 1;
  std::optional<FileVersion> served;
  for (;;) {
    std::printf("Waiting for TALH in %s (Ctrl-C stops)\n", folder.shown().c_str());
    std::fflush(stdout);
    FileVersion request;
    const Waited waited = WaitForRequest(folder, served, request);
    if (waited == Waited::Lost) {
      bool interrupted = false;
      if (Refind(folder, interrupted)) continue;
      if (!interrupted) return 1;
    }
    if (waited != Waited::Request) {
      // The ^C the terminal echoed ends its line.
      std::printf("\n");
      return 0;
    }
    std::string message;
    const int status = RunOnce(message);
    // Ended by a signal that was then ignored or held: the way TALVEX alone ends.
    if (status > 128) return status;
    // The request is the placeholder the run read its values beside: one written while
    // TALVEX started is not served a second time on the same values.
    const std::optional<FileVersion> started_on = HandOff.noted ? HandOff.placeholder : request;
    served = started_on.value_or(request);
    SayHowItEnded(status, message, started_on);
  }
}
