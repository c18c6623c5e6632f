// The programs inside GNU screen (Debian's screen 4.9), itself in a tmux pane standing for
// the user's terminal, with the window's own TERM=screen and with TERM=screen-256color:
// Esc reaches both programs (screen holds a lone Esc back while a mouse mode is on, so
// there is no mouse inside it); the surround of a larger terminal is black although
// screen erases in its default colours (no bce); the help panel keeps its contrast where
// the terminal has only 8 or 16 colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testbench/screen_session.h"
#include "testbench/process.h"
#include "testbench/tmux.h"

namespace {

namespace fs = std::filesystem;
using testbench::process::eventually;
using Rows = std::vector<std::vector<testbench::tmux::Cell>>;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";
const std::string Talguide = TALVEN_BINARY_DIR "/talguide/talguide";
const std::string SampleValues = TALVEN_SOURCE_DIR "/autocad/talvex.dat";

// The window's TERM: screen's own, then the one users set for 256 colours.
const char* const WindowTerms[] = {"", "TERM=screen-256color"};

// A program in screen's window, started from a folder with the sample values.
struct InScreen {
  testbench::screen::Session screen;
  explicit InScreen(const std::string& program, const std::string& term, int columns = 80, int rows = 25) {
    const std::string work = screen.terminal().dir() + "/work";
    fs::create_directory(work);
    fs::copy_file(SampleValues, work + "/talvex.dat");
    screen.start("cd " + testbench::shell::quote(work) + "; env LANG=C.UTF-8 " + term + " " + testbench::shell::quote(program) +
                     "; echo \"EXIT $?\"; exec sleep 600",
                 columns, rows);
  }
  testbench::tmux::Pane& pane() { return screen.terminal(); }
  // The terminal's cells, blanks at the ends of rows too (-N).
  Rows cells() { return testbench::tmux::cells_of(testbench::tmux::from_line_drawing(pane().tmux("capture-pane -p -e -N -t probe"))); }
  // The text of the screen's row and columns (1-based), the screen at (left, top).
  std::string text(int row, int column, int count, int left = 0, int top = 0) {
    return testbench::tmux::text_of(cells(), row, column, count, left, top);
  }
  bool ready(int left = 0, int top = 0) {
    return eventually([&] { return text(10, 68, 11, left, top) == "* INDEX **" + std::string("\u2502"); });
  }
  // A row of the list shows `name`.
  bool listed(const std::string& name) {
    return eventually([&] {
      for (int row = 9; row <= 23; ++row) {
        if (text(row, 67, static_cast<int>(name.size())) == name) return true;
      }
      return false;
    });
  }
};

TEST(GnuScreen, EscLeavesTheEditingWindowAndEndsTalguide) {
  REQUIRE_TMUX();
  REQUIRE_SCREEN();
  for (const char* term : WindowTerms) {
    InScreen s(Talvex, term);
    ASSERT_TRUE(s.ready()) << term << "\n" << s.pane().screen();
    s.pane().keys("c");
    ASSERT_TRUE(s.listed("chamfera")) << term << "\n" << s.pane().screen();
    s.pane().keys("Enter");
    ASSERT_TRUE(eventually([&] { return s.text(3, 49, 8) == "chamfera"; })) << term << "\n" << s.pane().screen();
    s.pane().keys("Enter");
    ASSERT_TRUE(eventually([&] { return s.text(12, 37, 8) == "chamfera"; })) << term << "\n" << s.pane().screen();
    s.pane().keys("Escape");
    EXPECT_TRUE(eventually([&] { return s.text(12, 37, 8) != "chamfera"; }))
        << term << ": the editing window stayed\n" << s.pane().screen();

    InScreen guide(Talguide, term);
    ASSERT_TRUE(guide.pane().shows("documentation")) << term << "\n" << guide.pane().screen();
    guide.pane().keys("Escape");
    EXPECT_TRUE(guide.pane().shows("EXIT 0")) << term << ": TALGUIDE did not end\n" << guide.pane().screen();
  }
}

// 120 x 40 from the start, and 80 x 25 grown to it: the 80 x 25 screen at (20, 7), every
// cell around it black.
TEST(GnuScreen, MarginsOfALargerTerminalAreBlack) {
  REQUIRE_TMUX();
  REQUIRE_SCREEN();
  for (const char* term : WindowTerms) {
    for (const bool grown : {false, true}) {
      InScreen s(Talvex, term, grown ? 80 : 120, grown ? 25 : 40);
      if (grown) {
        ASSERT_TRUE(s.ready()) << term << "\n" << s.pane().screen();
        s.pane().tmux("resize-window -t probe -x 120 -y 40");
      }
      ASSERT_TRUE(s.ready(20, 7)) << term << "\n" << s.pane().screen();
      std::string wrong;
      // The surround is drawn with the screen, after it: the last row's last cell says
      // when it is all there.
      eventually([&] {
        const Rows pane = s.cells();
        return pane.size() >= 40 && pane[39].size() >= 120 && pane[39][119].bg == 0;
      });
      const Rows pane = s.cells();
      for (size_t r = 0; r < 40; ++r) {
        for (size_t c = 0; c < 120; ++c) {
          const bool inside = r >= 7 && r < 32 && c >= 20 && c < 100;
          const bool black = r < pane.size() && c < pane[r].size() && pane[r][c].bg == 0 && pane[r][c].glyph == " ";
          if (!inside && !black && wrong.size() < 200) wrong += " " + std::to_string(r) + "," + std::to_string(c);
        }
      }
      EXPECT_EQ(wrong, "") << term << (grown ? " grown" : "") << ": not black\n" << s.pane().screen();
    }
  }
}

// The help panel's 7Eh, yellow on light grey: where screen's entry says 8 or 16 colours,
// dark grey on light grey (bold black with 8), since xterm's yellow on its light grey is
// 1.17 : 1 against the CGA's 2.2 : 1; with 256 colours the CGA's own, 227 on 248.
TEST(GnuScreen, HelpPanelPensKeepTheirContrast) {
  REQUIRE_TMUX();
  REQUIRE_SCREEN();
  const struct {
    const char* term;
    testbench::tmux::Cell pen;
  } cases[] = {
      {"", {" ", 0, 7, true}},
      {"TERM=screen-16color", {" ", 8, 7}},
      {"TERM=screen-256color", {" ", testbench::tmux::TerminalColour[14], testbench::tmux::TerminalColour[7]}},
  };
  for (const auto& c : cases) {
    InScreen s(Talvex, c.term);
    ASSERT_TRUE(s.ready()) << c.term << "\n" << s.pane().screen();
    s.pane().keys("c");
    ASSERT_TRUE(s.listed("chamfera")) << c.term << "\n" << s.pane().screen();
    s.pane().keys("Enter");
    // The page's first line, and the window's title.
    ASSERT_TRUE(eventually([&] { return s.text(9, 3, 1) != " "; })) << c.term << "\n" << s.pane().screen();
    const Rows pane = s.cells();
    for (const auto& [row, column] : {std::pair{8, 2}, std::pair{6, 30}}) {
      testbench::tmux::Cell cell = pane.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
      EXPECT_NE(cell.glyph, " ") << c.term << " " << row << "," << column;
      cell.glyph = " ";
      EXPECT_EQ(cell.fg, c.pen.fg) << c.term << " " << row << "," << column;
      EXPECT_EQ(cell.bg, c.pen.bg) << c.term << " " << row << "," << column;
      EXPECT_EQ(cell.bold, c.pen.bold) << c.term << " " << row << "," << column;
    }
  }
}

}  // namespace
