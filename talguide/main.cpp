// The TALGUIDE program: the documentation viewer run on the user's terminal. Like the DOS
// program it takes no arguments to run; --help and --version answer without it, and it
// has no options of its own.
#include "talguide/viewer.h"
#include "terminal/command_line.h"
#include "terminal/terminal_main.h"

int main(int argc, char** argv) {
  terminal::ProgramCommandLine line;
  line.name = "talguide";
  line.summary =
      "Shows the documentation of TALVEN: what TALVEX is for, how to set it\n"
      "up beside AutoCAD Release 11 and how to use it.\n";
  const int answered = terminal::answer_command_line(argc, argv, line);
  if (answered >= 0) return answered;
  return terminal::run_on_terminal("talguide", [](pc::Machine&) { return TALGUIDE(); });
}
