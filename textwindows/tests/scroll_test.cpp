// SCROLL on the scripted PC: the Variables window's list of 125 rows read off the screen
// (which items are shown, where the bar stands, in which colours), the moves of every key,
// blocked moves and their sound, hot-letter search, short lists and the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "pc/keycodes.h"
#include "textwindows/scroll.h"
#include "textwindows/wind_rez.h"

namespace {

using kit_test::Enter;
using kit_test::Esc;
using kit_test::F1;
using kit_test::Tab;
using namespace pc::key;

// The Variables window: screen rows 9 to 23 are its working rows 1 to 15, columns 66 to 79
// its inside.
constexpr int FirstRow = 9;
constexpr int Rows = 15;
constexpr int Inside = 66;
constexpr int InsideWidth = 14;
constexpr uint8_t RowColour = 0x1F;
constexpr uint8_t BarColour = 0x71;

// Item k is a letter and the number k: five items for each letter from A on, those of D
// in lower case ("d016" to "d020"), so that each letter begins a run of five.
std::vector<std::string> numbered_items(int count) {
  std::vector<std::string> items(1);
  for (int k = 1; k <= count; ++k) {
    char letter = static_cast<char>('A' + (k - 1) / 5 % 26);
    if (letter == 'D') letter = 'd';
    char text[16];
    std::snprintf(text, sizeof text, "%c%03d", letter, k);
    items.emplace_back(text);
  }
  return items;
}

class Pick : public kit_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    open_main_windows();
  }

  int pick(const std::vector<std::string>& items, int16_t choice) {
    kit::PickList(items, static_cast<int16_t>(items.size() - 1), "", choice, 0);
    return choice;
  }

  // The item number on a working row, 0 when the row shows none of the numbered items.
  int item_on(int row) {
    const std::string shown = text(FirstRow + row - 1, Inside, InsideWidth);
    int number = 0;
    return std::sscanf(shown.c_str(), " %*c%3d", &number) == 1 ? number : 0;
  }
  // The working row the bar stands on; every other row is an ordinary row.
  int bar_row() {
    int bar = 0;
    for (int row = 1; row <= Rows; ++row) {
      const uint8_t colour = attribute(FirstRow + row - 1, Inside);
      if (colour == BarColour) {
        EXPECT_EQ(bar, 0) << "a second bar on row " << row;
        bar = row;
      } else if (item_on(row) != 0) {
        EXPECT_EQ(colour, RowColour) << "row " << row;
      }
    }
    return bar;
  }
};

struct MoveCase {
  const char* name;
  int16_t start;
  std::vector<uint16_t> keys;  // followed by Enter
  int picked;
  int first_shown;
  int bar;
  int blocked;  // error sounds
};

TEST_F(Pick, VariablesWindowMoves) {
  const std::vector<std::string> items = numbered_items(125);
  std::vector<uint16_t> fifteen_downs(15, Down);
  const std::vector<MoveCase> cases = {
      {"first view", 1, {}, 1, 1, 1, 0},
      {"Down fifteen times shifts the view on the last", 1, fifteen_downs, 16, 2, 15, 0},
      {"a start beyond the first page stands on the last row", 40, {}, 40, 26, 15, 0},
      {"PgDn from row 3", 3, {PgDn}, 30, 16, 15, 0},
      {"PgUp back", 3, {PgDn, PgUp}, 1, 1, 1, 0},
      {"PgDn at the end is blocked", 125, {PgDn}, 125, 111, 15, 1},
      {"PgUp at the top is blocked", 1, {PgUp}, 1, 1, 1, 1},
      {"PgDn near the end stops at the last item", 100, {PgDn, PgDn, PgDn}, 125, 111, 15, 1},
      {"End", 1, {End}, 125, 111, 15, 0},
      {"Down at the end is blocked", 1, {End, Down}, 125, 111, 15, 1},
      {"Home", 1, {End, Down, Home}, 1, 1, 1, 1},
      {"Up at item 1 is blocked", 1, {Up}, 1, 1, 1, 1},
      {"Up above the view shows it from the new item", 20, {Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up}, 5, 5, 1, 0},
      {"Tab, Left, Right and F1 are blocked", 7, {Tab, Left, Right, F1}, 7, 1, 7, 4},
      {"a start of 0 is item 1", 0, {}, 1, 1, 1, 0},
      {"a start beyond the list is item 1", 126, {}, 1, 1, 1, 0},
      {"Enter on item 42", 42, {}, 42, 28, 15, 0},
      {"d jumps to the first item of d", 1, {'d'}, 16, 2, 15, 0},
      {"each D moves to the next of them", 17, {'D', 'd'}, 19, 5, 15, 0},
      {"past the last item of d the search is blocked, no wrap", 20, {'d'}, 20, 6, 15, 1},
      {"a letter below the bar is not searched", 30, {'a'}, 30, 16, 15, 1},
      {"F1 after a letter search is blocked", 1, {'g', F1}, 31, 17, 15, 1},
      {"a digit matches no hot letter", 1, {'1'}, 1, 1, 1, 1},
  };
  for (const MoveCase& k : cases) {
    SCOPED_TRACE(k.name);
    for (uint16_t key : k.keys) console.key(key);
    console.key(Enter);
    const int bells = console.bells();
    EXPECT_EQ(pick(items, k.start), k.picked);
    EXPECT_TRUE(console.script_done());
    EXPECT_EQ(item_on(1), k.first_shown);
    EXPECT_EQ(item_on(Rows), k.first_shown + Rows - 1);
    EXPECT_EQ(bar_row(), k.bar) << "the bar stays on the picked item";
    EXPECT_EQ(item_on(k.bar), k.picked);
    EXPECT_EQ(console.bells() - bells, k.blocked);
  }
}

