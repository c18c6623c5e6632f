// TALVEX without its screen, for the loader's tests: loads talvex.dat, makes the edits
// given as NAME=VALUE arguments as the value editor would leave them, and writes $$$.lsp
// as END does. Ends like TALVEX on a fatal file error: the message on standard error and
// a non-zero code.
#include <iostream>
#include <string>

#include "talvex/catalogue.h"
#include "talvex/fatal.h"
#include "talvex/script.h"
#include "talvex/values.h"

int main(int argc, char** argv) {
  try {
    LOADVALUES();
    for (int i = 1; i < argc; ++i) {
      const std::string edit = argv[i];
      const std::size_t equals = edit.find('=');
      const int16_t row = FindRow(edit.substr(0, equals));
      if (equals == std::string::npos || row < FirstVariableRow) {
        std::cerr << "edit_and_end: not an edit of a variable: " << edit << "\n";
        return 2;
      }
      RowValue[row] = edit.substr(equals + 1);
      RowChanged[row] = 1;
    }
    WRITESCRIPT();
  } catch (const FatalError& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
