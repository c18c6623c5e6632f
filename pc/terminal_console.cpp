// The real-terminal console: the tty's modes and signals, the ncurses screen it draws the
// PC's cells on, and the wait for input in poll(2) on the tty and a self-pipe.
#include "pc/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "pc/cp437.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace pc {

namespace {

// --- What the signal handlers may touch -------------------------------------------------

volatile sig_atomic_t pending_close = 0;  // the closing signal noted, 0 while none
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t close_thrown = 0;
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

// Async-signal-safe: write(2) and tcsetattr(3) only.
void emergency_restore() {
  if (emergency_armed == 0) return;
  emergency_armed = 0;
  [[maybe_unused]] const ssize_t n = write(emergency_fd, emergency_bytes, emergency_length);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency_modes);
}

void on_signal(int sig) {
  const int saved_errno = errno;
  switch (sig) {
    case SIGWINCH: pending_resize = 1; break;
    case SIGTSTP: pending_stop = 1; break;
    case SIGCONT: pending_continue = 1; break;
    default:
      if (close_thrown != 0 && sig != SIGHUP) {
        emergency_restore();
        signal(sig, SIG_DFL);
        raise(sig);
      }
      if (pending_close == 0) pending_close = sig;
      break;
  }
  wake();
  errno = saved_errno;
}

constexpr int NotedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int DyingSignals[] = {SIGABRT, SIGQUIT};
constexpr size_t HandledCount = std::size(NotedSignals) + std::size(FaultSignals) + std::size(DyingSignals);
struct sigaction previous_actions[HandledCount];

int handled_index(int sig) {
  int i = 0;
  for (int s : NotedSignals) { if (s == sig) return i; ++i; }
  for (int s : FaultSignals) { if (s == sig) return i; ++i; }
  for (int s : DyingSignals) { if (s == sig) return i; ++i; }
  return -1;
}

// A fault repeats when the handler returns and then meets whatever handled it before (a
// sanitizer's report, or the default core dump); a signal sent from outside is raised again.
void on_fatal(int sig) {
  emergency_restore();
  const int i = handled_index(sig);
  if (i >= 0) sigaction(sig, &previous_actions[i], nullptr);
  for (int s : DyingSignals) {
    if (s == sig) raise(sig);
  }
}

