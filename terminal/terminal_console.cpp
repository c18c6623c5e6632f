// The real-terminal console: the tty's modes and signals, the screen writer it shows the
// PC's cells through (terminal_writer.h), and the wait for input in poll(2) on the tty and
// a self-pipe.
#include "terminal/terminal_console.h"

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

#include "terminal/terminal_info.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminal_writer.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace terminal {

namespace {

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

// Whether the terminal has synchronized output (DEC private mode 2026), asked with DECRQM,
// and how many colours it has where its entry says 8 or 16 (xterm's own entry says 8 of
// its 256): asked with XTGETTCAP for "Co", and, since xterm as Debian ships it answers no
// XTGETTCAP, with OSC 4 for palette entry 255, which only a terminal of 256 colours or
// more has. The answers come in among the keys whenever they come, and the key decoder
// makes replies of them, which go no further than the console.
constexpr const char* SyncQuery = "\x1b[?2026$p";
constexpr const char* ColoursQuery = "\x1bP+q436f\x1b\\\x1b]4;255;?\x1b\\";
constexpr int SynchronizedOutput = 2026;

bool contains(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }

// Terminals known to show an unknown control sequence's final bytes are not asked.
bool may_ask(const char* term) { return std::strncmp(term, "linux", 5) != 0 && std::strncmp(term, "vt", 2) != 0; }

// GNU screen (4.9) holds a lone Esc back for as long as a window has any mouse mode on
// (9, 1000, 1002, 1003, whatever the encoding and whatever its maptimeout): the byte comes
// only with the next key. Inside it, and inside anything run in it (STY is set there,
// also for a tmux within), the PC has no mouse so that Esc works. tmux, which sets TMUX,
// may still say TERM=screen.
bool inside_gnu_screen(const char* term) {
  const char* sty = std::getenv("STY");
  const char* tmux = std::getenv("TMUX");
  if (sty != nullptr && *sty != '\0') return true;
  return std::strncmp(term, "screen", 6) == 0 && (tmux == nullptr || *tmux == '\0');
}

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

struct TerminalConsole::Tty {
  bool screen = false;           // the terminfo entry is set up
  FILE* out = nullptr;
  int out_fd = -1;
  bool own_description = false;  // out_fd was opened by name, not duplicated from stdout
  termios found{};               // the modes the terminal had when the console took it
  termios program{};
  TerminalWriter* writer = nullptr;
  bool taken = false;            // the console's modes are switched on (take_screen)
  std::string output;            // one frame's bytes, written at once
};

namespace {

// The terminal is there but the system refused what taking it needs, as errno says.
TerminalUnavailable set_up_failure() {
  return TerminalUnavailable(std::string("cannot set up the terminal (") + std::strerror(errno) + ")");
}

}  // namespace

void check_terminal() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw TerminalUnavailable("not a terminal (standard input and output must both be a terminal)");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw TerminalUnavailable("not a terminal (TERM is not set)");
}

