// The window drawing services against the PC model's video memory and BIOS fields.
#include "services/windraw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/console.h"
#include "pc/machine.h"
#include "services/winparams.h"

std::array<WindowTableEntry, WindowCount> WindowTable{};

namespace {

// The window box as requested, kept from WINPLACE for WINDRAW: by then the Area fields
// hold the save box, which a shadow makes larger.
int16_t PlacedWidth = 0;
int16_t PlacedHeight = 0;

struct FrameCharacters {
  uint8_t top_left, top_right, horizontal, vertical, bottom_left, bottom_right;
};

FrameCharacters frame_characters(int frame_style) {
  switch (frame_style) {
    case 2:
      return {0xC9, 0xBB, 0xCD, 0xBA, 0xC8, 0xBC};
    case 1:
      return {0xDA, 0xBF, 0xC4, 0xB3, 0xC0, 0xD9};
    default:
      return {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  }
}

// Positions other than 1-4 have no meaning; they are treated as no shadow throughout, so
// that placing, drawing and re-selecting agree.
int shadow_position(int16_t value) { return value >= 1 && value <= 4 ? value : 0; }
bool shadow_left(int position) { return position == 2 || position == 3; }
bool shadow_up(int position) { return position == 3 || position == 4; }

uint16_t cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | attribute << 8);
}

// On a little-endian host a run of cells holds the same bytes as the video memory they
// come from or go to, so unpaced lines are copied whole.
constexpr bool CellsAsInMemory = std::endian::native == std::endian::little;

// Page 0 of the adapter the equipment word names, one cell at a time. Every access is
// checked against the screen: a refused or odd request never reaches memory beyond it.
class Screen {
 public:
  Screen() : machine_(pc::machine()) {
    const pc::BiosData& bios = machine_.bios();
    const bool mono = (bios.equipment & 0x30) == 0x30;
    memory_ = machine_.segment(mono ? pc::MonoSegment : pc::ColourSegment);
    columns_ = bios.columns;
    // Only the colour adapter snows when written outside the retrace.
    paced_ = !mono && WindowParams.WinDirect == 0;
  }

  bool on_screen(int row, int column) const {
    return row >= 1 && row <= pc::ScreenRows && column >= 1 && column <= columns_;
  }

  bool box_on_screen(int top, int left, int width, int height) const {
    return width >= 1 && height >= 1 && on_screen(top, left) &&
           on_screen(top + height - 1, left + width - 1);
  }

  void write_attribute(int row, int column, uint8_t attribute) {
    if (!on_screen(row, column)) return;
    wait_for_retrace();
    memory_[offset(row, column) + 1] = attribute;
    end_of_cell();
  }

  // A line from the line buffer, from `column` on: the cells that fall on the screen, in
  // order, each paced on its own when the writes are paced.
  void write_line(int row, int column, const uint16_t* cells, int count) {
    if (row < 1 || row > pc::ScreenRows) return;
    const int first = column < 1 ? 1 - column : 0;
    const int end = column + count - 1 > columns_ ? columns_ - column + 1 : count;
    if (first >= end) return;
    uint8_t* at = memory_ + offset(row, column + first);
    if (!paced_ && CellsAsInMemory) {
      std::memcpy(at, cells + first, static_cast<std::size_t>(end - first) * 2);
      return;
    }
    for (int i = first; i < end; ++i, at += 2) {
      wait_for_retrace();
      at[0] = static_cast<uint8_t>(cells[i] & 0xFF);
      at[1] = static_cast<uint8_t>(cells[i] >> 8);
      end_of_cell();
    }
  }

  // `count` cells of a row that lies on the screen, from `column` on.
  void read_line(int row, int column, uint16_t* cells, int count) const {
    const uint8_t* at = memory_ + offset(row, column);
    if (CellsAsInMemory) {
      std::memcpy(cells, at, static_cast<std::size_t>(count) * 2);
      return;
    }
    for (int i = 0; i < count; ++i, at += 2) cells[i] = cell(at[0], at[1]);
  }

 private:
  std::size_t offset(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ * 2 + (column - 1) * 2);
  }

  // Interrupts stay off for one cell only: from the wait to the store.
  void wait_for_retrace() {
    if (!paced_) return;
    machine_.cli();
    machine_.wait_horizontal_retraces(0);
    machine_.wait_horizontal_retraces(1);
  }

  void end_of_cell() {
    if (paced_) machine_.sti();
  }

  pc::Machine& machine_;
  uint8_t* memory_;
  int columns_;
  bool paced_;
};

// The line buffer: one screen row, and the BIOS column count is a byte.
using LineBuffer = std::array<uint16_t, 256>;