// A signal the process was started ignoring (nohup, a shell without job control) stays
// ignored, except those that only concern the console.
void install(int sig, void (*handler)(int)) {
  struct sigaction& previous = previous_actions[handled_index(sig)];
  sigaction(sig, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void uninstall_all() {
  for (int s : NotedSignals) sigaction(s, &previous_actions[handled_index(s)], nullptr);
  for (int s : FaultSignals) sigaction(s, &previous_actions[handled_index(s)], nullptr);
  for (int s : DyingSignals) sigaction(s, &previous_actions[handled_index(s)], nullptr);
}

TerminalConsole* active_console = nullptr;

// A program that calls exit() inside the run still gives the terminal back.
void release_at_exit() {
  if (active_console != nullptr) active_console->release();
}

// --- Terminal sequences -------------------------------------------------------------------

// Any-event tracking, since the user steers with no button held, in the SGR encoding
// (terminals without it fall back to X10, which the decoder reads too); with it bracketed
// paste (xterm's mode 2004), so that a paste is told from typing.
constexpr const char* MouseOn = "\x1b[?1003h\x1b[?1006h\x1b[?2004h";
constexpr const char* MouseOff = "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

std::string terminfo_string(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

bool contains(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }

// PC colour number (blue is 1, red 4) to the terminal's (red is 1, blue 4).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

struct TerminalConsole::Terminal {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  int out_fd = -1;
  bool own_description = false;  // out_fd was opened by name, not duplicated from stdout
  termios found{};               // the modes the terminal had when the console took it
  termios program{};
  int colours = 0;               // 16, 8, or 0 for a monochrome display
  bool pair_zero_shared = false;
  std::string shape_format;      // DECSCUSR with %p1%d, empty when the terminal has none
  int cursor_visible = -1;        // as last set: 1, 0, or -1 when not known
  int cursor_style = -1;

  // The colour pair of background x colours + foreground.
  short pair(int index) const {
    if (!pair_zero_shared) return static_cast<short>(index + 1);
    return static_cast<short>(index == 7 ? 0 : index == 0 ? 7 : index);
  }
};

TerminalConsole::TerminalConsole() {
  if (active_console != nullptr) throw std::logic_error("a terminal console is already open");
  t_ = new Terminal;
  try {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
      throw TerminalUnavailable("not a terminal (standard input and output must both be a terminal)");
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') throw TerminalUnavailable("not a terminal (TERM is not set)");

    // The glyphs need a UTF-8 locale; only character handling is taken from it.
    std::setlocale(LC_CTYPE, "");
    if (!utf8_locale() && std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");

    if (tcgetattr(STDIN_FILENO, &t_->found) != 0) throw TerminalUnavailable("not a terminal (its modes cannot be read)");

    // A description of our own lets the exit after a hang-up write without blocking
    // while leaving the shell's stdout as it is.
    if (const char* name = ttyname(STDOUT_FILENO)) {
      t_->out_fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      t_->own_description = t_->out_fd >= 0;
    }
    if (t_->out_fd < 0) t_->out_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (t_->out_fd < 0) throw TerminalUnavailable(std::string("not a terminal (") + std::strerror(errno) + ")");
    t_->out = fdopen(t_->out_fd, "w");
    if (t_->out == nullptr) throw TerminalUnavailable(std::string("not a terminal (") + std::strerror(errno) + ")");

    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
      throw TerminalUnavailable(std::string("cannot wait for signals (") + std::strerror(errno) + ")");
    }
    pending_close = 0;
    pending_stop = 0;
    pending_continue = 0;
    pending_resize = 0;
    close_thrown = 0;
    // Before newterm: ncurses puts its own handlers only where it finds the default.
    for (int s : NotedSignals) install(s, on_signal);
    for (int s : FaultSignals) install(s, on_fatal);
    for (int s : DyingSignals) install(s, on_fatal);
    active_console = this;

    t_->screen = newterm(term, t_->out, stdin);
    if (t_->screen == nullptr) throw TerminalUnavailable(std::string("unknown terminal type \"") + term + "\" (TERM)");
    if (terminfo_string("cup").empty()) {
      throw TerminalUnavailable(std::string("the terminal type \"") + term + "\" cannot place the cursor (TERM)");
    }

    // ncurses only draws; the console reads the tty itself and never lets it look ahead.
    typeahead(-1);
    nonl();
    // On top of the modes ncurses draws in (it relies on its own output settings).
    tcgetattr(STDIN_FILENO, &t_->program);
    t_->program.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    t_->program.c_lflag |= ISIG;
    t_->program.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    t_->program.c_cc[VMIN] = 0;
    t_->program.c_cc[VTIME] = 0;
    t_->program.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t_->program);
    def_prog_mode();

    const char* no_colour = std::getenv("NO_COLOR");
    monochrome_ = tigetnum("colors") < 8 || (no_colour != nullptr && *no_colour != '\0') || !has_colors();
    if (!monochrome_ && start_color() == OK && COLOR_PAIRS >= 64) {
      t_->colours = (COLORS >= 16 && COLOR_PAIRS >= 128) ? 16 : 8;
      // Pair 0 is the terminal's own colours. Where the pairs run short, it stands for
      // light grey on black, the PC's usual cell, and pair 7, which that cell would have
      // had, holds black on black.
      t_->pair_zero_shared = COLOR_PAIRS <= t_->colours * 8;
      if (t_->pair_zero_shared) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      for (int index = 0; index < t_->colours * 8; ++index) {
        const int fg = index % t_->colours;
        const int bg = index / t_->colours;
        const short pair = t_->pair(index);
        if (pair == 0) continue;
        const auto foreground = static_cast<short>(CursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(pair, foreground, CursesColour[bg]);
      }
    } else {
      monochrome_ = true;
    }

    has_mouse_ = !terminfo_string("kmous").empty() || contains(term, "xterm");
    if (!terminfo_string("Ss").empty()) {
      t_->shape_format = terminfo_string("Ss");
    } else if (std::strncmp(term, "linux", 5) != 0) {
      t_->shape_format = "\x1b[%p1%d q";
    }

    // The way back from a handler, assembled while nothing is urgent.
    std::string back = MouseOff;
    if (!t_->shape_format.empty()) back += "\x1b[0 q";
    back += terminfo_string("cnorm") + terminfo_string("sgr0") + terminfo_string("rmcup");
    emergency_length = std::min(back.size(), sizeof emergency_bytes);
    std::memcpy(emergency_bytes, back.data(), emergency_length);
    emergency_fd = t_->out_fd;
    emergency_modes = t_->found;
    emergency_armed = 1;
    static const bool at_exit_registered = std::atexit(release_at_exit) == 0;
    (void)at_exit_registered;

    if (has_mouse_) send(MouseOn);
    resize();
  } catch (...) {
    release();
    delete t_;
    throw;
  }
}

TerminalConsole::~TerminalConsole() {
  release();
  delete t_;
}

void TerminalConsole::release() {
  if (released_) return;
  released_ = true;
  if (t_->screen != nullptr) {
    if (hung_up_) {
      // The tty may be gone or stuck: one attempt that cannot block, and ncurses, which
      // would retry, writes nowhere.
      if (t_->own_description) fcntl(t_->out_fd, F_SETFL, fcntl(t_->out_fd, F_GETFL) | O_NONBLOCK);
      if (emergency_armed != 0) {
        [[maybe_unused]] const ssize_t n = write(t_->out_fd, emergency_bytes, emergency_length);
      }
      const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null_fd >= 0) {
        dup2(null_fd, t_->out_fd);
        close(null_fd);
      }
    } else {
      if (has_mouse_) send(MouseOff);
      if (!t_->shape_format.empty()) send("\x1b[0 q");
      wattrset(stdscr, A_NORMAL);
      curs_set(1);
    }
    endwin();
    delscreen(t_->screen);
    t_->screen = nullptr;
  }
  emergency_armed = 0;
  if (t_->out != nullptr) {
    fclose(t_->out);
  } else if (t_->out_fd >= 0) {
    close(t_->out_fd);
  }
  t_->out = nullptr;
  t_->out_fd = -1;
  if (active_console == this) {
    tcsetattr(STDIN_FILENO, hung_up_ ? TCSANOW : TCSADRAIN, &t_->found);
    uninstall_all();
    active_console = nullptr;
  }
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// Straight to the tty, between ncurses's own flushes (its putp writes through stdio's
// stdout, out of order with the screen).
void TerminalConsole::send(const std::string& sequence) {
  const char* p = sequence.data();
  size_t left = sequence.size();
  while (left > 0) {
    const ssize_t n = write(t_->out_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// What the handlers noted, acted on where it is safe to: here, between two calls.
void TerminalConsole::service_signals() {
  if (closed_) return;
  if (pending_close != 0) {
    closed_ = true;
    close_thrown = 1;
    const int sig = pending_close;
    if (sig == SIGHUP) hung_up_ = true;
    throw ConsoleClosed{sig};
  }
  if (pending_stop != 0) {
    pending_stop = 0;
    suspend();
  }
  if (pending_continue != 0) {
    pending_continue = 0;
    retake();
  }
  if (pending_resize != 0) {
    pending_resize = 0;
    resize();
  }
}

void TerminalConsole::suspend() {
  if (has_mouse_) send(MouseOff);
  if (!t_->shape_format.empty()) send("\x1b[0 q");
  curs_set(1);
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t_->found);

  struct sigaction ours {};
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  sigaction(SIGTSTP, &dflt, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Stopped here until SIGCONT.
  sigaction(SIGTSTP, &ours, nullptr);
  pending_continue = 0;
  retake();
}

// After a stop, or a SIGCONT from outside: the modes, the mouse and the whole screen again.
void TerminalConsole::retake() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t_->program);
  reset_prog_mode();
  if (has_mouse_) send(MouseOn);
  t_->cursor_style = -1;
  t_->cursor_visible = -1;
  resize();
}

// Takes the tty's size, then draws everything again.
void TerminalConsole::resize() {
  winsize ws{};
  if (ioctl(t_->out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);
  drawn_valid_ = false;
  notice_shown_ = false;
  draw();
}

void TerminalConsole::present(const Frame& frame) {
  service_signals();
  if (closed_) return;
  frame_ = frame;
  have_frame_ = true;
  draw();
}

void TerminalConsole::draw() {
  if (LINES < ScreenRows || COLS < ScreenColumns) {
    draw_notice();
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    drawn_valid_ = false;
  }
  if (!drawn_valid_) werase(stdscr);
  if (!have_frame_) {
    wrefresh(stdscr);
    return;
  }
  const Frame& f = frame_;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const uint8_t ch = f.character(row, column);
      const uint8_t attr = f.attribute(row, column);
      if (drawn_valid_ && ch == drawn_.character(row, column) && attr == drawn_.attribute(row, column)) continue;
      render_cell(row, column, ch, attr);
    }
  }
  const int style = set_cursor(f);
  wrefresh(stdscr);
  if (style != t_->cursor_style) {
    send(tiparm(t_->shape_format.c_str(), style));
    t_->cursor_style = style;
  }
  drawn_ = f;
  drawn_valid_ = true;
}

void TerminalConsole::draw_notice() {
  if (notice_shown_) return;
  notice_shown_ = true;
  werase(stdscr);
  const std::string notice[] = {
      "The terminal is too small.",
      std::to_string(COLS) + " x " + std::to_string(LINES) + ": at least 80 x 25 is needed.",
      "Please make it larger.",
  };
  const int top = std::max(0, (LINES - 3) / 2);
  for (int i = 0; i < 3 && top + i < LINES; ++i) {
    const std::string& text = notice[i];
    const int width = std::min(static_cast<int>(text.size()), COLS);
    mvwaddnstr(stdscr, top + i, std::max(0, (COLS - width) / 2), text.c_str(), width);
  }
  if (t_->cursor_visible != 0) {
    curs_set(0);
    t_->cursor_visible = 0;
  }
  wrefresh(stdscr);
}

void TerminalConsole::render_cell(int row, int column, uint8_t character, uint8_t attribute) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if ((attribute & 0x80) != 0) attrs |= A_BLINK;
  if (t_->colours == 0) {
    // A monochrome adapter: the colour bits mean normal, underline, reverse or nothing.
    // It underlines foreground 1 on any background, so a list's 71h bar is underlined.
    const int base = attribute & 0x77;
    if (base == 0x00) character = ' ';
    if (base == 0x70) attrs |= A_REVERSE;
    if ((base & 0x07) == 0x01) attrs |= A_UNDERLINE;
    if ((attribute & 0x08) != 0) attrs |= A_BOLD;
  } else {
    int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    if (t_->colours == 8 && fg >= 8) {
      attrs |= A_BOLD;
      fg -= 8;
    }
    pair = t_->pair(bg * t_->colours + fg);
  }
  const wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(character)), L'\0'};
  cchar_t cell;
  setcchar(&cell, glyph, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cell);
}

