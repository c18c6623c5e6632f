// The watch loop: a request found by looking at the folder, one blocking wait on inotify
// (or a poll of the folder every half second where inotify cannot watch it) and the
// self-pipe of Ctrl-C, and TALVEX run on the terminal for each request.
#include "talvex/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "pc/dos_names.h"
#include "talvex/program.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_main.h"

namespace {

// The line TALH's placeholder script shows, by which the placeholder is known.
constexpr std::string_view PlaceholderMark = "TALH: TALVEX saved no changes.";

constexpr int PollMilliseconds = 500;

// Which file a name stands for and how it was last written: a new file, or one rewritten
// in place, differs.
struct Version {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const Version& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

Version VersionOf(const struct stat& s) { return {s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim}; }

std::optional<Version> VersionOf(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) return std::nullopt;
  return VersionOf(status);
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Whether $$$.lsp (of any case) is TALH's placeholder. Only the start of a regular file is
// read, without waiting on anything that is not one.
bool IsPlaceholder(const std::string& name, struct stat& status) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 1024> start{};
  ssize_t got = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) got = ::read(fd, start.data(), start.size());
  ::close(fd);
  return got > 0 && std::string_view(start.data(), static_cast<std::size_t>(got)).find(PlaceholderMark) !=
                        std::string_view::npos;
}

// The talvex.dat of TALH's request, when there is one that was not served yet: the
// placeholder written after it.
std::optional<Version> Request(const std::optional<Version>& served) {
  const std::optional<Version> values = VersionOf(pc::dos_name("talvex.dat"));
  if (!values || (served && *served == *values)) return std::nullopt;
  struct stat script {};
  if (!IsPlaceholder(pc::dos_name("$$$.lsp"), script)) return std::nullopt;
  if (Before(script.st_mtim, values->modified)) return std::nullopt;
  return values;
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

// --- The wait ---------------------------------------------------------------------------

// The folder's changes, or -1 where inotify cannot watch it (the folder is then looked at
// every PollMilliseconds).
int WatchChanges() {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  if (::inotify_add_watch(fd, ".", IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Drain(int fd) {
  alignas(inotify_event) std::array<char, 4096> events;
  while (::read(fd, events.data(), events.size()) > 0) {
  }
}

// Blocks until a request not yet served is there (its version) or Ctrl-C (nullopt).
std::optional<Version> WaitForRequest(int changes, const std::optional<Version>& served) {
  const InterruptCatcher catcher;
  for (;;) {
    if (const std::optional<Version> request = Request(served)) return request;
    std::array<pollfd, 2> fds{{{interrupt_pipe[0], POLLIN, 0}, {changes, POLLIN, 0}}};
    const nfds_t count = changes >= 0 ? 2 : 1;
    if (::poll(fds.data(), count, changes >= 0 ? -1 : PollMilliseconds) < 0 && errno != EINTR) {
      // Nothing left to wait on: look again at the pace of the fallback.
      ::usleep(PollMilliseconds * 1000);
    }
    if ((fds[0].revents & POLLIN) != 0) return std::nullopt;
    if (changes >= 0 && (fds[1].revents & POLLIN) != 0) Drain(changes);
  }
}

// How the run ended, in one line: END has written $$$.lsp (of whatever case) anew, QUIT has
// left it as it was. `before` is the script as the run found it.
void SayHowItEnded(int status, const std::optional<Version>& before) {
  if (status != 0) return;  // the run has printed its error
  const std::string name = pc::dos_name("$$$.lsp");
  const std::optional<Version> after = VersionOf(name);
  if (after && !(before && *before == *after)) {
    std::printf("END: the changes are in %s; press Return in AutoCAD\n", name.c_str());
  } else {
    std::printf("QUIT: nothing saved; press Return in AutoCAD\n");
  }
}

int RunOnce() {
  // Keys typed while it waited were for the shell, not for TALVEX.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ResetTalvex();
  return RunTalvexOnTerminal();
}

}  // namespace

int RunTalvexOnTerminal() {
  return pc::run_on_terminal("talvex", [](pc::Machine&) {
    std::string message;
    const int code = RunTalvex(message);
    if (!message.empty()) pc::exit_message("talvex: " + message);
    return code;
  });
}

int WatchFolder(const std::string& folder) {
  try {
    pc::check_terminal();
  } catch (const pc::TerminalUnavailable& e) {
    std::fprintf(stderr, "talvex: %s\n", e.what());
    return 1;
  }
  if (::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "talvex: %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }
  std::array<char, PATH_MAX> where{};
  const std::string shown = ::getcwd(where.data(), where.size()) != nullptr ? where.data() : folder;
  if (!OpenInterruptPipe()) {
    std::fprintf(stderr, "talvex: %s\n", std::strerror(errno));
    return 1;
  }
  const int changes = WatchChanges();
  std::optional<Version> served;
  for (;;) {
    std::printf("Waiting for TALH in %s (Ctrl-C stops)\n", shown.c_str());
    std::fflush(stdout);
    served = WaitForRequest(changes, served);
    if (!served) {
      // The ^C the terminal echoed ends its line.
      std::printf("\n");
      return 0;
    }
    const std::optional<Version> script = VersionOf(pc::dos_name("$$$.lsp"));
    const int status = RunOnce();
    // Ended by a signal that was then ignored or held: the way TALVEX alone ends.
    if (status > 128) return status;
    SayHowItEnded(status, script);
  }
}
