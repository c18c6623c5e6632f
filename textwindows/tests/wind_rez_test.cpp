// WIND_REZ on the scripted PC: windows drawn and given back cell for cell, style codes and
// titles, the divider, refused requests, the settings, the pop-up protocol of the message
// box and the error sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "textwindows/inptwind.h"
#include "textwindows/memseg.h"
#include "textwindows/wind_rez.h"

namespace {

using kit_test::Cells;
using kit_test::differing_cells;
using kit_test::Enter;
using kit_test::Esc;

class Windows : public kit_test::KitTest {};

TEST_F(Windows, HelpBoxIsADoubleFrameWithItsShadowDownLeftAndCloseGivesEveryCellBack) {
  fill_known_screen();
  const Cells before = cells();
  int16_t row = 5, column = 25;
  kit::OpenWindow(10, "", row, column, 32, 17, 32, 22);

  EXPECT_EQ(kit::KitVariables.CurrentWindow, 10);
  EXPECT_EQ(character(5, 25), 0xC9);
  EXPECT_EQ(character(5, 56), 0xBB);
  EXPECT_EQ(character(21, 25), 0xC8);
  EXPECT_EQ(character(21, 56), 0xBC);
  EXPECT_EQ(text(5, 26, 30), std::string(30, '\xCD')) << "nothing is written into the top frame line";
  EXPECT_EQ(text(13, 26, 30), std::string(30, ' '));
  for (int r = 5; r <= 21; ++r) {
    for (int c = 25; c <= 56; ++c) ASSERT_EQ(attribute(r, c), 32) << r << "," << c;
  }

  // The shadow darkens the cells beside and below the box; their characters stay.
  int shadow_cells = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool in_box = r >= 5 && r <= 21 && c >= 25 && c <= 56;
      const bool shadow = (r >= 6 && r <= 21 && (c == 23 || c == 24)) || (r == 22 && c >= 23 && c <= 54);
      if (in_box) continue;
      const int at = ((r - 1) * 80 + c - 1) * 2;
      ASSERT_EQ(character(r, c), before[at]) << r << "," << c;
      ASSERT_EQ(attribute(r, c), shadow ? 8 : before[at + 1]) << r << "," << c;
      shadow_cells += shadow ? 1 : 0;
    }
  }
  EXPECT_EQ(shadow_cells, 64);
  EXPECT_EQ(kit::SaveAreaOf(10).size(), 612u);

  kit::CloseWindow(10, 1);
  EXPECT_EQ(differing_cells(cells(), before), 0);
  EXPECT_EQ(kit::SaveAreaOf(10).size(), 1u);
  EXPECT_TRUE(WindowTable[10].empty());
  EXPECT_EQ(kit::KitVariables.CurrentWindow, -1) << "the freed window was current";
}

TEST_F(Windows, TitledWindowsHaveTheirTitleOnTheSecondRowAndADividerBelow) {
  int16_t row = 6, column = 1;
  kit::OpenWindow(16, "@Help", row, column, 20, 19, 126, 102);
  EXPECT_EQ(text(6, 1, 20), "\xC9" + std::string(18, '\xCD') + "\xBB");
  EXPECT_EQ(text(7, 1, 20), "\xBA       Help       \xBA") << "centred, without the @";
  EXPECT_EQ(text(8, 1, 20), "\xCC" + std::string(18, '\xCD') + "\xB9");
  EXPECT_EQ(attribute(7, 9), 126);
  // Working row 1 is the first row under the divider.
  EXPECT_EQ(WindowParams.WinTop, 8);
  EXPECT_EQ(WindowParams.WinHeight, 17);

  column = 65;
  kit::OpenWindow(15, "   Variables", row, column, 16, 19, 31, 102);
  EXPECT_EQ(text(7, 65, 16), "\xBA   Variables  \xBA") << "a title without @ starts in the first column";
  EXPECT_EQ(text(8, 65, 16), "\xCC" + std::string(14, '\xCD') + "\xB9");
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);
}