// Returns the DECSCUSR style the cursor wants, or the one it has when it needs no change.
int TerminalConsole::set_cursor(const Frame& f) {
  const bool visible = f.cursor_visible && f.cursor_row >= 0 && f.cursor_row < ScreenRows &&
                       f.cursor_column >= 0 && f.cursor_column < ScreenColumns;
  if ((visible ? 1 : 0) != t_->cursor_visible) {
    curs_set(visible ? 1 : 0);
    t_->cursor_visible = visible ? 1 : 0;
    t_->cursor_style = -1;  // cnorm may have reset the shape
  }
  if (!visible) return t_->cursor_style;
  wmove(stdscr, f.cursor_row, f.cursor_column);
  if (t_->shape_format.empty()) return t_->cursor_style;
  // The underline of insert mode starts low in the cell (6 of 0-7); the overwrite cursor
  // is the whole cell. Both blink, as the PC's did.
  return f.cursor_start >= 5 ? 3 : 1;
}

void TerminalConsole::accept(std::vector<InputEvent>& decoded, std::vector<InputEvent>& out, bool& arrived) {
  // Input the user cannot see the effect of is not taken: the notice is up.
  if (!notice_shown_) {
    for (InputEvent e : decoded) {
      if (e.kind == InputEvent::Kind::Mouse) {
        e.column = std::clamp(e.column, 0, ScreenColumns - 1);
        e.row = std::clamp(e.row, 0, ScreenRows - 1);
      }
      out.push_back(e);
      arrived = true;
    }
  }
  decoded.clear();
}