TEST_F(Pick, RowsAreTheMarkerColumnAndTheItemPaddedInTheListColours) {
  const std::vector<std::string> items = numbered_items(125);
  console.key(Down).key(Esc);
  int16_t choice = 1;
  kit::PickList(items, 125, "", choice, 0);
  EXPECT_EQ(choice, 0) << "Esc";
  EXPECT_EQ(text(9, 66, 14), " A001         ");
  EXPECT_EQ(text(10, 66, 14), " A002         ");
  EXPECT_EQ(attribute(9, 66), 0x1F);
  EXPECT_EQ(attribute(9, 67), 0x1F) << "no hot colour: the hot letter has the row's colour";
  EXPECT_EQ(attribute(10, 67), 0x71);
  EXPECT_EQ(attribute(10, 79), 0x71);
  EXPECT_EQ(character(10, 80), 0xBA) << "the frame is not touched";
  EXPECT_EQ(attribute(10, 80), 31);
  EXPECT_EQ(WindowParams.WinAttr, 31) << "the window's own colour is back";
}

TEST_F(Pick, HotColourMarksTheFirstLetter) {
  const std::vector<std::string> items = numbered_items(20);
  kit::KitVariables.InverseHot = 0;
  console.key(Enter);
  int16_t choice = 2;
  kit::PickList(items, 20, "", choice, 0x0E);
  EXPECT_EQ(attribute(9, 67), 0x0E);
  EXPECT_EQ(attribute(9, 68), 0x1F);
  EXPECT_EQ(attribute(10, 67), 0x7E) << "on the bar: the bar's background, the hot foreground";
  EXPECT_EQ(attribute(10, 68), 0x71);
}

TEST_F(Pick, ShortListWrapsAndLeavesTheRowsBelowItAlone) {
  const std::vector<std::string> items = {"", "Alpha", "Beta", "Gamma"};
  WindowParams.HotKeyPos = 81;
  WINPRINT(" left alone", 5, 1);
  struct Case {
    int16_t start;
    std::vector<uint16_t> keys;
    int picked;
  };
  const std::vector<Case> cases = {
      {1, {Up}, 3}, {3, {Down}, 1}, {1, {Up, Down}, 1}, {2, {End, Home, 'g'}, 3}, {3, {'b'}, 3},
  };
  for (const Case& k : cases) {
    for (uint16_t key : k.keys) console.key(key);
    console.key(Enter);
    EXPECT_EQ(pick(items, k.start), k.picked);
    EXPECT_EQ(bar_row(), k.picked) << "the whole list fits: the bar row is the item";
    EXPECT_EQ(text(9, 66, 6), " Alpha");
    EXPECT_EQ(text(11, 66, 6), " Gamma");
    EXPECT_EQ(text(12, 66, 3), "   ");
    EXPECT_EQ(text(13, 66, 11), " left alone");
  }
}

