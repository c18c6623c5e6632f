// The programs on terminals as people have them: 80 x 24 (the screen's last row left out,
// and back when the terminal grows), a large terminal with the screen at its centre, a
// locale that is not UTF-8 (not one byte of 80h or more reaches the terminal), the PC's
// own colours on a 256-colour terminal. (That no dialog of TALVEX needs the row that
// 80 x 24 leaves out is shown through the scripted console, with the program's tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/layout.h"
#include "testbench/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testbench::tmux::Cell;
using testbench::tmux::trimmed;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";
const std::string Talguide = TALVEN_BINARY_DIR "/talguide/talguide";

using Rows = std::vector<std::vector<Cell>>;

// The screen's cells (80 x 25 at most) where the screen's top left is at (left, top) of
// the pane, with the running clock (rows 3 and 4, columns 12-21) left out.
Rows screen_at(const Rows& pane, int left, int top, int rows = 25) {
  Rows out(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      const size_t pr = static_cast<size_t>(top + r), pc_ = static_cast<size_t>(left + c);
      Cell cell = pr < pane.size() && pc_ < pane[pr].size() ? pane[pr][pc_] : Cell{" "};
      if ((r == 2 || r == 3) && c >= 11 && c <= 20) cell = Cell{};
      out[static_cast<size_t>(r)].push_back(cell);
    }
  }
  return out;
}

// TALVEX in a pane of the given size, in a folder of its own.
class TalvexRun {
 public:
  // `record`: every byte the program sends is kept (sent()), from the first on.
  TalvexRun(int columns, int rows, const std::string& environment = "LANG=C.UTF-8 TERM=tmux-256color",
            bool record = false) {
    s_.run("cd " + testbench::shell::quote(s_.work()) + "; env " + environment + " " + testbench::shell::quote(Talvex),
           "talvex", columns, rows, record ? s_.dir() + "/sent" : "");
  }
  std::string sent() const { return testbench::ReadFileBytes(s_.dir() + "/sent"); }
  testbench::tmux::Pane& pane() { return s_.pane(); }
  testbench::tmux::Session& session() { return s_; }
  std::string work() const { return s_.work(); }
  Rows cells() { return testbench::tmux::cells_of(s_.pane().screen_with_attributes()); }
  // Text of the screen's row and columns (1-based), the screen at (left, top).
  std::string text(int row, int column, int count, int left = 0, int top = 0) {
    return testbench::tmux::text_of(cells(), row, column, count, left, top);
  }
  // The Variables window's bar: the row whose list cells are blue on light grey.
  std::string bar(int left = 0, int top = 0) {
    const Rows rows = cells();
    const layout::Area& items = layout::ListItems;
    for (int row = items.top; row <= items.bottom(); ++row) {
      const size_t pr = static_cast<size_t>(top + row - 1);
      if (pr >= rows.size() || rows[pr].size() < static_cast<size_t>(left + 79)) continue;
      // A cell of the item, in the bar's colours when the item is the bar.
      const Cell& a = rows[pr][static_cast<size_t>(left + items.left)];
      if (a.fg != testbench::tmux::TerminalColour[1] || a.bg != testbench::tmux::TerminalColour[7]) continue;
      return trimmed(text(row, items.left, items.width, left, top));
    }
    return "";
  }
  bool key(const std::string& name, const std::function<bool()>& effect) { return s_.key(name, effect); }
  bool ready(int left = 0, int top = 0) {
    return testbench::process::eventually(
        [&] { return bar(left, top) == "\u250C" + std::string() + Line10 + "\u2510"; });
  }
  bool exited(int status) { return s_.exited(status); }

  static const std::string Line10;

 private:
  testbench::tmux::Session s_;
};

const std::string TalvexRun::Line10 = [] {
  std::string s;
  for (int i = 0; i < 10; ++i) s += "\u2500";
  return s;
}();

