// The terminal console for real: console_probe runs in a tmux pane on a private server,
// the test types at it with send-keys and reads the pane back with capture-pane, the
// pane's flags and the tty's modes (stty -g before and after the run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testbench/tmux.h"

namespace {

const std::string Probe = TALVEN_BINARY_DIR "/tests/console_probe";

using namespace testbench::tmux;
using testbench::process::eventually;

// The probe between two snapshots of the tty's modes; the pane stays afterwards. True
// once the probe shows its screen.
bool start_probe(Pane& pane, const std::string& environment) {
  pane.start_with_snapshots("trap true INT; env LANG=C.UTF-8 " + environment + " " + Probe);
  return pane.shows("READY");
}

int probe_pid(Pane& pane) {
  const std::string s = pane.screen();
  const size_t at = s.find("PID ");
  return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 4);
}

TEST(TerminalConsole, ShowsBoxCharactersSixteenColoursOnEightBackgroundsAndBlink) {
  REQUIRE_TMUX();
  Pane pane;
  ASSERT_TRUE(start_probe(pane, "TERM=tmux-256color")) << pane.screen();
  EXPECT_EQ(pane.line(0), "BOX ┌─┬─┐│├┼┤└┴┘╔═╦╗║╠╬╣╚╩╝░▒▓█↑↓•☺♥⌂");
  EXPECT_NE(pane.screen().find("COLOUR  MOUSE"), std::string::npos);

  const auto cells = cells_of(pane.screen_with_attributes());
  ASSERT_GE(cells.size(), 12u);
  for (int bg = 0; bg < 8; ++bg) {
    ASSERT_GE(cells[2 + bg].size(), 20u);
    for (int fg = 0; fg < 16; ++fg) {
      const Cell& cell = cells[2 + bg][4 + fg];
      EXPECT_EQ(cell.glyph, std::string(1, "0123456789ABCDEF"[fg]));
      EXPECT_EQ(cell.fg, TerminalColour[fg]) << "fg " << fg << " bg " << bg;
      EXPECT_EQ(cell.bg, TerminalColour[bg]) << "fg " << fg << " bg " << bg;
      EXPECT_FALSE(cell.bold || cell.blink) << "fg " << fg << " bg " << bg;
    }
  }
  // CEh: bright yellow on red, blinking.
  const Cell& blink = cells[10][0];
  EXPECT_TRUE(blink.blink);
  EXPECT_EQ(blink.fg, 11);
  EXPECT_EQ(blink.bg, 1);
}

TEST(TerminalConsole, EightColourTerminalShowsBrightForegroundsAsBold) {
  REQUIRE_TMUX();
  Pane pane;
  ASSERT_TRUE(start_probe(pane, "TERM=screen")) << pane.screen();
  const auto cells = cells_of(pane.screen_with_attributes());
  ASSERT_GE(cells.size(), 4u);
  ASSERT_GE(cells[3].size(), 20u);
  const Cell& dim = cells[3][4 + 0x1];     // 11h: blue on blue
  const Cell& bright = cells[3][4 + 0xE];  // 1Eh: yellow on blue
  EXPECT_EQ(dim.fg, 4);
  EXPECT_FALSE(dim.bold);
  EXPECT_EQ(bright.fg, 3);
  EXPECT_TRUE(bright.bold);
  EXPECT_EQ(bright.bg, 4);
}

TEST(TerminalConsole, NoColourGivesTheMonochromeAdaptersAttributes) {
  REQUIRE_TMUX();
  Pane pane;
  ASSERT_TRUE(start_probe(pane, "TERM=tmux-256color NO_COLOR=1")) << pane.screen();
  EXPECT_NE(pane.screen().find("MONO"), std::string::npos);
  // 07h normal, 0Fh bright, 70h reverse, 01h underline, 87h blink, 00h not shown (the
  // pane's capture drops the blank at the line's end).
  EXPECT_EQ(pane.line(11), "ATTR NBRUK");
  const auto cells = cells_of(pane.screen_with_attributes());
  ASSERT_GE(cells.size(), 12u);
  ASSERT_GE(cells[11].size(), 10u);
  const Cell* c = &cells[11][5];
  EXPECT_FALSE(c[0].bold || c[0].reverse || c[0].underline || c[0].blink);
  EXPECT_TRUE(c[1].bold);
  EXPECT_TRUE(c[2].reverse);
  EXPECT_TRUE(c[3].underline);
  EXPECT_TRUE(c[4].blink);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c[i].fg, -1) << i;
    EXPECT_EQ(c[i].bg, -1) << i;
  }
}

