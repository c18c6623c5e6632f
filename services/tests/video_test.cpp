// Attribute bytes, the paced wipe (result, pass order as the user saw it, duration,
// monochrome adapter) and the saved cursor.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "services/video.h"
#include "testbench/scripted_console.h"

namespace {

TEST(MakeAttr, MasksColourNumbersIntoAnAttributeByte) {
  struct Case {
    int16_t foreground, background, attribute;
  };
  const Case cases[] = {
      {14, 0, 0x0E}, {7, 0, 0x07}, {31, 1, 0x9F}, {4, 15, 0xF4},
      {17, 0, 0x81},  // blue, blinking
      {7, 9, 0x97},   // background 9: background 1 plus bit 7
      {17, 9, 0x91},  // both ask for bit 7: still one byte
      {-1, -1, 0xFF}, {32 + 2, 16 + 3, 0x32},
  };
  for (const Case& c : cases) {
    int16_t attribute = -7;
    MAKEATTR(c.foreground, c.background, attribute);
    EXPECT_EQ(attribute, c.attribute) << c.foreground << "," << c.background;
  }
}

// Fills page 0 with something the wipe must replace everywhere.
void fill_screen(pc::Machine& m) {
  for (int i = 0; i < pc::ScreenCells; ++i) {
    m.video()[i * 2] = 'X';
    m.video()[i * 2 + 1] = 0x1F;
  }
}

// Cell numbers in the order the passes write them.
std::vector<int> pass_order() {
  std::vector<int> order;
  for (int offset : {0, 7, 1, 6, 2, 5, 3, 4}) {
    for (int k = 0; k < 250; ++k) order.push_back(offset + 8 * k);
  }
  return order;
}

bool wiped(const pc::Frame& f, int cell, uint8_t attribute) {
  return f.cells[cell * 2] == ' ' && f.cells[cell * 2 + 1] == attribute;
}

// How many cells of `order`, from its start, the frame shows wiped; -1 when what it shows
// is not such a prefix.
int wiped_prefix(const pc::Frame& f, const std::vector<int>& order, uint8_t attribute) {
  std::size_t n = 0;
  while (n < order.size() && wiped(f, order[n], attribute)) ++n;
  for (std::size_t i = n; i < order.size(); ++i) {
    if (f.cells[order[i] * 2] != 'X' || f.cells[order[i] * 2 + 1] != 0x1F) return -1;
  }
  return static_cast<int>(n);
}

TEST(WipeScreen, ClosesLikeBlindsInPassOrderOverAQuarterSecond) {
  testbench::ScriptedConsole console;
  pc::Machine m(console);
  fill_screen(m);
  m.present();
  static int ticks = 0;
  ticks = 0;
  m.set_vector(0x1C, pc::InterruptVector{[](void*) { ++ticks; }, nullptr});

  const int64_t start = m.now_us();
  const int16_t attribute = 0x4E;
  WIPESCREEN(attribute);
  const int64_t duration = m.now_us() - start;
  m.present();

  for (int cell = 0; cell < pc::ScreenCells; ++cell) {
    ASSERT_TRUE(wiped(console.screen(), cell, 0x4E)) << "cell " << cell;
  }
  EXPECT_TRUE(m.interrupts_enabled());

  // Measured: 0.284 s of machine time (about four scan lines a cell, and the vertical
  // blanking of each of the 20 display frames it spans).
  EXPECT_GE(duration, 240000);
  EXPECT_LE(duration, 320000);
  // The clock still ran between cells.
  EXPECT_GE(ticks, 4);

  const std::vector<int> order = pass_order();
  ASSERT_EQ(order[249], 1992);
  ASSERT_EQ(order[250], 7);
  ASSERT_EQ(order[499], 1999);
  int previous = 0;
  int inside_first_pass = 0, inside_second_pass = 0;
  for (const pc::Frame& f : console.frames()) {
    const int prefix = wiped_prefix(f, order, 0x4E);
    ASSERT_GE(prefix, previous) << "a frame out of pass order";
    previous = prefix;
    if (prefix > 0 && prefix < 250) ++inside_first_pass;
    if (prefix > 250 && prefix < 500) ++inside_second_pass;
  }
  EXPECT_EQ(previous, pc::ScreenCells);
  // The user sees the passes happen: several frames inside each of the first two.
  EXPECT_GE(inside_first_pass, 2);
  EXPECT_GE(inside_second_pass, 2);
  EXPECT_GE(console.frames().size(), 18u);
}

TEST(WipeScreen, MonochromeAdapterIsWipedAtB000) {
  testbench::ScriptedConsole console;
  console.set_monochrome(true);
  pc::Machine m(console);
  fill_screen(m);
  const int64_t start = m.now_us();
  const int16_t attribute = 0x07;
  WIPESCREEN(attribute);
  const int64_t duration = m.now_us() - start;
  for (int cell = 0; cell < pc::ScreenCells; ++cell) {
    ASSERT_EQ(m.segment(0xB000)[cell * 2], ' ');
    ASSERT_EQ(m.segment(0xB000)[cell * 2 + 1], 0x07);
  }
  // Paced by the monochrome status port (3BAh) as well.
  EXPECT_GE(duration, 240000);
}

TEST(WipeScreen, RowsComeFromTheBiosFields) {
  testbench::ScriptedConsole console;
  pc::Machine m(console);
  fill_screen(m);
  // A 2000-byte buffer of 80 columns: 12 rows, 120 cells a pass, cells 0 to 959.
  m.bios().regen_length = 2000;
  const int16_t attribute = 0x07;
  WIPESCREEN(attribute);
  m.present();
  EXPECT_TRUE(wiped(console.screen(), 959, 0x07));
  EXPECT_EQ(console.screen().cells[960 * 2], 'X');

  // No columns at all: nothing to wipe, rather than a division by zero.
  fill_screen(m);
  m.bios().columns = 0;
  WIPESCREEN(attribute);
  EXPECT_EQ(m.video()[0], 'X');
}

TEST(Cursor, RestoreGivesBackTheLastSavedShapeAndPosition) {
  testbench::ScriptedConsole console;
  pc::Machine m(console);
  ResetSavedCursor();
  m.set_cursor_shape(0x0607);
  m.set_cursor_position(0x0305);  // row 3, column 5
  SAVECURSOR();
  m.set_cursor_shape(0x2000);  // hidden
  m.set_cursor_position(0x1800);
  RESTCURSOR();
  m.present();
  EXPECT_EQ(console.screen().cursor_row, 3);
  EXPECT_EQ(console.screen().cursor_column, 5);
  EXPECT_EQ(console.screen().cursor_start, 6);
  EXPECT_EQ(console.screen().cursor_end, 7);
  EXPECT_TRUE(console.screen().cursor_visible);

  // A second save replaces the first: there is one saved cursor, not a stack.
  m.set_cursor_shape(0x000D);
  m.set_cursor_position(0x0A14);
  SAVECURSOR();
  m.set_cursor_shape(0x0607);
  m.set_cursor_position(0x0000);
  SAVECURSOR();
  m.set_cursor_shape(0x2000);
  m.set_cursor_position(0x1818);
  RESTCURSOR();
  EXPECT_EQ(m.cursor_shape(), 0x0607);
  EXPECT_EQ(m.cursor_position(), 0x0000);
}

}  // namespace
