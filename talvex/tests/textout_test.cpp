// The main program's text output: cells and colour at the cursor, the hardware cursor
// moving on, the wrap at column 80 and the end of the screen, places off the screen.
#include <gtest/gtest.h>

#include "talvex/textout.h"
#include "testbench/screen_rig.h"

namespace {

class TextOutTest : public ::testing::Test, protected testbench::ScreenRig {
 protected:
  TextOutTest() { ResetTextOut(); }
};

TEST_F(TextOutTest, WritesInTheColourAndLeavesTheCursorAfterTheText) {
  TextColour(0x4E);
  GotoRowColumn(3, 12);
  WriteText("05-05-1992");
  WriteText("\xC4!");  // any byte is a character: no line feed, no control codes
  const pc::Frame f = machine.frame();
  EXPECT_EQ(testbench::frame_text(f, 3, 12, 12), "05-05-1992\xC4!");
  EXPECT_EQ(f.attribute(3, 12), 0x4E);
  EXPECT_EQ(f.attribute(3, 23), 0x4E);
  EXPECT_EQ(testbench::frame_text(f, 3, 24, 1), " ");
  EXPECT_EQ(f.attribute(3, 24), 0x07);
  EXPECT_EQ(f.cursor_row, 2);
  EXPECT_EQ(f.cursor_column, 23);
}

TEST_F(TextOutTest, WrapsAtColumnEightyAndNeverScrolls) {
  TextColour(0x30);
  GotoRowColumn(4, 78);
  WriteText("abcde");
  pc::Frame f = machine.frame();
  EXPECT_EQ(testbench::frame_text(f, 4, 78, 3), "abc");
  EXPECT_EQ(testbench::frame_text(f, 5, 1, 2), "de");
  EXPECT_EQ(f.cursor_row, 4);
  EXPECT_EQ(f.cursor_column, 2);

  GotoRowColumn(1, 1);
  WriteText("top");
  GotoRowColumn(25, 79);
  WriteText("xyz");
  f = machine.frame();
  EXPECT_EQ(testbench::frame_text(f, 25, 79, 2), "xy");
  EXPECT_EQ(testbench::frame_text(f, 1, 1, 3), "top");
  EXPECT_EQ(f.cursor_row, 24);
  EXPECT_EQ(f.cursor_column, 79);
}

TEST_F(TextOutTest, PlaceOffTheScreenLeavesTheCursor) {
  GotoRowColumn(10, 20);
  GotoRowColumn(26, 1);
  GotoRowColumn(1, 81);
  GotoRowColumn(0, 5);
  const pc::Frame f = machine.frame();
  EXPECT_EQ(f.cursor_row, 9);
  EXPECT_EQ(f.cursor_column, 19);
}

}  // namespace
