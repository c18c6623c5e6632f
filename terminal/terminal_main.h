// The runner both programs' main() use: it takes the terminal, builds the PC on it, runs
// the program, gives the terminal back and ends the process the way the run ended.
//
// The contract for a program run here:
// - The program runs inside `program`, which gets the machine and returns the exit
//   status. It reaches the machine through its argument or pc::machine().
// - When the user's terminal ends the run (Ctrl-C, SIGTERM, SIGHUP, or any other signal
//   the console notes, terminal_console.h), the next call that presents or waits throws
//   pc::ConsoleClosed. The program catches it where it can take
//   its exit path (remove the clock, switch the mouse off, nothing written that only END
//   writes), runs that path and rethrows the same ConsoleClosed. From the throw on, every
//   wait returns at once and nothing is drawn, so the exit path must not wait for a key:
//   a loop that waits for one would never end. The runner gives the terminal back and
//   ends the process by that signal, so the caller sees the signal's exit status.
// - Anything for the user to read afterwards (the one line of a fatal error) is handed
//   to exit_message() and the program returns non-zero: standard error is the terminal,
//   and what is written there during the run vanishes with the alternate screen.
// - An exception that escapes the program gives the terminal back, its message goes to
//   standard error as "<program>: <message>", and the exit status is 1.
// - The program installs no handlers for the signals the console takes (terminal_console.h)
//   and does not read standard input itself. It may hold signals off for a moment, as the
//   script writer does while it writes.
// - Without a terminal (standard input or output redirected, TERM unusable) the program
//   is not run: "<program>: not a terminal ..." or the reason TERM fails goes to standard
//   error and the exit status is 1.
#pragma once

#include <functional>
#include <string>

#include "pc/machine.h"

namespace terminal {

int run_on_terminal(const char* program_name, const std::function<int(pc::Machine&)>& program);

// A line for standard error, printed once the terminal is given back.
void exit_message(std::string line);

}  // namespace terminal
