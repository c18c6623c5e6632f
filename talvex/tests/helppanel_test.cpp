// The help panel on the screen: what each page puts in rows 9 to 23, the clearing of the
// rows a page leaves unused, the colours, and that nothing outside the panel's cells is
// touched. The screen is filled with a known pattern first, so every stray write shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/helppanel.h"
#include "talvex/textout.h"
#include "testbench/screen_rig.h"
#include "tools/helpsource.h"

namespace {

constexpr uint8_t PatternAttr = 0x1F;

class HelpPanelTest : public ::testing::Test, protected testbench::ScreenRig {
 protected:
  HelpPanelTest() {
    ResetTables();
    FillCatalogueTables();
    ResetHelpPanel();
    ResetTextOut();
    FillPattern();
  }

  void FillPattern() {
    uint8_t* video = machine.video();
    for (int cell = 0; cell < pc::ScreenCells; ++cell) {
      video[cell * 2] = static_cast<uint8_t>('A' + cell % 26);
      video[cell * 2 + 1] = PatternAttr;
    }
  }

  // The page's lines as the panel must show them: from the plain source, so that the
  // expectation does not go through the program's own unpacking.
  static std::vector<std::string> ShownLines(const std::string& name) {
    static const std::vector<HelpSourcePage> pages = [] {
      std::ifstream in(std::string(TALVEN_SOURCE_DIR) + "/talvex/help_pages.txt", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      std::vector<std::string> names;
      for (const auto& entry : Catalogue) names.emplace_back(entry.name);
      return ReadHelpSource(text.str(), "help_pages.txt", names);
    }();
    for (const auto& page : pages) {
      if (page.name != name) continue;
      std::vector<std::string> lines;
      for (const auto& line : page.lines) lines.push_back(line.text);
      return lines;
    }
    return {};
  }

  // Rows 9 to 23, columns 3 to 63 hold the page's lines padded with blanks to 61, all
  // yellow on light grey; every other cell still holds the pattern.
  static void ExpectPanel(const pc::Frame& screen, const std::vector<std::string>& lines) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const bool panel = row >= 9 && row <= 23 && column >= 3 && column <= 63;
        if (panel) continue;
        const int cell = (row - 1) * 80 + column - 1;
        ASSERT_EQ(screen.character(row, column), static_cast<uint8_t>('A' + cell % 26))
            << "row " << row << " column " << column;
        ASSERT_EQ(screen.attribute(row, column), PatternAttr) << "row " << row << " column " << column;
      }
    }
    for (int n = 1; n <= 15; ++n) {
      std::string expected = n <= static_cast<int>(lines.size()) ? lines[n - 1] : "";
      expected.resize(61, ' ');
      EXPECT_EQ(testbench::frame_text(screen, n + 8, 3, 61), expected) << "position " << n;
      for (int column = 3; column <= 63; ++column)
        ASSERT_EQ(screen.attribute(n + 8, column), 0x7E) << "position " << n << " column " << column;
    }
  }
};

TEST_F(HelpPanelTest, EveryPageShowsItsTextAndTouchesOnlyThePanel) {
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    SCOPED_TRACE(RowName[row]);
    FillPattern();
    SHOWHELP(row);
    const std::vector<std::string> lines = ShownLines(RowName[row]);
    ASSERT_GE(lines.size(), 3u);
    ExpectPanel(screen(), lines);
  }
}

TEST_F(HelpPanelTest, ShortPageAfterLongOneLeavesTheLowerRowsCleared) {
  int16_t longest = FirstVariableRow;
  int16_t shortest = FirstVariableRow;
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    if (ShownLines(RowName[row]).size() > ShownLines(RowName[longest]).size()) longest = row;
    if (ShownLines(RowName[row]).size() < ShownLines(RowName[shortest]).size()) shortest = row;
  }
  ASSERT_LT(ShownLines(RowName[shortest]).size(), 15u);
  SHOWHELP(longest);
  SHOWHELP(shortest);
  ExpectPanel(screen(), ShownLines(RowName[shortest]));
  EXPECT_EQ(text(23, 3, 61), std::string(61, ' '));
  // The slots keep the stored form; the unused ones are 60 blanks.
  EXPECT_EQ(HelpPanel.HelpLine[15], std::string(60, ' '));
}

TEST_F(HelpPanelTest, RuleLineIsYellowOnLightGreyBoxCharacters) {
  const int16_t row = FindRow("osmode");
  ASSERT_GT(row, 0);
  SHOWHELP(row);
  const std::vector<std::string> lines = ShownLines("osmode");
  int rule = 0;
  for (int n = 1; n <= static_cast<int>(lines.size()); ++n)
    if (lines[n - 1][0] == '\xC4') rule = n;
  ASSERT_GT(rule, 0);
  EXPECT_EQ(text(rule + 8, 3, 60), std::string(60, '\xC4'));
  EXPECT_EQ(attribute(rule + 8, 3), 126);
  EXPECT_EQ(attribute(rule + 8, 62), 126);
  EXPECT_EQ(text(rule + 8, 63, 1), " ");
}

TEST_F(HelpPanelTest, PlainHeaderIsShownAsStored) {
  const int16_t row = FindRow("coords");
  SHOWHELP(row);
  bool found = false;
  for (int n = 1; n <= 15; ++n) found |= text(n + 8, 3, 61) == "value   meaning" + std::string(46, ' ');
  EXPECT_TRUE(found);
}

TEST_F(HelpPanelTest, SamePageTwiceGivesTheSameScreen) {
  const int16_t row = FindRow("pdmode");
  SHOWHELP(row);
  const pc::Frame first = screen();
  SHOWHELP(row);
  EXPECT_EQ(screen().cells, first.cells);
}

TEST_F(HelpPanelTest, NameWithoutAPageClearsAllFifteenRows) {
  const int16_t row = FindRow("aflags");
  SHOWHELP(row);
  RowName[row] = "nosuchvar";
  SHOWHELP(row);
  ExpectPanel(screen(), {});
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(HelpPanel.HelpLine[n], std::string(60, ' '));
}

}  // namespace