TerminalConsole::TerminalConsole() {
  if (active_console != nullptr) throw std::logic_error("a terminal console is already open");
  tty_ = new Tty;
  try {
    check_terminal();
    const char* term = std::getenv("TERM");

    // The user's locale says whether the terminal takes UTF-8; only character handling
    // is taken from it.
    std::setlocale(LC_CTYPE, "");

    if (tcgetattr(STDIN_FILENO, &tty_->found) != 0) throw TerminalUnavailable("not a terminal (its modes cannot be read)");

    // A description of our own lets the exit after a hang-up write without blocking
    // while leaving the shell's stdout as it is.
    if (const char* name = ttyname(STDOUT_FILENO)) {
      tty_->out_fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      tty_->own_description = tty_->out_fd >= 0;
    }
    if (tty_->out_fd < 0) tty_->out_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (tty_->out_fd < 0) throw set_up_failure();
    tty_->out = fdopen(tty_->out_fd, "w");
    if (tty_->out == nullptr) throw set_up_failure();
    // A terminal that takes its bytes slowly, or not at all, must not make the program
    // deaf to a signal that ends it (send()); only a description of our own, since the
    // flag belongs to the description, which the shell's stdout shares.
    if (tty_->own_description) fcntl(tty_->out_fd, F_SETFL, fcntl(tty_->out_fd, F_GETFL) | O_NONBLOCK);

    // Handlers first, so that a signal from here on finds a way back.
    if (!signals::install()) throw set_up_failure();
    active_console = this;

    // Reading the terminal's description needs a descriptor, and a failure to open it
    // reads as an unknown type whatever the reason; a descriptor to spare settles the
    // commonest.
    if (const int spare = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0); spare >= 0) {
      close(spare);
    } else {
      throw set_up_failure();
    }

    tty_->screen = load_terminfo(term, tty_->out_fd) == 1;
    if (!tty_->screen) throw TerminalUnavailable(std::string("unknown terminal type \"") + term + "\" (TERM)");
    const char* no_colour = std::getenv("NO_COLOR");
    tty_->writer = new TerminalWriter(capabilities_from_terminfo(term, utf8_locale(), no_colour != nullptr && *no_colour != '\0',
                                                               std::getenv("COLORTERM")));
    const TerminalCapabilities& caps = tty_->writer->capabilities();
    if (caps.cup.empty()) {
      throw TerminalUnavailable(std::string("the terminal type \"") + term + "\" cannot place the cursor (TERM)");
    }

    // The console writes and reads the tty itself; terminfo only names the sequences.
    tcgetattr(STDIN_FILENO, &tty_->program);
    tty_->program.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    tty_->program.c_lflag |= ISIG;
    tty_->program.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // A newline only moves down (the writer's cud1), as ncurses' nonl() has it.
    tty_->program.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tty_->program.c_cc[VMIN] = 0;
    tty_->program.c_cc[VTIME] = 0;
    tty_->program.c_cc[VQUIT] = _POSIX_VDISABLE;
    // The suspend character is read by poll() instead: a SIGTSTP from the tty would stop
    // a wrapper (`sh -c`, make) at once, and its shell would take the terminal back before
    // it had been given back.
    tty_->program.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &tty_->program);

    monochrome_ = caps.depth == ColourDepth::Monochrome;
    has_mouse_ = (!terminfo_string("kmous").empty() || contains(term, "xterm")) && !inside_gnu_screen(term);

    // The way back from a handler, assembled while nothing is urgent.
    signals::arm_restore(tty_->out_fd, tty_->found, restore_sequence());
    static const bool at_exit_registered = std::atexit(release_at_exit) == 0;
    (void)at_exit_registered;

    // The questions go before the first screen is drawn: a terminal that shows a
    // question's last bytes (zutty prints DECRQM's p) has them cleared away with it.
    std::string questions;
    if (may_ask(term)) {
      const bool few_colours = caps.depth == ColourDepth::Eight || caps.depth == ColourDepth::Sixteen;
      questions = std::string(SyncQuery) + (few_colours ? ColoursQuery : "");
    }
    take_screen(questions);
  } catch (...) {
    release();
    delete tty_;
    throw;
  }
}

TerminalConsole::~TerminalConsole() {
  release();
  delete tty_;
}

void TerminalConsole::release() {
  if (released_) return;
  released_ = true;
  const signals::BackgroundTtyAllowed giving_back;
  if (tty_->screen) {
    if (hung_up_) {
      // The tty may be gone or stuck: one attempt, which cannot block on our own
      // description (non-blocking since the console opened it).
      signals::send_restore_bytes();
    } else if (tty_->taken) {
      send(restore_sequence());
    }
    unload_terminfo();
    tty_->screen = false;
  }
  delete tty_->writer;
  tty_->writer = nullptr;
  signals::disarm_restore();
  if (tty_->out != nullptr) {
    fclose(tty_->out);
  } else if (tty_->out_fd >= 0) {
    close(tty_->out_fd);
  }
  tty_->out = nullptr;
  tty_->out_fd = -1;
  if (active_console == this) {
    tcsetattr(STDIN_FILENO, hung_up_ ? TCSANOW : TCSADRAIN, &tty_->found);
    active_console = nullptr;
  }
  signals::uninstall();
}

