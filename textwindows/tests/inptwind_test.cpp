// INPTWIND on the scripted PC: the window of the value editor read off the screen while
// the user edits (box, caption, divider, field and its colour), the field's position when
// the caption is the wider part, the value shown, edited and returned with nothing cut, Esc
// and Enter, and the screen, the cursor and the current window given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "pc/keycodes.h"
#include "textwindows/inptwind.h"
#include "textwindows/wind_rez.h"

namespace {

using kit_test::Cells;
using kit_test::differing_cells;
using kit_test::Enter;
using kit_test::Esc;
using namespace pc::key;

class Input : public kit_test::KitTest {
 protected:
  // The value editor's call: caption "@" and the name, text field, centred, 20 cells,
  // colour 87, style 122.
  int16_t edit(std::string& value, const std::string& allowed = "", int16_t colour = 87) {
    int16_t accepted = -1;
    kit::InputWindow("@ANGDIR", "a", 100, 100, 20, colour, allowed, value, accepted, 122);
    return accepted;
  }
};

TEST_F(Input, SixLetterCaptionWindowCoversRows11To15AndColumns29To52) {
  fill_known_screen();
  open_main_windows();
  const Cells before = cells();
  machine.set_cursor_shape(0x0D0E);
  machine.set_cursor_position(0x0203);
  bool looked = false;
  console.then([&] {
    looked = true;
    const pc::Frame& s = console.screen();
    EXPECT_EQ(testbench::frame_text(s, 11, 29, 24), "\xC9" + std::string(22, '\xCD') + "\xBB");
    EXPECT_EQ(testbench::frame_text(s, 12, 29, 24), "\xBA        ANGDIR        \xBA");
    EXPECT_EQ(testbench::frame_text(s, 12, 38, 6), "ANGDIR");
    EXPECT_EQ(testbench::frame_text(s, 13, 29, 24), "\xCC" + std::string(22, '\xCD') + "\xB9");
    EXPECT_EQ(testbench::frame_text(s, 14, 29, 24), "\xBA 90" + std::string(19, ' ') + "\xBA");
    EXPECT_EQ(testbench::frame_text(s, 15, 29, 24), "\xC8" + std::string(22, '\xCD') + "\xBC");
    for (int c = 29; c <= 52; ++c) {
      const bool field = c >= 31 && c <= 50;
      EXPECT_EQ(s.attribute(14, c), field ? 117 : 87) << "column " << c;
      EXPECT_EQ(s.attribute(12, c), 87) << "column " << c;
    }
    // The shadow down-left: two columns beside rows 12 to 15, and row 16.
    EXPECT_EQ(s.attribute(12, 27), 8);
    EXPECT_EQ(s.attribute(15, 28), 8);
    EXPECT_EQ(s.attribute(16, 27), 8);
    EXPECT_EQ(s.attribute(16, 50), 8);
    EXPECT_NE(s.attribute(16, 51), 8);
    EXPECT_NE(s.attribute(11, 27), 8);
    EXPECT_EQ(differing_cells(s.cells, before), 24 * 5 + 4 * 2 + 24);
    EXPECT_EQ(s.cursor_row, 13);
    EXPECT_EQ(s.cursor_column, 30) << "the cursor on the first cell of the field";
    EXPECT_EQ(kit::KitVariables.PopupKind, 3);
    EXPECT_EQ(kit::KitVariables.CurrentWindow, 21);
  });
  console.key(Enter);
  std::string value = "90";
  EXPECT_EQ(edit(value), kit::InputLeft) << "Enter on a field no key changed";
  EXPECT_TRUE(looked);
  EXPECT_EQ(value, "90");

  EXPECT_EQ(differing_cells(cells(), before), 0);
  EXPECT_EQ(machine.cursor_shape(), 0x0D0E);
  EXPECT_EQ(machine.cursor_position(), 0x0203);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);
  EXPECT_EQ(kit::KitVariables.PopupKind, 0);
  EXPECT_EQ(WindowParams.WinLeft, 65);
  EXPECT_EQ(WindowParams.WinHeight, 17);
}

