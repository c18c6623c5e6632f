// TALVEX: the system-variable editor that AutoCAD starts as an external command. Like the
// DOS program it takes no arguments to run on talvex.dat; a drawing file's name, the one
// argument that is not an option, runs it on that drawing. --help and --version answer
// without either.
#include <cstdio>
#include <string>

#include "pc/command_line.h"
#include "pc/terminal_main.h"
#include "talvex/drawing.h"
#include "talvex/program.h"

int main(int argc, char** argv) {
  const bool on_drawing = argc == 2 && argv[1][0] != '\0' && argv[1][0] != '-';
  if (on_drawing) {
    // Read before the terminal is taken, so a refused file costs the user no screen.
    const std::string refusal = OpenDrawing(argv[1]);
    if (!refusal.empty()) {
      std::fprintf(stderr, "talvex: %s\n", refusal.c_str());
      return 1;
    }
  } else {
    const int answered = pc::answer_command_line(
        argc, argv, "talvex",
        "Shows, explains and changes the system variables of AutoCAD Release 11. AutoCAD\n"
        "starts it as an external command in the drawing's folder: it reads talvex.dat\n"
        "there and, on END, writes the update script $$$.lsp.\n"
        "\n"
        "talvex DRAWING.dxf opens the variables an R10-R12 ASCII DXF file stores instead;\n"
        "END writes the changed values back into that file, every other byte kept.\n");
    if (answered >= 0) return answered;
  }
  return pc::run_on_terminal("talvex", [](pc::Machine&) {
    std::string message;
    const int code = RunTalvex(message);
    if (!message.empty()) pc::exit_message("talvex: " + message);
    return code;
  });
}