TEST_F(Windows, TitleLongerThanTheBoxIsCutToTheInsideWidth) {
  int16_t row = 2, column = 2;
  kit::OpenWindow(5, "ABCDEFGHIJ", row, column, 6, 3, 7, 2);
  EXPECT_EQ(text(2, 2, 6), "\xC9" "ABCD\xBB");
  kit::OpenWindow(6, "@ABCDEFGHIJ", row = 10, column = 10, 6, 3, 7, 102);
  EXPECT_EQ(text(11, 10, 6), "\xBA" "ABCD\xBA");
}

// A box at row 10, column 30, 20 x 6: which of the four shadow corners is darkened, the
// frame's corner character, and the row the title stands on.
struct StyleCase {
  int16_t style;
  uint8_t corner;
  int shadow;  // 0 none, else the position whose cells are darkened
  int title_row;
};

TEST_F(Windows, StyleCodesGiveFrameShadowAndTitleBarAndOthersDrawLikeCodeZero) {
  const std::vector<StyleCase> cases = {
      {0, ' ', 0, 10},      {1, 0xDA, 0, 10},   {2, 0xC9, 0, 10},   {10, ' ', 1, 10},
      {22, 0xC9, 2, 10},    {42, 0xC9, 4, 10},  {131, 0xDA, 3, 11}, {122, 0xC9, 2, 11},
      {102, 0xC9, 0, 11},   {143, ' ', 0, 10},  {3, ' ', 0, 10},    {-1, ' ', 0, 10},
      {50, ' ', 0, 10},     {200, ' ', 0, 10},  {5, ' ', 0, 10},
  };
  // Probe cells of the shadow for positions 1 down-right, 2 down-left, 3 up-left, 4 up-right.
  const int probe[5][2] = {{0, 0}, {16, 49}, {16, 28}, {9, 28}, {9, 49}};
  fill_known_screen();
  const Cells before = cells();
  for (const StyleCase& k : cases) {
    SCOPED_TRACE("style " + std::to_string(k.style));
    int16_t row = 10, column = 30;
    kit::OpenWindow(7, "Tt", row, column, 20, 6, 0x1E, k.style);
    EXPECT_EQ(character(10, 30), k.corner);
    for (int pos = 1; pos <= 4; ++pos) {
      EXPECT_EQ(attribute(probe[pos][0], probe[pos][1]) == 8, pos == k.shadow) << "position " << pos;
    }
    EXPECT_EQ(text(k.title_row, 31, 2), "Tt");
    kit::CloseWindow(7, 1);
    ASSERT_EQ(differing_cells(cells(), before), 0);
  }
}

