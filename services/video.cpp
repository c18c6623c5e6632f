// Attribute bytes, the screen wipe and the saved cursor, against the PC model.
#include "services/video.h"

#include "pc/machine.h"

namespace {

// As INT 10h AH=03h reports them: DX (row high, column low) and CX (start line high, end
// line low).
uint16_t SavedPosition = 0;
uint16_t SavedShape = 0;

// Cell offsets inside each group of eight, in the order the passes write them: the new
// colour closes in from both edges of every eight-column strip.
constexpr int PassOrder[8] = {0, 7, 1, 6, 2, 5, 3, 4};

}  // namespace

void MAKEATTR(const int16_t& foreground, const int16_t& background, int16_t& attribute) {
  int value = (background & 15) * 16 + (foreground & 15);
  // A background of 8-15 already sets bit 7; a blinking foreground must not carry it out
  // of the byte.
  if ((foreground & 16) != 0) value |= 128;
  attribute = static_cast<int16_t>(value);
}

void WIPESCREEN(const int16_t& attribute) {
  pc::Machine& m = pc::machine();
  const pc::BiosData& bios = m.bios();
  const uint16_t segment = (bios.crtc_port & 0xFF) == 0xD4 ? pc::ColourSegment : pc::MonoSegment;
  uint8_t* memory = m.segment(segment);
  // The BIOS never reports 0 columns; should it, there is no screen to wipe rather than a
  // division by zero.
  if (bios.columns == 0) return;
  const int rows = (bios.regen_length / bios.columns) / 2;
  const int cells_per_pass = rows * 10;
  const auto character = static_cast<uint8_t>(' ');
  const auto colour = static_cast<uint8_t>(attribute & 0xFF);

  for (int offset : PassOrder) {
    for (int k = 0; k < cells_per_pass; ++k) {
      const long byte = (offset + 8L * k) * 2;
      // Odd BIOS fields could ask for more cells than the segment has.
      if (byte + 1 >= static_cast<long>(pc::Machine::SegmentBytes)) continue;
      m.wait_horizontal_retraces(0);
      // Interrupts stay off from the wait to the store, so the clock's tick handler never
      // sees half a cell; between cells it may run. The fourth start of a horizontal
      // retrace: about four scan lines a cell.
      m.cli();
      m.wait_horizontal_retraces(4);
      memory[byte] = character;
      memory[byte + 1] = colour;
      m.sti();
    }
  }
}

void SAVECURSOR() {
  const pc::Machine& m = pc::machine();
  SavedPosition = m.cursor_position();
  SavedShape = m.cursor_shape();
}

void RESTCURSOR() {
  pc::Machine& m = pc::machine();
  m.set_cursor_shape(SavedShape);
  m.set_cursor_position(SavedPosition);
}

void ResetSavedCursor() {
  SavedPosition = 0;
  SavedShape = 0;
}
