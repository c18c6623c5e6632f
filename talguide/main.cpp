// The TALGUIDE program: the documentation viewer run on the user's terminal. Like the DOS
// program it takes no arguments and ignores any it is given.
#include "pc/terminal_main.h"
#include "talguide/viewer.h"

int main() {
  return pc::run_on_terminal("talguide", [](pc::Machine&) { return TALGUIDE(); });
}