TEST_F(Windows, DividerEndsJoinTheFrameAndAnOddLineBecomesSingle) {
  struct Case {
    int16_t style;
    int16_t line;
    const char* ends;  // left end, line, right end
  };
  const std::vector<Case> cases = {
      {0, 0, "   "},          {0, 1, " \xC4 "},         {0, 2, " \xCD "},
      {1, 0, "\xB3 \xB3"},    {1, 1, "\xC3\xC4\xB4"},   {1, 2, "\xC6\xCD\xB5"},
      {2, 0, "\xBA \xBA"},    {2, 1, "\xC7\xC4\xB6"},   {2, 2, "\xCC\xCD\xB9"},
      {1, 5, "\xC3\xC4\xB4"}, {2, -3, "\xC7\xC4\xB6"}, {143, 2, " \xCD "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("style " + std::to_string(k.style) + " line " + std::to_string(k.line));
    int16_t row = 4, column = 10;
    kit::OpenWindow(3, "", row, column, 12, 8, 0x1F, k.style);
    int16_t line = k.line;
    kit::DrawSeparator(3, line);
    EXPECT_EQ(line, (k.line == 0 || k.line == 2) ? k.line : 1);
    const std::string expected = std::string(1, k.ends[0]) + std::string(10, k.ends[1]) + k.ends[2];
    EXPECT_EQ(text(7, 10, 12), expected);
    kit::CloseWindow(3, 1);
  }
}

// Requests that cannot lie on the screen: nothing is saved, drawn or recorded, and the
// status code stays for the caller.
TEST_F(Windows, RefusedRequestsLeaveScreenTableAndCurrentWindowAlone) {
  struct Case {
    const char* name;
    int16_t window, row, column, width, height, style, status;
  };
  const std::vector<Case> cases = {
      {"below the screen", 4, 24, 1, 10, 5, 2, 4},
      {"beyond the right edge", 4, 2, 75, 10, 5, 2, 4},
      {"wider than the screen", 4, 100, 100, 81, 5, 2, 4},
      {"framed and under 3 x 3", 4, 5, 5, 2, 2, 2, 4},
      {"row 0", 4, 0, 5, 10, 5, 2, 4},
      {"negative width", 4, 5, 5, -10, 5, 2, 4},
      {"shadow above row 1", 4, 1, 10, 10, 5, 132, 3},
      {"shadow left of column 1", 4, 5, 1, 10, 5, 22, 3},
      {"window 0", 0, 5, 5, 10, 5, 2, 4},
      {"window 23", 23, 5, 5, 10, 5, 2, 4},
      {"window -1", -1, 5, 5, 10, 5, 2, 4},
  };
  fill_known_screen();
  open_main_windows();
  const Cells before = cells();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int16_t row = k.row, column = k.column;
    kit::OpenWindow(k.window, "Title", row, column, k.width, k.height, 0x1F, k.style);
    EXPECT_EQ(WindowParams.WinStatus, k.status);
    EXPECT_EQ(differing_cells(cells(), before), 0);
    EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);
    if (k.window >= 0 && k.window < WindowCount) {
      EXPECT_TRUE(WindowTable[static_cast<size_t>(k.window)].empty());
    }
    kit::CloseWindow(k.window, 1);
    EXPECT_EQ(differing_cells(cells(), before), 0);
    kit::SelectWindow(15);
  }
  // A refused pop-up ends like any other: the previous window is current again.
  int16_t row = 100, column = 100;
  kit::KitVariables.PopupKind = 4;
  kit::OpenWindow(21, std::string(90, 'x'), row, column, 94, 3, 87, 22);
  kit::CloseWindow(21, 1);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);
  EXPECT_EQ(kit::KitVariables.PopupKind, 0);
  EXPECT_EQ(differing_cells(cells(), before), 0);
}

TEST_F(Windows, InitWindowsStoresTheSettingsAndOnlyTheFirstCallForgetsWindows) {
  kit::InitWindows(0, 2, 136, 0, 0, 1, 9);
  EXPECT_EQ(WindowParams.WinDirect, 0);
  EXPECT_EQ(FieldParams.FldDirect, 0);
  EXPECT_EQ(kit::KitVariables.SoundMode, 2);
  EXPECT_EQ(WindowParams.ShadowAttr, 8);
  EXPECT_EQ(kit::KitVariables.InverseHot, 0);
  EXPECT_EQ(FieldParams.DecimalChar, 44);
  EXPECT_EQ(kit::KitVariables.PositionMarker, 1);
  EXPECT_EQ(kit::KitVariables.DateFormat, 1);

  fill_known_screen();
  const Cells before = cells();
  int16_t row = 3, column = 3;
  kit::OpenWindow(12, "", row, column, 20, 5, 0x1F, 22);
  kit::InitWindows(1, 0, 8, 1, 1, 7, 5);
  EXPECT_EQ(WindowParams.WinDirect, 1);
  EXPECT_EQ(FieldParams.DecimalChar, 46);
  EXPECT_EQ(kit::KitVariables.PositionMarker, 1);
  EXPECT_EQ(kit::KitVariables.DateFormat, 5);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 12);
  EXPECT_FALSE(WindowTable[12].empty());
  kit::CloseWindow(12, 1);
  EXPECT_EQ(differing_cells(cells(), before), 0);
}

