// The command line of both programs. The PC programs took no arguments; here they answer
// the two options every command has, --help and --version, on standard output and
// without touching the terminal, TALVEX takes --watch or a drawing file's name, and
// anything else is refused.
// `--` ends the options, as everywhere.
#pragma once

#include <string>

namespace pc {

// TALVEX's one option of its own: --watch [FOLDER], waiting in FOLDER for requests.
struct WatchOption {
  bool given = false;
  std::string folder = ".";  // the next argument when it is not an option
};

// Answers the options in `argv`: returns the exit status to end with (0 after --help or
// --version, 2 after an unknown option or an operand it does not take, with one line
// naming it and one pointing to --help on standard error, 1 when standard output cannot be
// written), or -1 when the program is to run: with nothing but `--`, with --watch where
// `watch` is given to take it, or with one operand (TALVEX's drawing file) where
// `operand` is given to take it; what was taken is filled in. --watch and an operand
// exclude each other.
// `summary` is the help's description, one or more lines each ending in a newline.
int answer_command_line(int argc, const char* const* argv, const char* program_name, const char* summary,
                        WatchOption* watch = nullptr, std::string* operand = nullptr);

}  // namespace pc