void TerminalConsole::poll(int64_t deadline_us, bool want_input, std::vector<InputEvent>& out) {
  service_signals();
  if (closed_) return;
  std::vector<InputEvent> decoded;
  bool arrived = false;
  for (;;) {
    int64_t now = now_us();
    int64_t wake_at = deadline_us;
    if (decoder_.pending()) wake_at = std::min(wake_at, last_byte_us_ + EscapeWaitUs);
    const int64_t wait_us = std::max<int64_t>(0, wake_at - now);
    const timespec wait{static_cast<time_t>(wait_us / 1000000), static_cast<long>(wait_us % 1000000) * 1000};

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int ready = ppoll(fds, 2, &wait, nullptr);
    now = now_us();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      char drain[64];
      while (read(wake_pipe[0], drain, sizeof drain) > 0) {
      }
    }
    bool gone = false;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      uint8_t bytes[4096];
      const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) {
        decoder_.feed(bytes, static_cast<size_t>(n), decoded);
        last_byte_us_ = now;
        accept(decoded, out, arrived);
      } else if (n == 0 ? (fds[0].revents & POLLHUP) != 0 : (errno != EAGAIN && errno != EINTR)) {
        gone = true;
      }
    } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      gone = true;
    }
    if (gone) {
      // The terminal went away: the kernel's SIGHUP may still be on its way.
      hung_up_ = true;
      if (pending_close == 0) pending_close = SIGHUP;
    }
    if (decoder_.pending() && now - last_byte_us_ >= EscapeWaitUs) {
      decoder_.expire(decoded);
      accept(decoded, out, arrived);
    }
    service_signals();
    if ((want_input && arrived) || now >= deadline_us) return;
  }
}

int64_t TerminalConsole::now_us() { return monotonic_us(); }

LocalTime TerminalConsole::local_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.seconds_since_midnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                             static_cast<double>(ts.tv_nsec) / 1e9;
  return t;
}

void TerminalConsole::bell() {
  if (!closed_) beep();
}

}  // namespace pc
