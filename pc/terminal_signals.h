// The terminal console's signals: the handlers, what they note for the console to act on
// between two calls, the self-pipe that wakes its poll(), and the bytes and modes that give
// the terminal back from inside a handler when the process dies there.
//
// Only one console uses this at a time; everything here is process-wide.
#pragma once

#include <termios.h>

#include <string>

namespace pc::terminal_signals {

// Opens the wake pipe and installs the handlers, with nothing noted. False, with errno
// set and nothing installed, when the pipe cannot be made.
bool install();
// Puts back the handlers found at install() and closes the wake pipe. Safe to call when
// nothing was installed.
void uninstall();

// The end of the pipe that a handler writes a byte to; poll it, then drain it.
int wake_fd();
void drain_wake();

// The closing signal noted (SIGINT, SIGTERM, SIGHUP), or 0 while none.
int pending_close();
// The tty went away: a SIGHUP, unless another closing signal came first.
void note_hang_up();
// ConsoleClosed has been thrown: from now on a second SIGINT or SIGTERM gives the terminal
// back on the spot and ends the process, so a hanging exit path can still be interrupted.
void close_thrown();
// Each true once per signal noted, then cleared.
bool take_stop();
bool take_continue();
bool take_resize();

// Stops the process as SIGTSTP's default would, here and now; returns once continued,
// with the continue already taken.
void stop_now();

// What a handler writes to `fd` and the modes it puts on standard input when the process
// dies inside it; `bytes` is cut at 256.
void arm_restore(int fd, const termios& modes, const std::string& bytes);
void disarm_restore();
// Writes the armed bytes once to their descriptor, if armed; for a tty that may be gone.
void send_restore_bytes();

}  // namespace pc::terminal_signals