std::string motion(int column, int row) {
  return "\x1b[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}

// 80 x 24: the screen without its last row, a variable picked and changed, the last row
// shown while the terminal has 25 rows, END writes the change.
TEST(TerminalScreen, TalvexAt80x24PicksEditsAndEnds) {
  REQUIRE_TMUX();
  TalvexRun s(80, 24);
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  EXPECT_EQ(s.pane().screen().find("Pick a variable"), std::string::npos) << s.pane().screen();

  for (const char* name : {"chamfera", "chamferb", "cmdecho"}) {
    ASSERT_TRUE(s.key("c", [&] { return s.bar() == name; })) << name << "\n" << s.pane().screen();
  }
  ASSERT_TRUE(s.key("Enter", [&] { return trimmed(s.text(3, 49, 16)) == "cmdecho"; })) << s.pane().screen();
  ASSERT_TRUE(s.key("Enter", [&] { return trimmed(s.text(12, 30, 22)) == "cmdecho"; })) << s.pane().screen();
  ASSERT_TRUE(s.session().literal("0", [&] { return trimmed(s.text(14, 31, 20)) == "0"; })) << s.pane().screen();
  ASSERT_TRUE(s.key("Enter", [&] { return trimmed(s.text(4, 49, 30)) == "0"; })) << s.pane().screen();

  // The last row while the terminal has it, gone again after.
  s.pane().tmux("resize-window -t probe -x 80 -y 25");
  EXPECT_TRUE(s.pane().shows("Pick a variable for its help")) << s.pane().screen();
  s.pane().tmux("resize-window -t probe -x 80 -y 24");
  EXPECT_TRUE(testbench::process::eventually([&] {
    return s.pane().screen().find("Pick a variable") == std::string::npos;
  })) << s.pane().screen();

  ASSERT_TRUE(s.key("Home", [&] { return s.ready(); }));
  for (int i = 1; i < EndRow; ++i) {
    const std::string before = s.bar();
    ASSERT_TRUE(s.key("Down", [&] { return s.bar() != before && !s.bar().empty(); })) << s.pane().screen();
  }
  ASSERT_NE(s.bar().find("END"), std::string::npos) << s.pane().screen();
  ASSERT_TRUE(s.key("Enter", [&] { return s.pane().screen().find("Okay to save changes ?") != std::string::npos; }))
      << s.pane().screen();
  ASSERT_TRUE(s.session().press("Enter"));
  ASSERT_TRUE(s.exited(0)) << s.pane().screen();
  EXPECT_NE(testbench::ReadFileBytes(s.work() + "/$$$.lsp").find("(setvar \"cmdecho\" 0)"), std::string::npos);
}

// TALGUIDE's rows at 80 x 24 are those it shows at 80 x 25; it pages and ends there.
TEST(TerminalScreen, TalguideAt80x24PagesAndEnds) {
  REQUIRE_TMUX();
  std::vector<Rows> pages[2];
  const int heights[2] = {25, 24};
  const int runs[2] = {0, 1};
  testbench::process::each_at_once(runs, [&](const int i) {
    testbench::tmux::Session s;
    testbench::tmux::Pane& pane = s.pane();
    s.run("env LANG=C.UTF-8 TERM=tmux-256color " + testbench::shell::quote(Talguide), "talguide", 80, heights[i]);
    for (int page = 0; page < 3; ++page) {
      if (page > 0) {
        ASSERT_TRUE(s.press("PageDown")) << pane.screen();
      }
      Rows shown;
      int same = 0;  // captures in a row that found `shown`
      // The page once it stops changing: the same in five captures in a row, a tenth of a
      // second and more, for two may fall within one step of the opening slide. The blank
      // screen before the first page is drawn in the program's colours, so it is told by
      // its characters.
      ASSERT_TRUE(testbench::process::eventually([&] {
        const Rows now = screen_at(testbench::tmux::cells_of(pane.screen_with_attributes()), 0, 0, 24);
        const bool blank = std::all_of(now.begin(), now.end(), [](const std::vector<Cell>& row) {
          return std::all_of(row.begin(), row.end(), [](const Cell& cell) { return cell.glyph == " "; });
        });
        same = now == shown ? same + 1 : 1;
        const bool steady = same >= 5 && !blank && (pages[i].empty() || now != pages[i].back());
        shown = now;
        return steady;
      })) << heights[i]
          << " rows, page " << page << ":\n"
          << pane.screen();
      pages[i].push_back(shown);
    }
    ASSERT_TRUE(s.press("Escape"));
    EXPECT_TRUE(s.exited(0)) << pane.screen();
  });
  EXPECT_TRUE(pages[0] == pages[1]);
}

// 132 x 43: the 80 x 25 screen, cell for cell, at (26, 9), blank around; the mouse is
// read relative to it.
TEST(TerminalScreen, LargeTerminalShowsTheScreenCentred) {
  REQUIRE_TMUX();
  TalvexRun s(80, 25);
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  const Rows exact = screen_at(s.cells(), 0, 0);
  s.pane().tmux("resize-window -t probe -x 132 -y 43");
  ASSERT_TRUE(testbench::process::eventually([&] { return screen_at(s.cells(), 26, 9) == exact; }))
      << s.pane().screen();
  const Rows pane = s.cells();
  for (size_t r = 0; r < 43; ++r) {
    for (size_t c = 0; r < pane.size() && c < pane[r].size(); ++c) {
      const bool inside = r >= 9 && r < 34 && c >= 26 && c < 106;
      if (!inside) {
        EXPECT_EQ(pane[r][c].glyph, " ") << r << "," << c;
      }
    }
  }
  // The pointer from the menu's top row down fourteen rows: the bar on the fourth variable.
  EXPECT_TRUE(s.session().literal(motion(26 + 70, 9 + 9) + motion(26 + 70, 9 + 23),
                                  [&] { return s.bar(26, 9) == std::string(Catalogue[3].name); }))
      << s.pane().screen();
}

// LC_ALL=C: no byte of 80h or more reaches the terminal; the single lines come through
// the line-drawing set, the double ones as = and |.
TEST(TerminalScreen, NonUtf8LocaleSendsNoByteAbove7Fh) {
  REQUIRE_TMUX();
  TalvexRun s(80, 25, "LC_ALL=C TERM=tmux-256color", true);
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(s.key("Down", [&] { return s.bar().find("INDEX") != std::string::npos; })) << s.pane().screen();
  const std::string bytes = s.sent();
  ASSERT_GT(bytes.size(), 2000u);
  size_t high = 0;
  for (const char c : bytes) high += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(s.pane().line(1), "+" + std::string(24, '=') + "+" + std::string(53, '=') + "+");
  EXPECT_EQ(s.text(3, 1, 1), "|");
}

// On a 256-colour terminal the help panel's 7Eh is the CGA's yellow on light grey, the
// palette's entries 227 (FFFF5F) and 248 (A8A8A8), not the terminal's own 11 and 7.
TEST(TerminalScreen, HelpPanelInTheCgasColoursOn256Colours) {
  REQUIRE_TMUX();
  TalvexRun s(80, 25, "LANG=C.UTF-8 TERM=tmux-256color", true);
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(testbench::process::eventually([&] { return s.sent().find("Help") != std::string::npos; }));
  const std::string bytes = s.sent();
  EXPECT_NE(bytes.find("38;5;227;48;5;248m"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[93;47m"), std::string::npos);
}

// TERM=xterm, xterm's own default, says 8 colours of xterm's 256: TALVEX asks the
// terminal (XTGETTCAP for Co, OSC 4 for palette entry 255), keeps the entry's 8 while no answer or an answer of 16
// comes, and on an answer of 256, however late, draws everything again in the CGA's
// colours from the 256-colour palette. The answers are no keys: the bar stays where it is.
TEST(TerminalScreen, TerminalThatAnswers256ColoursIsRepaintedInTheCgasColours) {
  REQUIRE_TMUX();
  TalvexRun s(80, 25, "LANG=C.UTF-8 TERM=xterm", true);
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(testbench::process::eventually([&] { return s.sent().find("Help") != std::string::npos; }));
  EXPECT_NE(s.sent().find("\x1bP+q436f\x1b\\"), std::string::npos) << "the colour count was not asked";
  EXPECT_NE(s.sent().find("\x1b]4;255;?\x1b\\"), std::string::npos) << "palette entry 255 was not asked";
  const std::string bar = s.bar();
  // The help panel's 7Eh: yellow as bold brown on light grey, in the entry's 8 colours.
  const auto help_cell = [&] { return s.cells().at(11).at(2); };
  EXPECT_TRUE(help_cell().bold);
  EXPECT_EQ(help_cell().bg, 7);

  s.pane().literal("\x1bP1+r436f=3136\x1b\\");
  ASSERT_TRUE(s.key("Down", [&] { return s.bar() != bar; })) << s.pane().screen();
  const std::string second = s.bar();
  EXPECT_EQ(s.sent().find("38;5;"), std::string::npos) << "16 colours are the entry's own";

  s.pane().literal("\x1bP1+r436f=323536\x1b\\");
  ASSERT_TRUE(testbench::process::eventually([&] { return s.sent().find("38;5;227;48;5;248m") != std::string::npos; }));
  ASSERT_TRUE(testbench::process::eventually([&] { return !help_cell().bold; })) << s.pane().screen();
  EXPECT_EQ(help_cell().fg, testbench::tmux::TerminalColour[14]);
  EXPECT_EQ(help_cell().bg, testbench::tmux::TerminalColour[7]);
  EXPECT_EQ(s.bar(), second) << "an answer moved the bar";
}

}  // namespace
