// The command line every program has. The PC programs took no arguments; here each answers
// the two options every command has, --help and --version, on standard output and without
// touching the terminal, refuses what it does not take in the form of the GNU coding
// standards, and ends the options at `--`, as everywhere. What a program takes besides, and
// what its help says of it, the program declares (TALVEX's in talvex/command_line).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace terminal {

// How a program's own option took the argument shown to it.
enum class Taken : uint8_t { No, Yes, UsageError };

// A program's command line: its name, its help and what it takes beyond --help, --version
// and `--`. An empty part takes nothing: every option is then unknown, every operand extra.
struct ProgramCommandLine {
  const char* name = "";
  // The help's description, one or more lines each ending in a newline.
  const char* summary = "";
  // The program's own choices in the first usage line, before "--help | --version"
  // ("--watch [FOLDER] | "), its further forms, one a line, each shown after "   or: NAME ",
  // and its options' help, shown after that of --help and --version.
  const char* usage_choices = "";
  const char* usage_forms = "";
  const char* options_help = "";
  // An option at argv[i] other than --help, --version and `--`: No when it is not the
  // program's; i moves on over an argument of the option's own. A usage error has been
  // reported (with `usage_error`) when it returns UsageError.
  std::function<Taken(int argc, const char* const* argv, int& i)> option;
  // An operand: false when the program takes none here, and it is then an extra operand.
  std::function<bool(std::string_view operand)> operand;
  // Once every argument is seen and before --help or --version is answered: 0, or the
  // exit status after a usage error it has reported.
  std::function<int()> finish;
};

// Answers the command line in `argv`: returns the exit status to end with (0 after --help
// or --version, 2 after an unknown option or an operand the program does not take, with
// one line naming it and one pointing to --help on standard error, 1 when standard output
// cannot be written), or -1 when the program is to run with what its parts took.
int answer_command_line(int argc, const char* const* argv, const ProgramCommandLine& program);

// A usage error: one line naming `argument` and what is wrong with it, one pointing to
// --help, on standard error. Returns 2, the status it ends with.
int usage_error(const char* program_name, const char* what, std::string_view argument);

// The argument of the option at argv[i] (given as "--option=..." or "--option ..."): after
// its "=" or, without one, the next argument, and then i moves on to it. False when there
// is none.
bool option_argument(int argc, const char* const* argv, int& i, std::string& value);

}  // namespace terminal
