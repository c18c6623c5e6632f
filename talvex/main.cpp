// TALVEX: the system-variable editor that AutoCAD starts as an external command. Like the
// DOS program it takes no arguments to run; --help and --version answer without it, and
// --watch [FOLDER] serves TALH, for AutoCAD in a PC emulator.
#include <string>

#include "pc/command_line.h"
#include "pc/terminal_main.h"
#include "talvex/program.h"
#include "talvex/watch.h"

int main(int argc, char** argv) {
  pc::WatchOption watch;
  const int answered = pc::answer_command_line(
      argc, argv, "talvex",
      "Shows, explains and changes the system variables of AutoCAD Release 11. AutoCAD\n"
      "starts it as an external command in the drawing's folder: it reads talvex.dat\n"
      "there and, on END, writes the update script $$$.lsp.\n",
      &watch);
  if (answered >= 0) return answered;
  if (watch.given) return WatchFolder(watch.folder);
  return pc::run_on_terminal("talvex", [](pc::Machine&) {
    std::string message;
    const int code = RunTalvex(message);
    if (!message.empty()) pc::exit_message("talvex: " + message);
    return code;
  });
}