void draw_window(Screen& screen, int top, int left, int width, int height) {
  // WINPLACE refuses a framed box under 3 x 3; without it the frame has no shape.
  if (width < 3 || height < 3) return;
  const WindowParamsBlock& p = WindowParams;
  const auto attribute = static_cast<uint8_t>(p.WinAttr & 0xFF);
  const auto shadow_attribute = static_cast<uint8_t>(p.ShadowAttr & 0xFF);
  const FrameCharacters f = frame_characters(p.FrameStyle);
  const int shadow = shadow_position(p.ShadowPos);
  const int inner = std::min(width - 2, static_cast<int>(LineBuffer().size()) - 2);

  // The shadow is the box moved one row and two columns, less the box itself: a strip
  // of two columns beside it and one row below or above it.
  const int shadow_side = shadow_left(shadow) ? left - 2 : left + width;
  const int shadow_row = shadow_up(shadow) ? top - 1 : top + height;
  const int shadow_row_left = shadow_left(shadow) ? left - 2 : left + 2;
  auto shadow_strip_row = [&] {
    for (int c = 0; c < width; ++c) screen.write_attribute(shadow_row, shadow_row_left + c, shadow_attribute);
  };

  if (shadow != 0 && shadow_up(shadow)) shadow_strip_row();
  LineBuffer line{};
  for (int r = 0; r < height; ++r) {
    uint8_t first = f.vertical, middle = ' ', last = f.vertical;
    if (r == 0) {
      first = f.top_left;
      middle = f.horizontal;
      last = f.top_right;
    } else if (r == height - 1) {
      first = f.bottom_left;
      middle = f.horizontal;
      last = f.bottom_right;
    }
    line[0] = cell(first, attribute);
    for (int c = 1; c <= inner; ++c) line[c] = cell(middle, attribute);
    line[inner + 1] = cell(last, attribute);
    screen.write_line(top + r, left, line.data(), inner + 2);

    const int row = top + r;
    const bool beside = shadow_up(shadow) ? r < height - 1 : r > 0;
    if (shadow != 0 && beside) {
      screen.write_attribute(row, shadow_side, shadow_attribute);
      screen.write_attribute(row, shadow_side + 1, shadow_attribute);
    }
  }
  if (shadow != 0 && !shadow_up(shadow)) shadow_strip_row();
}

}  // namespace

void WINPLACE() {
  WindowParamsBlock& p = WindowParams;
  const int width = p.AreaWidth;
  const int height = p.AreaHeight;
  const int columns = pc::machine().bios().columns;
  PlacedWidth = p.AreaWidth;
  PlacedHeight = p.AreaHeight;

  // A box without cells cannot be saved or drawn; it is refused like one that is off the
  // screen.
  if (p.AreaTop < 1 || p.AreaLeft < 1 || width < 1 || height < 1) {
    p.WinStatus = 4;
    return;
  }
  if (p.WinStatus == 1 && (width < 3 || height < 3)) {
    p.WinStatus = 4;
    return;
  }
  int top = p.AreaTop;
  int left = p.AreaLeft;
  if (top == 100) top = height <= 23 ? (25 - height) / 2 + 1 : 1;
  if (left == 100) left = width + 1 < columns ? (columns - width) / 2 + 1 : 1;
  p.AreaTop = p.PlacedTop = static_cast<int16_t>(top);
  p.AreaLeft = p.PlacedLeft = static_cast<int16_t>(left);
  if (top + height > 26 || left + width - 1 > columns) {
    p.WinStatus = 4;
    return;
  }

  const int shadow = shadow_position(p.ShadowPos);
  if (shadow == 0) return;
  const int save_top = shadow_up(shadow) ? top - 1 : top;
  const int save_left = shadow_left(shadow) ? left - 2 : left;
  const int save_width = width + 2;
  const int save_height = height + 1;
  p.AreaTop = static_cast<int16_t>(save_top);
  p.AreaLeft = static_cast<int16_t>(save_left);
  p.AreaWidth = static_cast<int16_t>(save_width);
  p.AreaHeight = static_cast<int16_t>(save_height);
  if (save_top < 1 || save_left < 1 || save_top + save_height > 26 || save_left + save_width - 1 > columns) {
    p.WinStatus = 3;
  }
}

void WINDRAW() {
  WindowParamsBlock& p = WindowParams;
  p.WinAttr = static_cast<int16_t>(p.WinAttr & 0xFF);
  p.WinTop = p.PlacedTop;
  p.WinLeft = p.PlacedLeft;
  p.WinWidth = PlacedWidth;
  p.WinHeight = PlacedHeight;
  if (p.WinTitled == 1) {
    p.WinTop = static_cast<int16_t>(p.WinTop + 2);
    p.WinHeight = static_cast<int16_t>(p.WinHeight - 2);
  }

  if (p.WinStatus == 1) {
    Screen screen;
    draw_window(screen, p.PlacedTop, p.PlacedLeft, PlacedWidth, PlacedHeight);
  }

  // A refused request is recorded too; its save box never reaches the screen (WINBUFFER
  // checks it).
  if (p.WinIndex >= 0 && p.WinIndex < WindowCount) {
    WindowTableEntry& e = WindowTable[static_cast<std::size_t>(p.WinIndex)];
    e.SaveTop = static_cast<uint8_t>(p.AreaTop);
    e.SaveLeft = static_cast<uint8_t>(p.AreaLeft);
    e.SaveWidth = static_cast<uint8_t>(p.AreaWidth);
    e.SaveHeight = static_cast<uint8_t>(p.AreaHeight);
    e.Colour = static_cast<uint8_t>(p.WinAttr);
    e.FrameColour = static_cast<uint16_t>(p.WinAttr);
    e.Style = static_cast<uint8_t>(p.WinFrameCode & 0xFF);
    e.Shadow = static_cast<uint8_t>(shadow_position(p.ShadowPos));
  }
  p.WinStatus = 0;
}

