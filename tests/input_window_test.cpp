// The input window in a real terminal: input_probe runs in a tmux pane, the test opens the
// window, types into the field with send-keys one key at a time (GETKEY throws away keys
// typed ahead, as on the PC), and reads back the pane, the cursor and the value returned.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testbench/tmux_session.h"

namespace {

using testbench::tmux::Cell;
using testbench::tmux::TerminalColour;

const std::string InputProbe = TALVEN_BINARY_DIR "/tests/input_probe";

// Screen rows 1 to 24 as cells; row 25 is the probe's status line.
std::vector<std::vector<Cell>> known_rows(testbench::tmux::Pane& pane) {
  std::vector<std::vector<Cell>> rows = testbench::tmux::cells_of(pane.screen_with_attributes());
  rows.resize(24);
  return rows;
}

class InputSession {
 public:
  // The probe with its known screen, waiting for the key that opens the window.
  bool start(const std::string& value) {
    s_.run("env LANG=C.UTF-8 TERM=tmux-256color " + testbench::shell::quote(InputProbe) + " " +
               testbench::shell::quote(result_path()) + " " + testbench::shell::quote(value),
           "input_probe");
    return s_.shows("READY");
  }

  testbench::tmux::Pane& pane() { return s_.pane(); }
  std::string result_path() const { return s_.dir() + "/result"; }
  // A key once the probe reads, whose effect the test waits for.
  bool press(const std::string& name) { return s_.press(name); }
  // The probe blocked reading, nothing typed left unread.
  bool reading() { return s_.wait_reading(); }

  // `count` glyphs of a 1-based screen row from a 1-based column.
  std::string text(int row, int column, int count) {
    const auto rows = testbench::tmux::cells_of(s_.pane().screen_with_attributes());
    std::string s;
    for (int c = column; c < column + count; ++c) s += rows.at(row - 1).at(c - 1).glyph;
    return s;
  }
  std::string field() { return text(14, 31, 20); }
  int cursor_column() { return std::stoi(s_.pane().flag("cursor_x")) + 1; }
  int cursor_row() { return std::stoi(s_.pane().flag("cursor_y")) + 1; }

  // One key, then wait until the field shows `shown` with the cursor on `column`.
  bool key(const std::string& name, const std::string& shown, int column) {
    return s_.key(name, settled(shown, column));
  }
  bool type(const std::string& character, const std::string& shown, int column) {
    return s_.literal(character, settled(shown, column));
  }

 private:
  std::function<bool()> settled(const std::string& shown, int column) {
    const std::string padded = shown + std::string(20 - shown.size(), ' ');
    return [this, padded, column] { return field() == padded && cursor_column() == column; };
  }

