// The terminal console's signals: the handlers, what they note for the console to act on
// between two calls, the self-pipe that wakes its poll(), and the bytes and modes that give
// the terminal back from inside a handler when the process dies there.
//
// Only one console uses this at a time; everything here is process-wide.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace terminal::signals {

// Opens the wake pipe and installs the handlers, with nothing noted. False, with errno
// set and nothing installed, when the pipe cannot be made.
bool install();
// Puts back the handlers found at install() and closes the wake pipe. Safe to call when
// nothing was installed.
void uninstall();

// The end of the pipe that a handler writes a byte to; poll it, then drain it.
int wake_fd();
void drain_wake();

// The closing signal noted, or 0 while none: any signal whose default action ends the
// process and that the console takes in turn (SIGINT, SIGTERM, SIGHUP, SIGUSR1 and the
// others of terminal_signals.cpp's ClosingSignals, and the real-time signals).
int pending_close();
// The tty went away: a SIGHUP, unless another closing signal came first.
void note_hang_up();
// ConsoleClosed has been thrown: from now on a second closing signal, any but SIGHUP (which
// a tty that went away may send again), gives the terminal back on the spot and ends the
// process, so a hanging exit path can still be interrupted.
void close_thrown();
// The suspend character was typed: the console reads it itself, so that the terminal is
// given back before anything stops, and then stops the whole process group as the tty
// driver would have (a wrapper such as `sh -c` or make stops with the program).
void note_suspend_key();
// Each true once per signal (or suspend key) noted, then cleared.
bool take_stop();
bool take_continue();
bool take_resize();

// Stops the process (after the suspend key, its process group) as SIGTSTP's default
// would, here and now; returns once continued,
// with the continue already taken. Does not stop when a SIGCONT has come since the stop
// was noted: the user has already resumed the program.
void stop_now();

// While one lives, the tty's modes and output may be changed from the background without
// the process being stopped by SIGTTOU. For giving the terminal back: under a wrapper
// (`sh -c`, make) the wrapper stops at the same Ctrl-Z and its shell takes the terminal
// before the program is done with it, and a program stopped in the middle of giving it back
// would stop a second time once resumed. Never for taking the terminal: a program in the
// background that takes it (`bg`, `&`) is rightly stopped until it is brought forward.
class BackgroundTtyAllowed {
 public:
  BackgroundTtyAllowed();
  ~BackgroundTtyAllowed();
  BackgroundTtyAllowed(const BackgroundTtyAllowed&) = delete;
  BackgroundTtyAllowed& operator=(const BackgroundTtyAllowed&) = delete;

 private:
  sigset_t previous_;
};

// What a handler writes to `fd` and the modes it puts on standard input when the process
// dies inside it; `bytes` is cut at 256.
void arm_restore(int fd, const termios& modes, const std::string& bytes);
void disarm_restore();
// Writes the armed bytes once to their descriptor, if armed; for a tty that may be gone.
void send_restore_bytes();

}  // namespace terminal::signals