void WINSELECT() {
  WindowParamsBlock& p = WindowParams;
  p.WinStatus = 3;
  if (p.WinIndex < 0 || p.WinIndex >= WindowCount) return;
  const WindowTableEntry& e = WindowTable[static_cast<std::size_t>(p.WinIndex)];
  if (e.empty()) return;
  p.WinStatus = 0;
  int top = e.SaveTop, left = e.SaveLeft, width = e.SaveWidth, height = e.SaveHeight;
  p.WinAttr = e.Colour;
  p.WinFrameCode = e.Style;
  if (e.Style >= 100) {
    top += 2;
    height -= 2;
  }
  const int shadow = shadow_position(e.Shadow);
  if (shadow != 0) {
    width -= 2;
    height -= 1;
    if (shadow_up(shadow)) top += 1;
    if (shadow_left(shadow)) left += 2;
  }
  p.WinTop = static_cast<int16_t>(top);
  p.WinLeft = static_cast<int16_t>(left);
  p.WinWidth = static_cast<int16_t>(width);
  p.WinHeight = static_cast<int16_t>(height);
}

void WINBUFFER(const SaveAreaList& areas) {
  WindowParamsBlock& p = WindowParams;
  const int window = p.WinIndex;
  switch (p.BufferOp) {
    case 2:
      if (window >= 0 && window < WindowCount) WindowTable[static_cast<std::size_t>(window)] = {};
      return;
    case -1:
      for (int i = std::max(window, 0); i < WindowCount; ++i) WindowTable[static_cast<std::size_t>(i)] = {};
      return;
    case 0:
    case 1:
      break;
    default:
      return;
  }
  if (window < 1 || window >= WindowCount) return;
  SaveAreaCells* area = areas[static_cast<std::size_t>(window)];
  if (area == nullptr) return;

  if (p.BufferOp == 0) {
    const WindowTableEntry& e = WindowTable[static_cast<std::size_t>(window)];
    if (e.empty()) return;
    p.AreaTop = e.SaveTop;
    p.AreaLeft = e.SaveLeft;
    p.AreaWidth = e.SaveWidth;
    p.AreaHeight = e.SaveHeight;
  }
  const int top = p.AreaTop, left = p.AreaLeft, width = p.AreaWidth, height = p.AreaHeight;
  Screen screen;
  if (!screen.box_on_screen(top, left, width, height)) return;
  if (area->size() < static_cast<std::size_t>(width * height)) return;

  std::size_t at = 0;
  for (int r = 0; r < height; ++r) {
    if (p.BufferOp == 1) {
      screen.read_line(top + r, left, area->data() + at, width);
      at += static_cast<std::size_t>(width);
    } else {
      screen.write_line(top + r, left, area->data() + at, width);
      at += static_cast<std::size_t>(width);
    }
  }
}

void WINPRINT(std::string_view text, const int16_t& row, const int16_t& column) {
  WindowParamsBlock& p = WindowParams;
  if (!text.empty()) {
    Screen screen;
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), LineBuffer().size()));
    int c = column;
    if (c == 100) {
      c = 1;
      if (length < p.WinWidth - 3) c += (p.WinWidth - 2 - length) / 2;
    }
    const int screen_row = p.WinTop + row;
    const int screen_column = p.WinLeft + c;
    const auto attribute = static_cast<uint8_t>(p.WinAttr & 0xFF);
    const auto hilite = static_cast<uint8_t>(p.HiliteAttr & 0xFF);
    // Only the cells written here are read.
    LineBuffer line;
    for (int i = 0; i < length; ++i) {
      const auto at = static_cast<std::size_t>(i);
      line[at] = cell(static_cast<uint8_t>(text[at]), attribute);
    }
    const int hot_key = p.HotKeyPos;
    if (hot_key >= 1 && hot_key <= length) {
      const auto at = static_cast<std::size_t>(hot_key - 1);
      line[at] = cell(static_cast<uint8_t>(text[at]), hilite);
    }
    screen.write_line(screen_row, screen_column, line.data(), length);
  }
  p.HotKeyPos = 0;
}

void ResetWindowDrawing() {
  WindowTable.fill(WindowTableEntry{});
  PlacedWidth = 0;
  PlacedHeight = 0;
}