TEST_F(Windows, SelectAndFreeMoveTheCurrentWindow) {
  open_main_windows();
  kit::SelectWindow(16);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 16);
  EXPECT_EQ(WindowParams.WinLeft, 1);
  // An empty entry: the number becomes current, the working area stays.
  kit::SelectWindow(9);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 9);
  EXPECT_EQ(WindowParams.WinStatus, 3);
  EXPECT_EQ(WindowParams.WinLeft, 1);
  kit::SelectWindow(15);
  kit::FreeWindow(15);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, -1);
  kit::FreeWindow(16);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, -1);
  // Closing without freeing keeps the entry: the window can be selected again.
  int16_t row = 5, column = 10;
  kit::OpenWindow(16, " INDEX", row, column, 61, 15, 31, 122);
  kit::CloseWindow(16, 0);
  EXPECT_FALSE(WindowTable[16].empty());
  kit::SelectWindow(16);
  EXPECT_EQ(WindowParams.WinStatus, 0);
  EXPECT_EQ(WindowParams.WinTop, 7);
}

TEST_F(Windows, ReadOnlyMessageBoxIsCentredThirtyWideAndAnyKeyClosesIt) {
  fill_known_screen();
  open_main_windows();
  const Cells before = cells();
  const std::string text26 = "X is a read-only variable.";
  ASSERT_EQ(text26.size(), 26u);

  struct Case {
    uint16_t key;
    std::string answer;
  };
  const std::vector<Case> cases = {{'q', ""}, {Enter, ""}, {pc::key::Up, ""}, {Esc, "\x1B"}};
  size_t looks = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    const int bells = console.bells();
    console.then([&] {
      ++looks;
      const pc::Frame& s = console.screen();
      EXPECT_EQ(testbench::frame_text(s, 12, 26, 30), "\xC9" + std::string(28, '\xCD') + "\xBB");
      EXPECT_EQ(testbench::frame_text(s, 13, 26, 30), "\xBA " + text26 + " \xBA");
      EXPECT_EQ(testbench::frame_text(s, 14, 26, 30), "\xC8" + std::string(28, '\xCD') + "\xBC");
      EXPECT_EQ(s.attribute(13, 28), 87);
      EXPECT_EQ(s.attribute(15, 24), 8) << "shadow down-left";
      EXPECT_EQ(s.attribute(13, 24), 8);
      EXPECT_EQ(kit::KitVariables.PopupKind, 4);
      EXPECT_EQ(WindowParams.MouseMode, 2);
    });
    console.key(k.key);
    std::string answer = "unchanged";
    int16_t row = 100, column = 100;
    kit::MessageBox(text26, "", answer, row, column, 87, 22);
    EXPECT_EQ(answer, k.answer);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 26);
    EXPECT_EQ(console.bells(), bells + 1) << "the box opens with the error sound";
    EXPECT_EQ(differing_cells(cells(), before), 0);
    EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);
    EXPECT_EQ(kit::KitVariables.PopupKind, 0);
    EXPECT_EQ(WindowParams.MouseMode, 1);
    EXPECT_EQ(WindowParams.WinLeft, 65) << "the Variables window's working area is back";
  }
  EXPECT_EQ(looks, cases.size());
  EXPECT_TRUE(console.script_done());
}

TEST_F(Windows, MessageBoxWithKeysWaitsForOneOfThem) {
  struct Case {
    std::vector<uint16_t> keys;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {{'y'}, "Y"},
      {{'x', pc::key::Left, pc::key::Right, pc::key::Up, pc::key::Down, 'Y'}, "Y"},
      {{'n'}, "N"},
      {{'x', Esc}, "\x1B"},
  };
  for (const Case& k : cases) {
    for (uint16_t key : k.keys) console.key(key);
    std::string answer;
    int16_t row = 100, column = 100;
    kit::MessageBox("Save ?", "yN", answer, row, column, 87, 22);
    EXPECT_EQ(answer, k.answer);
    EXPECT_TRUE(console.script_done()) << "every key up to the answer was read";
  }
}

