// TALGUIDE's viewer. It writes straight into video memory, reads keys the way DOS direct
// console input delivers them, and keeps its state in three values: the top line and the
// text colour, 16-bit as on DOS, and the exit flag.
#include "talguide/viewer.h"

#include <string>

#include "pc/console.h"
#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talguide/document.h"

namespace {

constexpr uint8_t LightGrey = 0x07;

// Rows of the document on one page; row 25 is never written.
constexpr int16_t PageRows = 24;
// The top line never goes past this, so the last page is always full.
constexpr int16_t LastTopLine = DocLineCount - (PageRows - 1);

struct ViewerState {
  int16_t top_line = 1;     // document line in screen row 1
  int16_t text_colour = 7;  // foreground on black, 1 to 15
  bool exit_flag = false;
};

// The adapter the BIOS reports: monochrome display memory sits at B000h, colour at B800h.
uint8_t* screen_memory() {
  pc::Machine& pc = pc::machine();
  const bool monochrome = (pc.bios().equipment & 0x30) == 0x30;
  return pc.segment(monochrome ? pc::MonoSegment : pc::ColourSegment);
}

void put_text(int row, int column, const std::string& text, uint8_t attribute) {
  uint8_t* memory = screen_memory();
  int offset = ((row - 1) * pc::ScreenColumns + (column - 1)) * 2;
  for (char c : text) {
    if (offset >= pc::ScreenBytes) return;
    memory[offset] = static_cast<uint8_t>(c);
    memory[offset + 1] = attribute;
    offset += 2;
  }
}

void clear_screen() {
  const std::string blanks(pc::ScreenColumns, ' ');
  for (int row = 1; row <= pc::ScreenRows; ++row) put_text(row, 1, blanks, LightGrey);
  pc::machine().set_cursor_position(0);
}

// The first page slides in from the right: each line's right end stays at column L + 3
// while more of it shows, until it stands at column 4. L is the length of line 1.
void SLIDEIN(const ViewerState& state) {
  const auto length = static_cast<int>(DOCLINE(1).size());
  const auto attribute = static_cast<uint8_t>(state.text_colour);
  for (int column = length + 3; column >= 4; --column) {
    const auto shown = static_cast<std::size_t>(length + 4 - column);
    for (int16_t row = 1; row <= PageRows; ++row) put_text(row, column, DOCLINE(row).substr(0, shown), attribute);
    // The display takes a frame at each vertical retrace: every step is seen once.
    pc::machine().wait_vertical_retrace();
  }
}

// Every row is blanked first, so a short line leaves nothing of the one before it.
void DRAWPAGE(const ViewerState& state) {
  const std::string blanks(pc::ScreenColumns, ' ');
  const auto attribute = static_cast<uint8_t>(state.text_colour);
  for (int16_t row = 1; row <= PageRows; ++row) {
    put_text(row, 1, blanks, LightGrey);
    put_text(row, 4, DOCLINE(static_cast<int16_t>(state.top_line + row - 1)), attribute);
  }
}

// One key as direct console input without echo gives it: the character, or 0 and the scan
// code for an extended key.
std::string READKEY() {
  pc::Machine& pc = pc::machine();
  uint16_t code = 0;
  while (!pc.key_peek(code)) {
  }
  code = pc.key_read();
  const auto character = static_cast<char>(code & 0xFF);
  if (character != 0) return std::string(1, character);
  return std::string{'\0', static_cast<char>(code >> 8)};
}

// The last character alone decides the movement, so "H" moves like Up (its scan code).
void HANDLEKEY(const std::string& key, ViewerState& state) {
  if (key == " ") {
    ++state.text_colour;
    if (state.text_colour > 15) state.text_colour = 1;
  }
  switch (static_cast<uint8_t>(key.back())) {
    case pc::key::scan_code(pc::key::Up):
      state.top_line = static_cast<int16_t>(state.top_line - 1);
      break;
    case pc::key::scan_code(pc::key::Down):
      state.top_line = static_cast<int16_t>(state.top_line + 1);
      break;
    case pc::key::scan_code(pc::key::PgUp):
      state.top_line = static_cast<int16_t>(state.top_line - 23);
      break;
    case pc::key::scan_code(pc::key::PgDn):
      state.top_line = static_cast<int16_t>(state.top_line + 23);
      break;
    case pc::key::Esc:
      state.exit_flag = true;
      break;
    default:
      break;
  }
  if (state.top_line > LastTopLine) state.top_line = LastTopLine;
  if (state.top_line < 1) state.top_line = 1;
}

}  // namespace

int TALGUIDE() {
  pc::Machine& pc = pc::machine();
  const uint16_t cursor_shape = pc.cursor_shape();
  ViewerState state;
  // However the viewer ends, the screen is left blank with the cursor shown; the console
  // closing under us (a signal) passes on after that.
  const auto leave = [&] {
    clear_screen();
    pc.set_cursor_shape(static_cast<uint16_t>(cursor_shape & ~pc::Machine::HiddenCursor));
  };
  try {
    pc.set_cursor_shape(pc::Machine::HiddenCursor);
    clear_screen();
    SLIDEIN(state);
    while (!state.exit_flag) {
      DRAWPAGE(state);
      HANDLEKEY(READKEY(), state);
    }
  } catch (const pc::ConsoleClosed&) {
    leave();
    throw;
  }
  leave();
  pc.present();
  return 0;
}