  testbench::tmux::Session s_;
};

TEST(InputWindowInTerminal, EditingSessionReturnsTheTypedTextAndGivesTheScreenBack) {
  REQUIRE_TMUX();
  InputSession session;
  ASSERT_TRUE(session.start("  1.5  ")) << session.pane().screen();
  const auto before = known_rows(session.pane());

  ASSERT_TRUE(session.press("Space"));
  ASSERT_TRUE(session.pane().shows("ANGDIR")) << session.pane().screen();
  ASSERT_TRUE(testbench::process::eventually([&] { return session.field() == "1.5" + std::string(17, ' '); }));

  // The box: rows 11 to 15, columns 29 to 52; the name centred on row 12, the divider on
  // row 13, the field on row 14 from column 31 to 50.
  EXPECT_EQ(session.text(11, 29, 24), "╔══════════════════════╗");
  EXPECT_EQ(session.text(12, 29, 24), "║        ANGDIR        ║");
  EXPECT_EQ(session.text(13, 29, 24), "╠══════════════════════╣");
  EXPECT_EQ(session.text(14, 29, 2), "║ ");
  EXPECT_EQ(session.text(14, 51, 2), " ║");
  EXPECT_EQ(session.text(15, 29, 24), "╚══════════════════════╝");
  EXPECT_EQ(session.cursor_row(), 14);
  EXPECT_EQ(session.cursor_column(), 31);

  // Attribute 87 (light grey on magenta) for the window, 117 (magenta on light grey) for
  // the field, the shadow's dark grey down-left.
  const auto shown = testbench::tmux::cells_of(session.pane().screen_with_attributes());
  for (int c = 29; c <= 52; ++c) {
    const Cell& cell = shown[13][static_cast<size_t>(c - 1)];
    const bool in_field = c >= 31 && c <= 50;
    EXPECT_EQ(cell.fg, TerminalColour[in_field ? 5 : 7]) << "column " << c;
    EXPECT_EQ(cell.bg, TerminalColour[in_field ? 7 : 5]) << "column " << c;
  }
  EXPECT_EQ(shown[11][26].fg, TerminalColour[8]);
  EXPECT_EQ(shown[15][26].fg, TerminalColour[8]);
  EXPECT_EQ(shown[15][49].fg, TerminalColour[8]);
  EXPECT_EQ(shown[15][26].glyph, before[15][26].glyph) << "a shadow leaves the characters readable";

  EXPECT_TRUE(session.key("End", "1.5", 34));
  EXPECT_TRUE(session.type("2", "1.52", 35));
  EXPECT_TRUE(session.type("5", "1.525", 36));
  EXPECT_TRUE(session.key("Left", "1.525", 35));
  EXPECT_TRUE(session.key("Left", "1.525", 34));
  EXPECT_TRUE(session.type("x", "1.5x25", 35));
  EXPECT_TRUE(session.key("BSpace", "1.525", 34));
  EXPECT_TRUE(session.key("Home", "1.525", 31));
  EXPECT_TRUE(session.key("DC", ".525", 31));
  EXPECT_TRUE(session.type("0", "0.525", 32));
  EXPECT_TRUE(session.key("End", "0.525", 36));
  EXPECT_TRUE(session.type(" ", "0.525 ", 37));
  ASSERT_TRUE(session.press("Enter"));

  ASSERT_TRUE(session.pane().shows("DONE accepted=1 value=[0.525]")) << session.pane().screen();
  const auto after = known_rows(session.pane());
  int differing = 0;
  for (size_t r = 0; r < before.size(); ++r) {
    for (size_t c = 0; c < 80; ++c) differing += before[r].at(c) == after[r].at(c) ? 0 : 1;
  }
  EXPECT_EQ(differing, 0) << "every cell of rows 1 to 24 is as it was";

  ASSERT_TRUE(session.press("Space"));
  ASSERT_TRUE(session.pane().shows("EXIT 0")) << session.pane().screen();
  EXPECT_EQ(testbench::ReadFileBytes(session.result_path()), "1\n0.525\n");
}

TEST(InputWindowInTerminal, EscGivesBackTheStartingValueAsItCame) {
  REQUIRE_TMUX();
  InputSession session;
  ASSERT_TRUE(session.start(" abc ")) << session.pane().screen();
  ASSERT_TRUE(session.press("Space"));
  ASSERT_TRUE(session.pane().shows("ANGDIR")) << session.pane().screen();
  EXPECT_TRUE(session.type("x", "x", 32)) << "the first key replaces the value";
  EXPECT_TRUE(session.type("y", "xy", 33));
  ASSERT_TRUE(session.press("Escape"));
  ASSERT_TRUE(session.pane().shows("DONE accepted=0 value=[ abc ]")) << session.pane().screen();
  ASSERT_TRUE(session.press("Space"));
  ASSERT_TRUE(session.pane().shows("EXIT 0")) << session.pane().screen();
  EXPECT_EQ(testbench::ReadFileBytes(session.result_path()), "0\n abc \n");
}

// DOS's end-of-file byte in a paste (Ctrl-Z, the tty's suspend character): inside the
// paste's brackets it is no job-control key. Nothing stops; the rest of the paste is kept.
TEST(InputWindowInTerminal, CtrlZInsideAPasteStopsNothingAndLosesNothing) {
  REQUIRE_TMUX();
  InputSession session;
  ASSERT_TRUE(session.start("")) << session.pane().screen();
  ASSERT_TRUE(session.press("Space"));
  ASSERT_TRUE(session.pane().shows("ANGDIR")) << session.pane().screen();
  ASSERT_TRUE(session.reading());
  session.pane().tmux("set-buffer -b talven " + testbench::shell::quote("12\x1a"
                                                                        "34"));
  session.pane().tmux("paste-buffer -p -b talven -t probe");
  ASSERT_TRUE(testbench::process::eventually([&] { return session.field() == "1234" + std::string(16, ' '); }))
      << session.pane().screen();
  ASSERT_TRUE(session.press("Enter"));
  ASSERT_TRUE(session.pane().shows("DONE accepted=1 value=[1234]")) << session.pane().screen();
  ASSERT_TRUE(session.press("Space"));
  ASSERT_TRUE(session.pane().shows("EXIT 0")) << session.pane().screen();
}

}  // namespace