TEST_F(Windows, MessageBoxOfStyleZeroIsTheTextAlone) {
  fill_known_screen();
  const Cells before = cells();
  bool looked = false;
  console.then([&] {
    looked = true;
    const pc::Frame& s = console.screen();
    EXPECT_EQ(testbench::frame_text(s, 13, 38, 6), "Saving");
    EXPECT_EQ(s.attribute(13, 38), 0x9E) << "one-row boxes keep their blink bit";
    EXPECT_NE(s.attribute(13, 37), 0x9E);
    EXPECT_EQ(differing_cells(s.cells, before), 6);
  });
  console.key(' ');
  std::string answer;
  int16_t row = 100, column = 100;
  kit::MessageBox("Saving", "", answer, row, column, 0x9E, 0);
  EXPECT_TRUE(looked);
  EXPECT_EQ(row, 13);
  EXPECT_EQ(column, 38);
  EXPECT_EQ(differing_cells(cells(), before), 0);
}

TEST_F(Windows, MessageBoxTakesMouseButtonsButNotMotion) {
  console.mouse_at(40, 12).mouse_move(0, 3).mouse_move(5, 0).click(2);
  std::string answer;
  int16_t row = 100, column = 100;
  kit::MessageBox("Read-only", "", answer, row, column, 87, 22);
  EXPECT_EQ(answer, "\x1B") << "the right button is Esc";
  EXPECT_EQ(WindowParams.MouseMode, 1);
}

TEST_F(Windows, ErrorSoundByMode) {
  struct Case {
    int16_t mode;
    int bells;
    bool takes_time;
  };
  for (const Case& k : std::vector<Case>{{0, 0, false}, {1, 1, true}, {2, 1, false}, {3, 0, false}, {-1, 0, false}}) {
    SCOPED_TRACE(k.mode);
    kit::KitVariables.SoundMode = k.mode;
    const int bells = console.bells();
    const int64_t start = machine.now_us();
    kit::ErrorSound();
    EXPECT_EQ(console.bells() - bells, k.bells);
    // 0.07 ticks of 1/18.2 s: the tone lasts about 3.8 ms.
    if (k.takes_time) {
      EXPECT_NEAR(static_cast<double>(machine.now_us() - start), 3845.0, 50.0);
    }
  }
}

// Windows opened over one another and closed in reverse: each close gives back every cell
// as it was before its window opened, and each pop-up leaves the current window as it
// found it.
TEST_F(Windows, NestedWindowsAndPopupsGiveBackAllTwoThousandCells) {
  fill_known_screen();
  std::vector<Cells> under;
  under.push_back(cells());
  int16_t row = 6, column = 1;
  kit::OpenWindow(16, "                             Help", row, column, 64, 19, 126, 102);
  under.push_back(cells());
  column = 65;
  kit::OpenWindow(15, "   Variables", row, column, 16, 19, 31, 102);
  under.push_back(cells());
  row = 5, column = 25;
  kit::OpenWindow(10, "", row, column, 32, 17, 32, 22);
  under.push_back(cells());
  row = 3, column = 3;
  kit::OpenWindow(12, "Over all", row, column, 50, 20, 0x4E, 131);
  under.push_back(cells());
  kit::SelectWindow(15);

  console.key('q');
  std::string answer;
  row = 100, column = 100;
  kit::MessageBox("X is a read-only variable.", "", answer, row, column, 87, 22);
  EXPECT_EQ(differing_cells(cells(), under.back()), 0);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);

  console.type("42").key(Enter);
  std::string value = "7";
  int16_t accepted = 0;
  kit::InputWindow("@ANGDIR", "a", 100, 100, 20, 87, "", value, accepted, 122);
  EXPECT_EQ(value, "42");
  EXPECT_EQ(differing_cells(cells(), under.back()), 0);
  EXPECT_EQ(kit::KitVariables.CurrentWindow, 15);

  const int16_t order[] = {12, 10, 15, 16};
  for (int16_t window : order) {
    under.pop_back();
    kit::CloseWindow(window, 1);
    EXPECT_EQ(differing_cells(cells(), under.back()), 0) << "window " << window;
  }
  EXPECT_EQ(differing_cells(cells(), under.front()), 0);
}

}  // namespace