// Straight to the tty, whole: every byte the console sends goes this way. A signal that
// ends the program cuts it short while the terminal takes no more (the exit path's own
// bytes, sent after it was thrown, go whole).
void TerminalConsole::send(const std::string& sequence) {
  const char* p = sequence.data();
  size_t left = sequence.size();
  while (left > 0) {
    const ssize_t n = write(tty_->out_fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && (closed_ || signals::pending_close() == 0)) {
      pollfd fds[2] = {{tty_->out_fd, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}};
      // Unclosed, a signal's wake ends the wait to be looked at; closed, only the second
      // signal (which ends the process itself) or the terminal can.
      const int ready = ::poll(fds, closed_ ? 1 : 2, -1);
      if (ready > 0 && (fds[1].revents & POLLIN) != 0) signals::drain_wake();
      if (ready < 0 && errno != EINTR) return;
      continue;
    }
    return;
  }
}

// What the handlers noted, acted on where it is safe to: here, between two calls.
void TerminalConsole::service_signals() {
  if (closed_) return;
  if (const int sig = signals::pending_close(); sig != 0) {
    closed_ = true;
    signals::close_thrown();
    if (sig == SIGHUP) hung_up_ = true;
    throw pc::ConsoleClosed{sig};
  }
  if (signals::take_stop()) suspend();
  if (signals::take_continue()) retake();
  if (signals::take_resize()) resize();
}

void TerminalConsole::suspend() {
  {
    const signals::BackgroundTtyAllowed giving_back;
    send(restore_sequence());
    tcsetattr(STDIN_FILENO, TCSADRAIN, &tty_->found);
  }
  signals::stop_now();
  retake();
}

// After a stop, or a SIGCONT from outside: the modes, the mouse and the whole screen again.
void TerminalConsole::retake() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &tty_->program);
  take_screen();
}

// What switches the console's modes on: alternate screen, line-drawing set, mouse reports,
// then `questions` to the terminal; then the whole screen again, from a cursor placed
// anew (reset_modes), whatever the questions left on the screen.
void TerminalConsole::take_screen(const std::string& questions) {
  std::string on = tty_->writer->enter_sequence();
  if (has_mouse_) on += MouseOn;
  send(on + questions);
  tty_->taken = true;
  tty_->writer->reset_modes();
  resize();
}

// What gives the terminal back, in one place: the handlers' copy is made of it too.
std::string TerminalConsole::restore_sequence() const {
  return (has_mouse_ ? std::string(MouseOff) : std::string()) + (tty_->writer ? tty_->writer->leave_sequence() : std::string());
}

