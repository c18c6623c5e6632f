// The input window alone in a real terminal, for the terminal tests: a screen of known
// content, then the value editor's input window over it, then the same screen again.
//
//   input_probe RESULT_FILE START_VALUE [ALLOWED]
//
// The bottom row says what the probe waits for: "READY" (any key opens the window) and,
// after the window has closed, "DONE" with the result (any key ends the probe). The result
// file then holds two lines: `accepted` and the returned value.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "pc/machine.h"
#include "services/keys.h"
#include "terminal/terminal_main.h"
#include "textwindows/inptwind.h"
#include "textwindows/wind_rez.h"

namespace {

constexpr int StatusRow = 25;

// Rows 1 to 24: each row its number and the alphabet from a different letter, in a colour
// of its own, so that a cell the window fails to give back shows.
void paint_known_screen(pc::Machine& m) {
  uint8_t* video = m.video();
  for (int row = 1; row < StatusRow; ++row) {
    const std::string label = (row < 10 ? "0" : "") + std::to_string(row) + " ";
    for (int column = 1; column <= pc::ScreenColumns; ++column) {
      const int i = column - 1;
      const char c = i < 3 ? label[static_cast<std::size_t>(i)] : static_cast<char>('A' + (row + i) % 26);
      const int at = ((row - 1) * pc::ScreenColumns + i) * 2;
      video[at] = static_cast<uint8_t>(c);
      video[at + 1] = static_cast<uint8_t>(0x10 * (row % 7) + 0x07 + (row % 2) * 8);
    }
  }
}

void show_status(pc::Machine& m, const std::string& text) {
  uint8_t* video = m.video();
  for (int i = 0; i < pc::ScreenColumns; ++i) {
    const int at = ((StatusRow - 1) * pc::ScreenColumns + i) * 2;
    video[at] = static_cast<uint8_t>(i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ');
    video[at + 1] = 0x70;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: input_probe RESULT_FILE START_VALUE [ALLOWED]\n";
    return 2;
  }
  const std::string result_path = argv[1];
  std::string value = argv[2];
  const std::string allowed = argc > 3 ? argv[3] : "";
  int16_t accepted = -1;

  const int code = terminal::run_on_terminal("input_probe", [&](pc::Machine& m) {
    kit::InitWindows(1, 0, 8, 1, 1, 0, 1);
    MOUSEMODE(1);
    MOUSEKEYS(13, 27);
    paint_known_screen(m);
    show_status(m, "READY");
    GETKEY();
    show_status(m, "EDITING");
    kit::InputWindow("@ANGDIR", "a", 100, 100, 20, 87, allowed, value, accepted, 122);
    show_status(m, "DONE accepted=" + std::to_string(accepted) + " value=[" + value + "]");
    GETKEY();
    return 0;
  });

  std::ofstream result(result_path, std::ios::binary | std::ios::trunc);
  result << accepted << "\n" << value << "\n";
  if (!result) {
    std::cerr << "input_probe: cannot write " << result_path << "\n";
    return 1;
  }
  return code;
}
