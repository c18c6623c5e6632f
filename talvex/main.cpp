// TALVEX: the system-variable editor that AutoCAD starts as an external command. Like the
// DOS program it takes no arguments to run; --help and --version answer without it.
#include <string>

#include "pc/command_line.h"
#include "pc/terminal_main.h"
#include "talvex/program.h"

int main(int argc, char** argv) {
  const int answered = pc::answer_command_line(
      argc, argv, "talvex",
      "Shows, explains and changes the system variables of AutoCAD Release 11. AutoCAD\n"
      "starts it as an external command in the drawing's folder: it reads talvex.dat\n"
      "there and, on END, writes the update script $$$.lsp.\n");
  if (answered >= 0) return answered;
  return pc::run_on_terminal("talvex", [](pc::Machine&) {
    std::string message;
    const int code = RunTalvex(message);
    if (!message.empty()) pc::exit_message("talvex: " + message);
    return code;
  });
}