// Takes the tty's size, then draws everything again.
void TerminalConsole::resize() {
  winsize ws{};
  int columns = tigetnum("cols");
  int rows = tigetnum("lines");
  if (ioctl(tty_->out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
  tty_->writer->set_size(std::max(columns, 1), std::max(rows, 1));
  notice_shown_ = false;
  draw();
}

void TerminalConsole::present(const pc::Frame& frame) {
  service_signals();
  if (closed_) return;
  frame_ = frame;
  have_frame_ = true;
  draw();
}

void TerminalConsole::draw() {
  TerminalWriter& writer = *tty_->writer;
  tty_->output.clear();
  if (!writer.fits()) {
    if (notice_shown_) return;
    notice_shown_ = true;
    const TerminalWriter::Size size = writer.size();
    writer.draw_notice({"The terminal is too small.",
                        std::to_string(size.columns) + " x " + std::to_string(size.rows) + ": at least 80 x 24 is needed.",
                        "Please make it larger.", "Ctrl-C leaves without saving."},
                       tty_->output);
  } else {
    notice_shown_ = false;
    // Before the program's first frame the screen is blank.
    writer.draw(have_frame_ ? frame_ : pc::Frame{}, tty_->output);
  }
  send(tty_->output);
}

void TerminalConsole::accept(Decoded& decoded, std::vector<pc::InputEvent>& out, bool& arrived) {
  for (const Reply& reply : decoded.replies) answered(reply);
  // Input the user cannot see the effect of is not taken: the notice is up.
  if (!notice_shown_) {
    for (pc::InputEvent e : decoded.events) {
      if (e.kind == pc::InputEvent::Kind::Mouse) {
        // The pointer over the screen, wherever the screen sits on the terminal.
        e.column = std::clamp(e.column - tty_->writer->origin_column(), 0, pc::ScreenColumns - 1);
        e.row = std::clamp(e.row - tty_->writer->origin_row(), 0, tty_->writer->visible_rows() - 1);
      }
      out.push_back(e);
      arrived = true;
    }
  }
  decoded.clear();
}

// The terminal's answer to a question asked when the console took it.
void TerminalConsole::answered(const Reply& reply) {
  TerminalWriter& writer = *tty_->writer;
  if (reply.kind == Reply::Kind::Mode && reply.mode == SynchronizedOutput) {
    writer.set_synchronized(reply.value == 1 || reply.value == 2);
  } else if (reply.kind == Reply::Kind::Colours && writer.take_colour_count(reply.value)) {
    // However late it came, the screen is drawn again in the colours it now has.
    if (!closed_) draw();
  }
}

void TerminalConsole::poll(int64_t deadline_us, bool want_input, std::vector<pc::InputEvent>& out) {
  service_signals();
  if (closed_) return;
  Decoded decoded;
  bool arrived = false;
  for (;;) {
    int64_t now = now_us();
    int64_t wake_at = deadline_us;
    if (decoder_.pending()) wake_at = std::min(wake_at, last_byte_us_ + EscapeWaitUs);
    const int64_t wait_us = std::max<int64_t>(0, wake_at - now);
    const timespec wait{static_cast<time_t>(wait_us / 1000000), static_cast<long>(wait_us % 1000000) * 1000};

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
    const int ready = ppoll(fds, 2, &wait, nullptr);
    now = now_us();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) signals::drain_wake();
    bool gone = false;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      uint8_t bytes[4096];
      const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) {
        feed(bytes, static_cast<size_t>(n), decoded);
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
      signals::note_hang_up();
    }
    if (decoder_.pending() && now - last_byte_us_ >= EscapeWaitUs) {
      decoder_.expire(decoded);
      accept(decoded, out, arrived);
    }
    service_signals();
    if ((want_input && arrived) || now >= deadline_us) return;
  }
}

// The suspend character stops the program, as the tty driver's would, and what follows it
// in the read is dropped, as the driver flushes its input at a signal character; inside a
// bracketed paste it is the paste's (DOS's end-of-file byte 1Ah is Ctrl-Z), and no byte
// there is a key.
void TerminalConsole::feed(const uint8_t* bytes, size_t count, Decoded& decoded) {
  const cc_t suspend_key = tty_->found.c_cc[VSUSP];
  while (count > 0) {
    const void* at = suspend_key == _POSIX_VDISABLE ? nullptr : std::memchr(bytes, suspend_key, count);
    const size_t before = at == nullptr ? count : static_cast<size_t>(static_cast<const uint8_t*>(at) - bytes);
    decoder_.feed(bytes, before, decoded);
    if (at == nullptr) return;
    if (!decoder_.pasting()) {
      signals::note_suspend_key();
      return;
    }
    decoder_.feed(bytes + before, 1, decoded);
    bytes += before + 1;
    count -= before + 1;
  }
}

// From the first reading on rather than from the host's boot: the machine's clock starts
// here.
int64_t TerminalConsole::now_us() {
  static const int64_t start = monotonic_us();
  return monotonic_us() - start;
}

pc::LocalTime TerminalConsole::local_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  pc::LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.seconds_since_midnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                             static_cast<double>(ts.tv_nsec) / 1e9;
  return t;
}

void TerminalConsole::bell() {
  if (!closed_) send(tty_->writer->bell_sequence());
}

}  // namespace terminal