struct ValueCase {
  const char* name;
  std::string start;
  std::string allowed;
  std::vector<uint16_t> keys;
  std::string shown;  // the field's text when the window opens
  std::string result;
  int16_t accepted;
};

// Only what the user changes comes back changed: after Esc, after Enter on a field no key
// changed and after a key that would edit a longer value in part, the value is exactly as
// it came; a longer value shows its first 20 characters and the arrow that says more
// follows, and is replaced only whole.
TEST_F(Input, ValueIsShownEditedAndReturnedWithNothingCut) {
  const std::string long25 = "abcdefghijklmnopqrstuvwxy";
  const std::string first20 = long25.substr(0, 20);
  const std::vector<ValueCase> cases = {
      {"Esc gives the start back as it came", "  1.5  ", "", {Esc}, "1.5", "  1.5  ", kit::InputLeft},
      {"so does Enter on a field no key changed", "  1.5  ", "", {Enter}, "1.5", "  1.5  ", kit::InputLeft},
      {"and after cursor keys alone", "abc", "", {End, Left, Home, Enter}, "abc", "abc", kit::InputLeft},
      {"Esc after typing gives back the start", "abc", "", {'x', 'y', Esc}, "abc", "abc", kit::InputLeft},
      {"typed text loses its blanks", "abc", "", {' ', ' ', 'x', 'y', ' ', ' ', Enter}, "abc", "xy", kit::InputEntered},
      {"End keeps the old text to add to", "abc", "", {End, 'd', Enter}, "abc", "abcd", kit::InputEntered},
      {"a text edited back to itself is the user's",
       "abc",
       "",
       {End, Backspace, 'c', Enter},
       "abc",
       "abc",
       kit::InputEntered},
      {"only allowed characters are taken", "7", "01", {'2', '1', '0', Enter}, "7", "10", kit::InputEntered},
      {"a blank start", "   ", "", {'5', Enter}, "", "5", kit::InputEntered},
      {"a long start: Esc gives all of it back", long25, "", {Esc}, first20, long25, kit::InputLeft},
      {"a long start: so does Enter", long25, "", {Home, Left, Enter}, first20, long25, kit::InputLeft},
      {"a long start: typing replaces it whole", long25, "", {Left, 'x', Enter}, first20, "x", kit::InputEntered},
      {"a long start: Ctrl+E empties it for a new one",
       long25,
       "",
       {CtrlE, 'q', Enter},
       first20,
       "q",
       kit::InputEntered},
      {"a long start: Space empties it too", long25, "", {' ', Enter}, first20, "", kit::InputEntered},
      {"a long start: Right and End stay, so Enter keeps it",
       long25,
       "",
       {Right, End, Enter},
       first20,
       long25,
       kit::InputLeft},
      {"and typing after them still replaces it whole",
       long25,
       "",
       {End, Right, 'x', Enter},
       first20,
       "x",
       kit::InputEntered},
      {"a long start: Del would edit it in part", long25, "", {Del}, first20, long25, kit::InputLongerValue},
      {"a long start: Ins would", long25, "", {Ins}, first20, long25, kit::InputLongerValue},
      {"a long start once replaced is edited freely",
       long25,
       "",
       {'x', Left, End, 'y', Enter},
       first20,
       "xy",
       kit::InputEntered},
      {"20 characters are not longer than the field",
       first20,
       "",
       {End, Backspace, Enter},
       first20,
       first20.substr(0, 19),
       kit::InputEntered},
  };
  size_t looks = 0;
  for (const ValueCase& k : cases) {
    SCOPED_TRACE(k.name);
    const bool longer = k.start.size() > 20 && k.start.find(' ') == std::string::npos;
    console.then([&] {
      ++looks;
      EXPECT_EQ(testbench::frame_text(console.screen(), 14, 31, 20), k.shown + std::string(20 - k.shown.size(), ' '));
      EXPECT_EQ(testbench::frame_text(console.screen(), 14, 51, 1), longer ? "\x1A" : " ");
      EXPECT_EQ(console.screen().attribute(14, 51), 87);
    });
    for (uint16_t key : k.keys) console.key(key);
    std::string value = k.start;
    EXPECT_EQ(edit(value, k.allowed), k.accepted);
    EXPECT_EQ(value, k.result);
    EXPECT_TRUE(console.script_done());
  }
  EXPECT_EQ(looks, cases.size());
}

