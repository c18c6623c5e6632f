// The command line of both programs. The PC programs took no arguments; here they answer
// the two options every command has, --help and --version, on standard output and
// without touching the terminal, and refuse anything else. `--` ends the options, as
// everywhere.
#pragma once

namespace pc {

// Answers the options in `argv`: returns the exit status to end with (0 after --help or
// --version, 2 after an unknown option or any operand, with one line naming it and one
// pointing to --help on standard error, 1 when standard output cannot be written), or -1
// when there is nothing but `--` and the program is to run.
// `summary` is the help's description, one or more lines each ending in a newline.
int answer_command_line(int argc, const char* const* argv, const char* program_name, const char* summary);

}  // namespace pc
