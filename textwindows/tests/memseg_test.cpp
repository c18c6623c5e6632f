// The save areas: sized to the save box, saved row by row, put back exactly, released to
// one cell, reset, and never reaching past the screen for a refused box.
#include <gtest/gtest.h>

#include "services/windraw.h"
#include "services/winparams.h"
#include "testbench/screen_rig.h"
#include "textwindows/memseg.h"

namespace {

// Every cell different: the character names the column, the attribute the row.
uint16_t backdrop(int row, int column) { return static_cast<uint16_t>((32 + column) | row << 8); }

class SaveAreas : public ::testing::Test, protected testbench::ScreenRig {
 protected:
  SaveAreas() {
    ResetWindowParams();
    ResetWindowDrawing();
    const int16_t everything = 0, reset = -1;
    kit::SaveArea(everything, reset);
    WindowParams.WinDirect = 1;
    WindowParams.ShadowAttr = 8;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) set(row, column, backdrop(row, column));
    }
  }

  void set(int row, int column, uint16_t cell) {
    put(row, column, static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8));
  }

  // What OpenWindow does: place, save, draw.
  static void open(int16_t window, int top, int left, int width, int height, int shadow) {
    WindowParamsBlock& p = WindowParams;
    p.WinIndex = window;
    p.AreaTop = static_cast<int16_t>(top);
    p.AreaLeft = static_cast<int16_t>(left);
    p.AreaWidth = static_cast<int16_t>(width);
    p.AreaHeight = static_cast<int16_t>(height);
    p.WinStatus = 1;
    p.ShadowPos = static_cast<int16_t>(shadow);
    p.FrameStyle = 2;
    p.WinAttr = 32;
    WINPLACE();
    kit::SaveArea(window, Save);
    WINDRAW();
  }

  static constexpr int16_t Save = 1, Restore = 0, Free = 2, Reset = -1;
};

TEST_F(SaveAreas, HelpBoxAreaHolds612CellsRowByRowAndPutsThemBack) {
  const pc::Frame before = screen();
  const int16_t help = 10;
  open(help, 5, 25, 32, 17, 2);

  // The save box: rows 5-22, columns 23-56.
  const SaveAreaCells& area = kit::SaveAreaOf(help);
  ASSERT_EQ(area.size(), 612u);
  for (int r = 0; r < 18; ++r) {
    for (int c = 0; c < 34; ++c) {
      ASSERT_EQ(area[static_cast<std::size_t>(r * 34 + c)], backdrop(5 + r, 23 + c)) << r << "," << c;
    }
  }
  ASSERT_NE(screen(), before);

  kit::SaveArea(help, Restore);
  EXPECT_EQ(screen(), before);
  kit::SaveArea(help, Free);
  EXPECT_EQ(kit::SaveAreaOf(help).size(), 1u);
  EXPECT_EQ(kit::SaveAreaOf(help).capacity(), 1u);
  EXPECT_EQ(WindowTable[10], WindowTableEntry{});

  // Restore after free does nothing.
  open(help, 5, 25, 32, 17, 2);
  kit::SaveArea(help, Free);
  const pc::Frame drawn = screen();
  kit::SaveArea(help, Restore);
  EXPECT_EQ(screen(), drawn);
}

TEST_F(SaveAreas, ASecondSaveReplacesTheFirst) {
  const int16_t variables = 15;
  open(variables, 3, 10, 20, 6, 0);
  set(4, 12, 0x4F41);  // the screen changes under the open window
  const pc::Frame at_second_save = screen();
  open(variables, 3, 10, 20, 6, 0);
  EXPECT_EQ(kit::SaveAreaOf(variables).size(), 120u);
  kit::SaveArea(variables, Restore);
  EXPECT_EQ(screen(), at_second_save);
  // Restores may repeat until the area is freed.
  open(21, 4, 12, 5, 3, 0);
  kit::SaveArea(variables, Restore);
  EXPECT_EQ(screen(), at_second_save);
}

TEST_F(SaveAreas, ResetEmptiesTheTableAndShrinksEveryArea) {
  open(1, 1, 1, 10, 5, 1);
  open(10, 5, 25, 32, 17, 2);
  open(15, 2, 14, 64, 19, 0);
  open(22, 20, 60, 10, 4, 0);
  EXPECT_EQ(kit::SaveAreaOf(15).size(), 1216u);

  // From a number on: the ones below it stay.
  kit::SaveArea(15, Reset);
  EXPECT_EQ(kit::SaveAreaOf(10).size(), 612u);
  EXPECT_FALSE(WindowTable[10].empty());
  EXPECT_EQ(kit::SaveAreaOf(15).size(), 1u);
  EXPECT_EQ(kit::SaveAreaOf(22).size(), 1u);
  EXPECT_TRUE(WindowTable[22].empty());

  const int16_t everything = 0;
  WindowParams.WinIndex = 0;
  WINDRAW();  // entry 0 exists and is emptied too
  ASSERT_FALSE(WindowTable[0].empty());
  kit::SaveArea(everything, Reset);
  for (const WindowTableEntry& e : WindowTable) EXPECT_EQ(e, WindowTableEntry{});
  for (int16_t w = 1; w <= 22; ++w) EXPECT_EQ(kit::SaveAreaOf(w).size(), 1u) << w;
  EXPECT_TRUE(kit::SaveAreaOf(0).empty());  // window 0 has no area
}

TEST_F(SaveAreas, RefusedBoxesSaveAndRestoreNothing) {
  const pc::Frame before = screen();
  struct Case {
    int top, left, width, height, shadow;
    std::size_t cells;
  };
  const Case cases[] = {
      {1, 10, 10, 5, 3, 72},   // shadow row 0: a whole box's area, nothing copied
      {5, 1, 10, 5, 2, 72},    // shadow column -1
      {5, 71, 10, 5, 1, 72},   // shadow column 81
      {0, 10, 10, 5, 0, 50},   // top 0
      {5, 10, -3, 5, 0, 1},    // no cells
      {1, 1, 81, 5, 0, 1},     // wider than any screen
      {1, 1, 10, 26, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " " << c.width << "x" << c.height);
    const int16_t window = 12;
    open(window, c.top, c.left, c.width, c.height, c.shadow);
    EXPECT_EQ(kit::SaveAreaOf(window).size(), c.cells);
    kit::SaveArea(window, Restore);
    EXPECT_EQ(screen(), before);
    kit::SaveArea(window, Free);
  }
}

}  // namespace
