// The terminal console's signal handlers and the state they share with it.
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace terminal::signals {

namespace {

// --- What the signal handlers may touch -------------------------------------------------

volatile sig_atomic_t closing = 0;  // the closing signal noted, 0 while none
volatile sig_atomic_t stop_noted = 0;  // 1 for SIGTSTP, 2 for the suspend key
volatile sig_atomic_t continue_noted = 0;
volatile sig_atomic_t resize_noted = 0;
volatile sig_atomic_t thrown = 0;
volatile sig_atomic_t emergency_armed = 0;
int wake_pipe[2] = {-1, -1};

// Enough to give the terminal back from a handler: the modes found and the bytes that
// switch off what the console switched on.
int emergency_fd = -1;
struct termios emergency_modes;
char emergency_bytes[256];
size_t emergency_length = 0;

void wake() {
  if (wake_pipe[1] >= 0) {
    const char b = 0;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &b, 1);
  }
}

// Async-signal-safe: write(2), tcsetattr(3) and sigprocmask(2) only. The shell may have
// taken the terminal already (a wrapper that the same signal ended): SIGTTOU must not stop
// a process that is about to die.
void emergency_restore() {
  if (emergency_armed == 0) return;
  emergency_armed = 0;
  const BackgroundTtyAllowed giving_back;
  [[maybe_unused]] const ssize_t n = write(emergency_fd, emergency_bytes, emergency_length);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency_modes);
}

void on_signal(int sig) {
  const int saved_errno = errno;
  switch (sig) {
    case SIGWINCH: resize_noted = 1; break;
    case SIGTSTP:
      stop_noted = 1;
      continue_noted = 0;  // the resume comes after the stop
      break;
    case SIGCONT:
      // Stopped by something else in between (SIGTTOU, SIGSTOP) and resumed: that was
      // the stop, and it is over.
      stop_noted = 0;
      continue_noted = 1;
      break;
    default:
      if (thrown != 0 && sig != SIGHUP) {
        emergency_restore();
        signal(sig, SIG_DFL);
        raise(sig);
      }
      if (closing == 0) closing = sig;
      break;
  }
  wake();
  errno = saved_errno;
}

// Noted, and the run ends through the program's exit path (clock off, mouse off, nothing
// written that only END writes), then by the same signal: what a user, a job manager or the
// system sends to end a program. None is raised by the programs themselves: they set no
// timers, ask for no I/O signals, and write only to the tty and regular files, so a SIGPIPE
// or SIGXFSZ (which the script writer holds off while it writes) can only come from kill.
// The real-time signals are added at install().
constexpr int ClosingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                  SIGVTALRM, SIGXCPU, SIGPROF, SIGXFSZ, SIGIO,
#ifdef SIGPWR
                                  SIGPWR,
#endif
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
};
// Noted for the console: stop, resume, resize.
constexpr int ConsoleSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// The terminal back on the spot, then death as the signal's own: a fault of the program,
// where nothing more can be trusted to run, and SIGQUIT and SIGABRT, which ask for a core
// dump of the state as it is.
constexpr int DyingSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGABRT, SIGQUIT};

struct sigaction previous_actions[NSIG];
bool handled[NSIG] = {};
bool installed = false;
bool stop_by_key = false;  // the stop taken last came from the suspend key

// A fault repeats when the handler returns and then meets whatever handled it before (a
// sanitizer's report, or the default core dump); a signal that was sent (kill, abort()) is
// raised again.
void on_dying(int sig, siginfo_t* info, void*) {
  emergency_restore();
  sigaction(sig, &previous_actions[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

// A signal the process was started ignoring (nohup, a shell without job control) stays
// ignored, except those that only concern the console.
void install(int sig, void (*handler)(int), void (*dying)(int, siginfo_t*, void*) = nullptr) {
  struct sigaction& previous = previous_actions[sig];
  if (sigaction(sig, nullptr, &previous) != 0) return;
  handled[sig] = true;
  if (previous.sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) return;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (dying != nullptr) {
    action.sa_sigaction = dying;
    action.sa_flags |= SA_SIGINFO;
  } else {
    action.sa_handler = handler;
  }
  sigaction(sig, &action, nullptr);
}

void uninstall_all() {
  for (int s = 1; s < NSIG; ++s) {
    if (handled[s]) sigaction(s, &previous_actions[s], nullptr);
    handled[s] = false;
  }
}

}  // namespace

bool install() {
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  closing = 0;
  stop_noted = 0;
  continue_noted = 0;
  resize_noted = 0;
  thrown = 0;
  for (int s : ClosingSignals) install(s, on_signal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, on_signal);
  for (int s : ConsoleSignals) install(s, on_signal);
  for (int s : DyingSignals) install(s, nullptr, on_dying);
  installed = true;
  return true;
}

void uninstall() {
  if (installed) uninstall_all();
  installed = false;
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int wake_fd() { return wake_pipe[0]; }

void drain_wake() {
  char drain[64];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

int pending_close() { return closing; }

void note_hang_up() {
  if (closing == 0) closing = SIGHUP;
}

void close_thrown() { thrown = 1; }

void note_suspend_key() {
  stop_noted = 2;
  continue_noted = 0;
}

bool take_stop() {
  if (stop_noted == 0) return false;
  stop_by_key = stop_noted == 2;
  stop_noted = 0;
  return true;
}

bool take_continue() {
  if (continue_noted == 0) return false;
  continue_noted = 0;
  return true;
}

bool take_resize() {
  if (resize_noted == 0) return false;
  resize_noted = 0;
  return true;
}

void stop_now() {
  if (continue_noted != 0) {
    continue_noted = 0;
    return;
  }
  struct sigaction ours {};
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  sigaction(SIGTSTP, &dflt, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  if (stop_by_key) {
    kill(0, SIGTSTP);
  } else {
    raise(SIGTSTP);
  }
  // Stopped here until SIGCONT.
  sigaction(SIGTSTP, &ours, nullptr);
  continue_noted = 0;
}

void arm_restore(int fd, const termios& modes, const std::string& bytes) {
  emergency_length = std::min(bytes.size(), sizeof emergency_bytes);
  std::memcpy(emergency_bytes, bytes.data(), emergency_length);
  emergency_fd = fd;
  emergency_modes = modes;
  emergency_armed = 1;
}

void disarm_restore() { emergency_armed = 0; }

void send_restore_bytes() {
  if (emergency_armed != 0) {
    [[maybe_unused]] const ssize_t n = write(emergency_fd, emergency_bytes, emergency_length);
  }
}

BackgroundTtyAllowed::BackgroundTtyAllowed() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous_);
}

BackgroundTtyAllowed::~BackgroundTtyAllowed() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace terminal::signals
