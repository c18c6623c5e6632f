// TALVEX: the system-variable editor that AutoCAD starts as an external command. Like the
// DOS program it takes no arguments to run on talvex.dat; a drawing file's name, the one
// operand, runs it on that drawing. --help and --version answer without either, and
// --watch [FOLDER] serves TALH, for AutoCAD in a PC emulator; --list, --get and --set
// answer scripts, without the terminal.
#include <cstdio>
#include <string>

#include "talvex/batch.h"
#include "talvex/command_line.h"
#include "talvex/drawing.h"
#include "talvex/watch.h"

int main(int argc, char** argv) {
  TalvexCommand command;
  const int answered = AnswerCommandLine(argc, argv, command);
  if (answered >= 0) return answered;
  if (command.batch.action != BatchRequest::Action::None) return RunBatch(command.batch);
  if (command.watch) return WatchFolder(command.watch_folder);
  if (!command.drawing.empty()) {
    // Read before the terminal is taken, so a refused file costs the user no screen.
    const std::string refusal = OpenDrawing(command.drawing);
    if (!refusal.empty()) {
      std::fprintf(stderr, "talvex: %s\n", refusal.c_str());
      return 1;
    }
  }
  return RunTalvexOnTerminal();
}
