// TALVEX: the system-variable editor that AutoCAD starts as an external command. Like the
// DOS program it takes no arguments and ignores any it is given.
#include <string>

#include "pc/terminal_main.h"
#include "talvex/program.h"

int main() {
  return pc::run_on_terminal("talvex", [](pc::Machine&) {
    std::string message;
    const int code = RunTalvex(message);
    if (!message.empty()) pc::exit_message("talvex: " + message);
    return code;
  });
}