// A caption wider than the field widens the window; the field moves right by half the
// extra width, a half going to the even column.
TEST_F(Input, WideCaptionWidensTheWindowAndCentresTheField) {
  const std::string caption27 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!";
  ASSERT_EQ(caption27.size(), 27u);
  struct Case {
    int16_t column;
    int left;
    int field;
  };
  const std::vector<Case> cases = {{100, 25, 30}, {24, 24, 30}, {25, 25, 30}, {26, 26, 32}, {27, 27, 32}};
  size_t looks = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.column);
    console.then([&] {
      ++looks;
      const pc::Frame& s = console.screen();
      EXPECT_EQ(s.character(11, k.left), 0xC9);
      EXPECT_EQ(s.character(11, k.left + 30), 0xBB) << "31 columns wide";
      EXPECT_EQ(testbench::frame_text(s, 12, k.left + 1, 27), caption27);
      EXPECT_EQ(s.attribute(14, k.field - 1), 87);
      EXPECT_EQ(s.attribute(14, k.field), 117);
      EXPECT_EQ(s.attribute(14, k.field + 19), 117);
      EXPECT_EQ(s.attribute(14, k.field + 20), 87);
      EXPECT_EQ(testbench::frame_text(s, 14, k.field, 3), "abc");
    });
    console.key(Enter);
    std::string value = "abc";
    int16_t accepted = 0;
    kit::InputWindow(caption27, "a", 11, k.column, 20, 87, "", value, accepted, 122);
    EXPECT_EQ(accepted, kit::InputLeft);
  }
  EXPECT_EQ(looks, cases.size());
}

TEST_F(Input, ColourAbove999BrightensTheField) {
  struct Case {
    int16_t colour;
    uint8_t window;
    uint8_t field;
  };
  // 1087: window 87, field 125; 0x9F blinks, but neither caption nor field does; 2031: 31.
  const std::vector<Case> cases = {{87, 87, 117}, {1087, 87, 125}, {0x9F, 0x9F, 0x71}, {2031, 31, 0x79}};
  size_t looks = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.colour);
    console.then([&] {
      ++looks;
      const pc::Frame& s = console.screen();
      EXPECT_EQ(s.attribute(11, 29), k.window) << "frame";
      EXPECT_EQ(s.attribute(12, 38), k.window & 127) << "caption";
      EXPECT_EQ(s.attribute(14, 31), k.field);
    });
    console.key(Esc);
    std::string value = "1";
    edit(value, "", k.colour);
  }
  EXPECT_EQ(looks, cases.size());
}

// Requests that leave no field on the screen: nothing is drawn, no key is read, the value
// stays as the caller had it.
TEST_F(Input, WindowThatCannotOpenEditsNothing) {
  fill_known_screen();
  open_main_windows();
  const Cells before = cells();
  struct Case {
    const char* name;
    int16_t row;
    int16_t length;
  };
  const std::vector<Case> cases = {{"wider than the screen", 100, 77}, {"its shadow off the left edge", 100, 73},
                                   {"below the screen", 22, 20},       {"no cells", 100, 0},
                                   {"negative length", 100, -3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string value = "  keep  ";
    int16_t accepted = 1;
    kit::InputWindow("@ANGDIR", "a", k.row, 100, k.length, 87, "", value, accepted, 122);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(value, "  keep  ");
    EXPECT_EQ(differing_cells(cells(), before), 0);
    EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);
    EXPECT_EQ(kit::KitVariables.PopupKind, 0);
  }
  // The widest centred window whose shadow fits.
  console.key('y').key(Enter);
  std::string value = "x";
  int16_t accepted = 0;
  kit::InputWindow("@ANGDIR", "a", 100, 100, 72, 87, "", value, accepted, 122);
  EXPECT_EQ(accepted, kit::InputEntered);
  EXPECT_EQ(value, "y");
}

}  // namespace