TEST(TerminalConsole, KeysArriveAsThePcsKeyCodes) {
  REQUIRE_TMUX();
  Pane pane;
  ASSERT_TRUE(start_probe(pane, "TERM=tmux-256color")) << pane.screen();
  const struct {
    const char* key;  // tmux key name, or text with -l when `literal`
    bool literal;
    const char* code;
  } cases[] = {
      {"Up", false, "4800"},   {"Down", false, "5000"},  {"Left", false, "4B00"},   {"Right", false, "4D00"},
      {"PPage", false, "4900"}, {"NPage", false, "5100"}, {"Home", false, "4700"},  {"End", false, "4F00"},
      {"IC", false, "5200"},   {"DC", false, "5300"},    {"F1", false, "3B00"},    {"F5", false, "3F00"},
      {"F10", false, "4400"},  {"F12", false, "8600"},   {"BTab", false, "0F00"},  {"Enter", false, "000D"},
      {"BSpace", false, "0008"}, {"Tab", false, "0009"}, {"Escape", false, "001B"}, {"a", true, "0061"},
      {"é", true, "0082"},     {"│", true, "00B3"},
  };
  int count = 0;
  for (const auto& c : cases) {
    if (c.literal) {
      pane.literal(c.key);
    } else {
      pane.keys(c.key);
    }
    char expected[32];
    std::snprintf(expected, sizeof expected, "KEY #%03d %s", ++count, c.code);
    EXPECT_TRUE(pane.shows(expected, 4.0)) << c.key << " wanted " << expected << ":\n" << pane.line(24);
  }
}

TEST(TerminalConsole, MouseReportsArriveAsCellsAndButtons) {
  REQUIRE_TMUX();
  Pane pane;
  ASSERT_TRUE(start_probe(pane, "TERM=tmux-256color")) << pane.screen();
  EXPECT_EQ(pane.flag("mouse_any_flag"), "1");
  EXPECT_EQ(pane.flag("mouse_sgr_flag"), "1");
  const struct {
    const char* report;
    const char* shown;
  } cases[] = {
      {"\x1b[<0;10;5M", "MOUSE #001 9,4 b1 w0"},
      {"\x1b[<32;11;5M", "MOUSE #002 10,4 b1 w0"},
      {"\x1b[<0;11;5m", "MOUSE #003 10,4 b0 w0"},
      {"\x1b[<2;1;1M", "MOUSE #004 0,0 b2 w0"},
      {"\x1b[<2;1;1m", "MOUSE #005 0,0 b0 w0"},
      // Past the PC's screen the pointer stops at its edge.
      {"\x1b[<65;120;40M", "MOUSE #006 79,24 b0 w1"},
  };
  for (const auto& c : cases) {
    pane.literal(c.report);
    EXPECT_TRUE(pane.shows(c.shown, 4.0)) << "wanted " << c.shown << ":\n" << pane.line(24);
  }
}

// Every way out of the run leaves the terminal as it was found, and one that a signal
// took ends with that signal's status.
TEST(TerminalConsole, EveryEndGivesTheTerminalBack) {
  REQUIRE_TMUX();
  const struct {
    const char* how;
    int signal_number;  // sent with kill(2); 0: the keys below
    const char* keys;
    const char* exit_line;
  } cases[] = {
      {"q", 0, "q", "EXIT 0"},
      {"SIGTERM", SIGTERM, nullptr, "EXIT 143"},
      {"SIGHUP", SIGHUP, nullptr, "EXIT 129"},
      {"Ctrl-C", 0, "C-c", "EXIT 130"},
  };
  for (const auto& c : cases) {
    Pane pane;
    ASSERT_TRUE(start_probe(pane, "TERM=tmux-256color")) << c.how << ":\n" << pane.screen();
    const std::string& dir = pane.dir();
    const std::string output = dir + "/output";
    pane.tmux("pipe-pane -t probe " + testbench::shell::quote("cat >> " + output));

    // The run changed all there is to change: alternate screen, mouse, a visible cursor
    // in the insert shape.
    pane.keys("i");
    EXPECT_TRUE(eventually([&] { return pane.flag("cursor_flag") == "1"; })) << c.how;
    EXPECT_TRUE(eventually([&] { return testbench::ReadFileBytes(output).find("\x1b[3 q") != std::string::npos; }))
        << c.how;
    EXPECT_EQ(pane.flag("alternate_on"), "1") << c.how;
    EXPECT_EQ(pane.flag("mouse_any_flag"), "1") << c.how;
    pane.keys("h");
    EXPECT_TRUE(eventually([&] { return pane.flag("cursor_flag") == "0"; })) << c.how;

    if (c.signal_number != 0) {
      const int pid = probe_pid(pane);
      ASSERT_GT(pid, 0) << pane.screen();
      kill(pid, c.signal_number);
    } else {
      pane.keys(c.keys);
    }
    ASSERT_TRUE(pane.shows(c.exit_line)) << c.how << ":\n" << pane.screen();
    ASSERT_TRUE(eventually([&] { return !testbench::ReadFileBytes(dir + "/after").empty(); })) << c.how;
    EXPECT_EQ(testbench::ReadFileBytes(dir + "/after"), testbench::ReadFileBytes(dir + "/before")) << c.how;
    EXPECT_EQ(pane.flag("alternate_on"), "0") << c.how;
    EXPECT_EQ(pane.flag("mouse_any_flag"), "0") << c.how;
    EXPECT_EQ(pane.flag("mouse_sgr_flag"), "0") << c.how;
    EXPECT_EQ(pane.flag("cursor_flag"), "1") << c.how;
    const std::string sent = testbench::ReadFileBytes(output);
    EXPECT_NE(sent.find("\x1b[0 q", sent.find("\x1b[3 q")), std::string::npos) << c.how << ": cursor shape not reset";
  }
}

