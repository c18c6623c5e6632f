// The command line of both programs. The PC programs took no arguments; here they answer
// the two options every command has, --help and --version, on standard output and
// without touching the terminal, TALVEX takes --watch or a drawing file's name, and
// anything else is refused; TALVEX's batch options (--list, --get, --set) are taken apart
// here and answered by the program, without the terminal.
// `--` ends the options, as everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// TALVEX's one option of its own: --watch [FOLDER], waiting in FOLDER for requests.
struct WatchOption {
  bool given = false;
  std::string folder = ".";  // the next argument when it is not an option
};

// TALVEX's options for scripts and shells: the variables of a drawing or of talvex.dat
// listed, read or set without the screen. Only how they were written is checked here;
// the names and values are the program's to check.
struct BatchOptions {
  enum class Action : uint8_t { None, List, Get, Set };
  Action action = Action::None;
  bool json = false;                  // --json, with --list or --get
  bool dry_run = false;               // --dry-run, with --set
  std::vector<std::string> names;     // --get NAME[,NAME...]: each name as given, in order
  std::vector<std::string> settings;  // each --set's NAME=VALUE as given, in order
  std::vector<std::string> files;     // the operands: at most one for --list and --get
};

// Answers the options in `argv`: returns the exit status to end with (0 after --help or
// --version, 2 after an unknown option or an operand it does not take, with one line
// naming it and one pointing to --help on standard error, 1 when standard output cannot be
// written), or -1 when the program is to run: with nothing but `--`, with --watch where
// `watch` is given to take it, or with one operand (TALVEX's drawing file) where
// `operand` is given to take it; what was taken is filled in. --watch and an operand
// exclude each other. Where `batch` is given, --list, --get and --set (with --json and
// --dry-run) are taken into it instead, with their files; they exclude --watch and each
// other, but for --set, which may be given many times.
// `summary` is the help's description, one or more lines each ending in a newline.
int answer_command_line(int argc, const char* const* argv, const char* program_name, const char* summary,
                        WatchOption* watch = nullptr, std::string* operand = nullptr,
                        BatchOptions* batch = nullptr);

}  // namespace pc
