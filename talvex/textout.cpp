// The main program's text output, written cell by cell into page 0 of video memory at the
// offsets the BIOS data area gives, with the hardware cursor kept on the next cell.
#include "talvex/textout.h"

#include <cstddef>
#include <string>

#include "pc/machine.h"

namespace {

uint8_t TextAttr = 0x07;

int ScreenRowCount() { return pc::machine().bios().rows_minus_one + 1; }
int ScreenColumnCount() { return pc::machine().bios().columns; }

void PlaceCursor(int row0, int column0) {
  pc::machine().set_cursor_position(static_cast<uint16_t>((row0 << 8) | column0));
}

}  // namespace

void TextColour(uint8_t attr) { TextAttr = attr; }

void GotoRowColumn(int row, int column) {
  // Like the CRT unit's GotoXY: a place off the screen leaves the cursor where it was.
  if (row < 1 || row > ScreenRowCount() || column < 1 || column > ScreenColumnCount()) return;
  PlaceCursor(row - 1, column - 1);
}

void WriteText(std::string_view s) {
  pc::Machine& m = pc::machine();
  const int rows = ScreenRowCount();
  const int columns = ScreenColumnCount();
  const uint16_t position = m.cursor_position();
  const int row = position >> 8;
  const int column = position & 0xFF;
  if (row >= rows || column >= columns) return;
  // Cells follow each other in memory from one row to the next, so the text is one run of
  // cells from the cursor: as far as the last cell of the screen and the adapter's memory.
  const auto cursor = static_cast<std::size_t>(row * columns + column);
  const std::size_t start = m.bios().page_offset + cursor * 2;
  const auto to_screen_end = static_cast<std::size_t>(rows * columns) - cursor;
  const std::size_t in_memory = start < pc::Machine::SegmentBytes ? (pc::Machine::SegmentBytes - start) / 2 : 0;
  std::size_t count = s.size() < to_screen_end ? s.size() : to_screen_end;
  if (in_memory < count) count = in_memory;
  uint8_t* cell = m.video() + start;
  const uint8_t attr = TextAttr;
  for (const char c : s.substr(0, count)) {
    cell[0] = static_cast<uint8_t>(c);
    cell[1] = attr;
    cell += 2;
  }
  // The cursor on the cell after the text; the screen never scrolls, so a text that
  // reaches the last cell leaves it there.
  const std::size_t after = cursor + (count == to_screen_end ? count - 1 : count);
  PlaceCursor(static_cast<int>(after / static_cast<std::size_t>(columns)),
              static_cast<int>(after % static_cast<std::size_t>(columns)));
}

void WriteAt(int row, int column, uint8_t attr, std::string_view s) {
  TextColour(attr);
  GotoRowColumn(row, column);
  WriteText(s);
}

std::string_view Blanks(std::size_t count) {
  static const std::string row(pc::ScreenColumns, ' ');
  return std::string_view(row).substr(0, count);
}

void ResetTextOut() { TextAttr = 0x07; }