TEST(TerminalConsole, SmallTerminalShowsANoticeUntilLargeEnough) {
  REQUIRE_TMUX();
  Pane pane;
  ASSERT_TRUE(start_probe(pane, "TERM=tmux-256color")) << pane.screen();
  pane.keys("Up");
  ASSERT_TRUE(pane.shows("KEY #001 4800"));
  const std::string exact = pane.screen_with_attributes();

  pane.tmux("resize-window -t probe -x 60 -y 20");
  ASSERT_TRUE(pane.shows("too small")) << pane.screen();
  EXPECT_TRUE(pane.shows("60 x 20: at least 80 x 24 is needed.")) << pane.screen();
  pane.tmux("resize-window -t probe -x 79 -y 30");
  EXPECT_TRUE(pane.shows("79 x 30: at least 80 x 24 is needed.")) << pane.screen();

  pane.tmux("resize-window -t probe -x 80 -y 25");
  EXPECT_TRUE(eventually([&] { return pane.screen_with_attributes() == exact; })) << pane.screen();
}

TEST(TerminalConsole, CtrlZGivesTheTerminalBackAndResumingRedraws) {
  REQUIRE_TMUX();
  // A shell with job control, as the user has.
  Pane pane;
  pane.start("PS1='$ ' exec bash --norc --noprofile -i");
  const std::string& dir = pane.dir();
  ASSERT_TRUE(pane.shows("$")) << pane.screen();
  pane.literal("stty -g > " + dir + "/before; LANG=C.UTF-8 TERM=tmux-256color " + Probe);
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("READY")) << pane.screen();
  pane.keys("Down");
  ASSERT_TRUE(pane.shows("KEY #001 5000"));
  const std::string exact = pane.screen_with_attributes();

  pane.keys("C-z");
  ASSERT_TRUE(pane.shows("Stopped")) << pane.screen();
  EXPECT_EQ(pane.flag("alternate_on"), "0");
  EXPECT_EQ(pane.flag("mouse_any_flag"), "0");
  pane.literal("stty -g > " + dir + "/stopped; fg");
  pane.keys("Enter");
  EXPECT_TRUE(eventually([&] { return pane.screen_with_attributes() == exact; })) << pane.screen();
  EXPECT_EQ(pane.flag("alternate_on"), "1");
  EXPECT_EQ(pane.flag("mouse_any_flag"), "1");
  EXPECT_EQ(testbench::ReadFileBytes(dir + "/stopped"), testbench::ReadFileBytes(dir + "/before"));
  pane.keys("Up");
  EXPECT_TRUE(pane.shows("KEY #002 4800")) << pane.screen();
  pane.keys("q");
  EXPECT_TRUE(eventually([&] { return pane.flag("alternate_on") == "0"; }));
}

TEST(TerminalConsole, RefusesToRunWithoutATerminal) {
  int status = -1;
  const std::string message = testbench::shell::run(Probe + " < /dev/null 2>&1 >/dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message.rfind("console_probe: not a terminal", 0), 0u) << message;

  REQUIRE_TMUX();
  const struct {
    const char* term;
    const char* says;
  } cases[] = {
      {"TERM=no-such-terminal", "console_probe: unknown terminal type \"no-such-terminal\""},
      {"TERM=dumb", "console_probe: the terminal type \"dumb\" cannot place the cursor"},
      {"-u TERM", "console_probe: not a terminal (TERM is not set)"},
  };
  for (const auto& c : cases) {
    Pane pane;
    const std::string err = pane.dir() + "/err";
    pane.start("env " + std::string(c.term) + " " + Probe + " 2> " + err + "; echo \"EXIT $?\"; exec sleep 600");
    EXPECT_TRUE(pane.shows("EXIT 1")) << c.term << ":\n" << pane.screen();
    EXPECT_EQ(testbench::ReadFileBytes(err).rfind(c.says, 0), 0u) << testbench::ReadFileBytes(err);
  }
}

}  // namespace
