// TALVEX: the system-variable editor that AutoCAD starts as an external command.
#include <cstdio>
#include <string>

#include "pc/terminal_main.h"
#include "talvex/program.h"

int main() {
  std::string message;
  const int code = pc::run_on_terminal("talvex", [&message](pc::Machine&) { return RunTalvex(message); });
  if (!message.empty()) std::fprintf(stderr, "talvex: %s\n", message.c_str());
  return code;
}
