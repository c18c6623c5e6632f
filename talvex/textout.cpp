// The main program's text output, written cell by cell into page 0 of video memory at the
// offsets the BIOS data area gives, with the hardware cursor kept on the next cell.
#include "talvex/textout.h"

#include <cstddef>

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
  int row = position >> 8;
  int column = position & 0xFF;
  if (row >= rows || column >= columns) return;
  uint8_t* video = m.video();
  const std::size_t page = m.bios().page_offset;
  const uint8_t attr = TextAttr;
  for (const char c : s) {
    const std::size_t offset = page + (static_cast<std::size_t>(row) * columns + column) * 2;
    if (offset + 1 >= pc::Machine::SegmentBytes) break;
    video[offset] = static_cast<uint8_t>(c);
    video[offset + 1] = attr;
    if (column + 1 < columns) {
      ++column;
    } else if (row + 1 < rows) {
      column = 0;
      ++row;
    } else {
      break;  // the last cell of the screen: no scrolling, the rest is dropped
    }
  }
  PlaceCursor(row, column);
}

void WriteAt(int row, int column, uint8_t attr, std::string_view s) {
  TextColour(attr);
  GotoRowColumn(row, column);
  WriteText(s);
}

void ResetTextOut() { TextAttr = 0x07; }
