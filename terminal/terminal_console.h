// The console of a real terminal: shows the PC's screen through its own writer on the
// terminal's terminfo entry (terminal_writer.h), reads the tty's bytes itself and decodes
// them (key_decoder.h), and owns the terminal's state from the moment it takes it until it
// gives it back as it found it.
//
// Screen: 80 x 25 at the terminal's centre; at 80 x 24 the last row is left out; smaller
// than that, a notice until the terminal is large enough.
//
// Input mode: cbreak-style with ISIG kept, so Ctrl-C reaches the program as SIGINT from the
// tty driver. Ctrl-Z (the tty's suspend character) is read by the console, which gives the
// terminal back and only then stops its process group, so that a wrapper such as `sh -c`
// or make cannot stop first and let its shell take a terminal still in the program's modes;
// inside a bracketed paste it is the paste's byte, and stops nothing. Ctrl-\ is made an
// ordinary key (1Ch, as on the PC), and the flow-control and literal-next characters too.
//
// Signals (the lists are in terminal_signals.cpp): those whose default ends a process and
// that a user or the system sends to end one (SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2,
// SIGALRM, SIGPIPE, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPROF, SIGIO, SIGPWR, the real-time
// signals) are only noted by their handler; the next present() or poll() throws
// ConsoleClosed once, and from then on every call returns at once without drawing, reading
// or throwing, so the program's exit path runs to its end. A second one of them (SIGHUP
// apart) after that gives the terminal back on the spot and ends the process: an exit path
// that hangs can still be interrupted. SIGTSTP gives the terminal back (from the
// background too, where the shell may already have taken it) and stops; SIGCONT takes it
// again and redraws everything, stopped by SIGTTOU while in the background. SIGWINCH
// resizes. A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGABRT), the same
// signals sent with kill, and SIGQUIT give the terminal back on the spot before the process
// dies as it would have.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/error.h"
#include "terminal/key_decoder.h"

namespace terminal {

// Why no terminal can be used, in words for the user.
struct TerminalUnavailable : pc::Error {
  using pc::Error::Error;
};

// Throws TerminalUnavailable when standard input and output are not a terminal or TERM is
// not set: the checks a TerminalConsole makes before it takes anything, for a caller that
// takes the terminal only later.
void check_terminal();

class TerminalConsole : public pc::Console {
 public:
  // Takes the terminal of standard input and output: alternate screen, input mode, mouse
  // reports. Throws TerminalUnavailable when they are not a terminal or TERM is unusable.
  // One at a time.
  TerminalConsole();
  // Gives the terminal back.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void present(const pc::Frame& frame) override;
  void poll(int64_t deadline_us, bool want_input, std::vector<pc::InputEvent>& out) override;
  int64_t now_us() override;
  pc::LocalTime local_time() override;
  void bell() override;
  // True when the terminal has fewer than 8 colours or NO_COLOR is set.
  bool monochrome() const override { return monochrome_; }
  // True when the terminal reports the mouse the xterm way.
  bool has_mouse() const override { return has_mouse_; }

  // Gives the terminal back now: modes, cursor, mouse reporting, main screen, colours.
  // Called by the destructor; later calls do nothing.
  void release();

 private:
  void service_signals();
  void suspend();
  void retake();
  void resize();
  void draw();
  void take_screen(const std::string& questions = std::string());
  std::string restore_sequence() const;
  void send(const std::string& sequence);
  void feed(const uint8_t* bytes, size_t count, Decoded& decoded);
  void accept(Decoded& decoded, std::vector<pc::InputEvent>& out, bool& arrived);
  void answered(const Reply& reply);

  struct Tty;  // the output, the writer on terminfo and the saved tty modes
  Tty* tty_ = nullptr;
  KeyDecoder decoder_;
  bool monochrome_ = false;
  bool has_mouse_ = false;
  bool closed_ = false;  // ConsoleClosed was thrown
  bool hung_up_ = false;
  bool released_ = false;

  pc::Frame frame_{};      // the last frame presented
  bool have_frame_ = false;
  bool notice_shown_ = false;
  int64_t last_byte_us_ = 0;
};

}  // namespace terminal