TEST_F(Pick, OneItemListIsSilentWhateverIsPressed) {
  const std::vector<std::string> items = {"", "Only"};
  console.key(Up).key(Down).key(PgDn).key('x').key(Enter);
  EXPECT_EQ(pick(items, 1), 1);
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(Pick, LongItemsAreCutAtTheFrame) {
  const std::vector<std::string> items = {"", "A rather long variable name"};
  console.key(Enter);
  EXPECT_EQ(pick(items, 1), 1);
  EXPECT_EQ(text(9, 65, 16), "\xBA A rather long\xBA");
}

TEST_F(Pick, NothingToPickEndsAtOnce) {
  const std::vector<std::string> items = numbered_items(5);
  int16_t choice = 3;
  kit::PickList(items, 0, "", choice, 0);
  EXPECT_EQ(choice, 0);
  // More items asked for than given: only those given are listed.
  console.key(End).key(Enter);
  choice = 1;
  kit::PickList(items, 90, "", choice, 0);
  EXPECT_EQ(choice, 5);
  // A window without working rows shows nothing and reads no key.
  int16_t row = 2, column = 2;
  kit::OpenWindow(4, "", row, column, 10, 4, 0x1F, 100);
  choice = 1;
  const kit_test::Cells under = cells();
  kit::PickList(items, 5, "", choice, 0);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(kit_test::differing_cells(cells(), under), 0);
}

// The mouse: 18 mickeys of travel are a row, the left button picks, the right one leaves,
// and motion past either end of the list is ignored without a sound.
TEST_F(Pick, MouseMovesTheBarAndItsButtonsPick) {
  const std::vector<std::string> items = numbered_items(125);
  struct Case {
    const char* name;
    int16_t start;
    std::function<void(testbench::ScriptedConsole&)> script;
    int picked;
    int first_shown;
    int bar;
    int bells;
  };
  const std::vector<Case> cases = {
      {"three rows down, left button", 1, [](testbench::ScriptedConsole& c) { c.mouse_move(0, 3).click(1); }, 4, 1, 4,
       0},
      {"down past the view", 14, [](testbench::ScriptedConsole& c) { c.mouse_move(0, 3).click(1); }, 17, 3, 15, 0},
      {"up at item 1 is ignored", 1, [](testbench::ScriptedConsole& c) { c.mouse_move(0, -4).click(1); }, 1, 1, 1, 0},
      {"down at the last item is ignored", 125, [](testbench::ScriptedConsole& c) { c.mouse_move(0, 6).click(1); }, 125,
       111, 15, 0},
      {"up then back down", 10, [](testbench::ScriptedConsole& c) { c.mouse_move(0, -2).mouse_move(0, 1).click(1); }, 9,
       1, 9, 0},
      {"17 mickeys are not a row, 18 are", 5,
       [](testbench::ScriptedConsole& c) { c.mickeys(0, 17).mickeys(0, 1).click(1); }, 6, 1, 6, 0},
      {"the wheel is a row a notch", 5, [](testbench::ScriptedConsole& c) { c.wheel(2).wait_ms(100).click(1); }, 7, 1,
       7, 0},
      {"sideways travel cannot move the bar", 5, [](testbench::ScriptedConsole& c) { c.mouse_move(1, 0).click(1); }, 5,
       1, 5, 1},
      {"right button leaves", 5, [](testbench::ScriptedConsole& c) { c.mouse_move(0, 1).click(2); }, 0, 1, 6, 0},
  };
  // The pointer's first report only tells where it is; it carries no travel.
  console.mouse_at(40, 12);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.script(console);
    const int bells = console.bells();
    EXPECT_EQ(pick(items, k.start), k.picked);
    EXPECT_EQ(item_on(1), k.first_shown);
    EXPECT_EQ(bar_row(), k.bar);
    EXPECT_EQ(console.bells() - bells, k.bells);
  }
}

TEST_F(Pick, MouseDoesNotWrapAShortList) {
  const std::vector<std::string> items = {"", "Alpha", "Beta", "Gamma"};
  console.mouse_at(40, 12).mouse_move(0, -1).key(Up).mouse_move(0, 2).click(1);
  EXPECT_EQ(pick(items, 1), 3) << "the mouse up is ignored, the key Up wraps, the mouse down at the end is ignored";
  EXPECT_EQ(console.bells(), 0);
}

}  // namespace
