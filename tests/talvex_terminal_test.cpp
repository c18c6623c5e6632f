// TALVEX itself in a real terminal, as a user runs it: the program in a tmux pane of its
// own, in a fresh folder with the sample talvex.dat, driven one key or mouse report at a
// time (GETKEY throws away keys typed ahead) and read back from the pane. Besides the
// ordinary runs it takes the faults a user meets: a missing or vanishing talvex.dat, a
// folder it may not write in, signals and a closed terminal in the middle of an edit, a
// terminal shrunk under a dialog, and terminals without colour.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lisp_check.h"
#include "talvex/catalogue.h"
#include "testbench/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testbench::tmux::Cell;
using testbench::tmux::TerminalColour;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";
const std::string SampleValues = TALVEN_SOURCE_DIR "/autocad/talvex.dat";

// The list text of a variable: its name (the catalogue is in list order).
std::string name_of(int catalogue_number) {
  return std::string(Catalogue[static_cast<size_t>(catalogue_number - 1)].name);
}

using testbench::tmux::Session;
using testbench::tmux::TopCorner;

// The letter c three times from the top of the list: chamfera, chamferb, cmdecho.
bool bar_to_cmdecho(Session& s) {
  return s.bar_after("c", "chamfera") && s.bar_after("c", "chamferb") && s.bar_after("c", "cmdecho");
}

// SGR mouse reports: motion with no button held, and the left button.
std::string motion(int column, int row) {
  return "\x1b[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
std::string left_press(int column, int row) {
  return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
std::string left_release(int column, int row) {
  return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "m";
}

// Whether the cursor is shown, and where.
std::string cursor_of(testbench::tmux::Pane& pane) {
  return pane.flag("cursor_flag") + " " + pane.flag("cursor_x") + "," + pane.flag("cursor_y");
}

// The screen as cells, with the date and the running clock (rows 3 and 4, columns 12
// to 21) left out, for comparing screens taken at different moments.
std::vector<std::vector<Cell>> without_clock(std::vector<std::vector<Cell>> rows) {
  rows.resize(25);
  for (size_t r : {2u, 3u}) {
    for (size_t c = 11; c <= 20 && c < rows[r].size(); ++c) rows[r][c] = Cell{};
  }
  return rows;
}

TEST(TalvexInTerminal, OnADrawingLimmaxAndDimscaleThenEndWritesThemIntoTheFile) {
  REQUIRE_TMUX();
  Session s;
  const std::string original = testbench::ReadFileBytes(TALVEN_SOURCE_DIR "/talvex/tests/dxf/crlf.dxf");
  { std::ofstream(s.work() + "/drawing.dxf", std::ios::binary) << original; }
  s.start_on("drawing.dxf");
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("l", "lastpoint") && s.bar_after("l", "limcheck") && s.bar_after("l", "limmax"));
  ASSERT_TRUE(s.pick("limmax"));
  EXPECT_EQ(s.value(), "12.0,9.0");
  ASSERT_TRUE(s.change("limmax", "420,297")) << s.pane().screen();
  for (int k = 73; k >= 41; --k) ASSERT_TRUE(s.bar_after("Up", name_of(k))) << name_of(k);
  ASSERT_TRUE(s.edit("dimscale", "2.5")) << s.pane().screen();
  ASSERT_TRUE(s.confirm_box("END", "Save to drawing.dxf ?")) << s.pane().screen();
  ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
  ASSERT_TRUE(s.exited(0)) << s.pane().screen();
  s.expect_terminal_given_back("END on a drawing");
  std::string expected = original;
  const auto replace = [&](const std::string& from, const std::string& to) {
    expected.replace(expected.find(from), from.size(), to);
  };
  replace("$LIMMAX\r\n 10\r\n12.0\r\n 20\r\n9.0\r\n", "$LIMMAX\r\n 10\r\n420.0\r\n 20\r\n297.0\r\n");
  replace("$DIMSCALE\r\n 40\r\n1.0\r\n", "$DIMSCALE\r\n 40\r\n2.5\r\n");
  EXPECT_EQ(testbench::ReadFileBytes(s.work() + "/drawing.dxf"), expected);
  EXPECT_EQ(s.entries(), (std::set<std::string>{"drawing.dxf", "talvex.dat"}));
}

TEST(TalvexInTerminal, ArrowsMouseTwoValuesAndAPointThenEndWritesThemInCatalogueOrder) {
  REQUIRE_TMUX();
  Session s;
  s.start();
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  EXPECT_EQ(s.pane().flag("mouse_any_flag"), "1");
  EXPECT_EQ(s.pane().flag("alternate_on"), "1");

  // The pointer's first report only says where it is; then fourteen text rows down move
  // the bar fourteen items, to item 15.
  ASSERT_TRUE(s.literal(motion(70, 9) + motion(70, 23), [&] { return s.bar() == name_of(4); })) << s.pane().screen();
  // Arrows the rest of the way: the list scrolls under the bar on its last row.
  for (int k = 5; k <= 15; ++k) ASSERT_TRUE(s.bar_after("Down", name_of(k))) << name_of(k);
  EXPECT_EQ(s.bar(), "cmdecho");

  // A double click with the left button: picked, then picked again (the editor).
  ASSERT_TRUE(s.literal(left_press(70, 23) + left_release(70, 23), [&] { return s.variable() == "cmdecho"; }))
      << s.pane().screen();
  EXPECT_EQ(s.value(), "1");
  ASSERT_TRUE(s.literal(left_press(70, 23) + left_release(70, 23), [&] { return s.input_window_on("cmdecho"); }))
      << s.pane().screen();
  EXPECT_EQ(s.field(), "1");
  ASSERT_TRUE(s.typed("0", "0"));
  ASSERT_TRUE(s.key("Enter", [&] { return s.value() == "0"; })) << s.pane().screen();

  // pickbox by its letter: the list searches forward from the bar.
  ASSERT_TRUE(s.bar_after("p", "pdmode"));
  ASSERT_TRUE(s.bar_after("p", "pdsize"));
  ASSERT_TRUE(s.bar_after("p", "pickbox"));
  ASSERT_TRUE(s.edit("pickbox", "5")) << s.pane().screen();

  // limmax, a point, after pickbox on screen but before it in the catalogue.
  ASSERT_TRUE(s.bar_after("Home", TopCorner));
  ASSERT_TRUE(s.bar_after("l", "lastpoint"));
  ASSERT_TRUE(s.bar_after("l", "limcheck"));
  ASSERT_TRUE(s.bar_after("l", "limmax"));
  ASSERT_TRUE(s.pick("limmax"));
  EXPECT_EQ(s.value(), "12.0,9.0");
  ASSERT_TRUE(s.change("limmax", "20,15")) << s.pane().screen();

  // END with the mouse: seven rows up from the bottom (the bar follows), Home, seven
  // rows down to END, the left button.
  ASSERT_TRUE(s.literal(motion(70, 16), [&] { return s.bar() == name_of(67); })) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("Home", TopCorner));
  ASSERT_TRUE(s.literal(motion(70, 23), [&] { return s.bar().find("END") != std::string::npos; })) << s.pane().screen();
  ASSERT_TRUE(s.literal(left_press(70, 23) + left_release(70, 23), [&] { return s.screen().find("Okay to save changes ?") != std::string::npos; }))
      << s.pane().screen();
  EXPECT_FALSE(fs::exists(s.script()));
  ASSERT_TRUE(s.press("Enter")) << s.pane().screen();

  ASSERT_TRUE(s.exited(0)) << s.pane().screen();
  s.expect_terminal_given_back("END");
  EXPECT_EQ(s.entries(), (std::set<std::string>{"$$$.lsp", "talvex.dat"}));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"cmdecho", "0"}, {"limmax", "(20.0 15.0)"}, {"pickbox", "5"}};
  EXPECT_EQ(SetvarCalls(s.script()), expected);
}

TEST(TalvexInTerminal, QuitAfterAnEditWritesNothing) {
  REQUIRE_TMUX();
  Session s;
  s.start();
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("a", "aflags"));
  ASSERT_TRUE(s.edit("aflags", "5"));
  ASSERT_TRUE(s.quit_box()) << s.pane().screen();
  ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
  ASSERT_TRUE(s.exited(0)) << s.pane().screen();
  s.expect_terminal_given_back("QUIT");
  EXPECT_EQ(s.entries(), std::set<std::string>{"talvex.dat"});
}

// A terminal without an alternate screen (as GNU screen is by default; here the Linux
// console's entry) is left in its own colours: after the last wipe, sgr0 and clear, and
// not one cell of the PC's light grey on black stays.
TEST(TalvexInTerminal, QuitWithoutAnAlternateScreenLeavesTheTerminalInItsOwnColours) {
  REQUIRE_TMUX();
  Session s;
  s.start("TERM=linux");
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  const std::string sent_path = s.pane().dir() + "/sent";
  s.pane().record_output(sent_path);
  ASSERT_TRUE(s.quit_box()) << s.pane().screen();
  ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
  ASSERT_TRUE(s.exited(0)) << s.pane().screen();
  s.expect_terminal_given_back("QUIT");
  const std::string sent = testbench::ReadFileBytes(sent_path);
  // linux: sgr0 is ESC [ m SI, clear ESC [ H ESC [ J.
  const size_t clear = sent.rfind("\x1b[H\x1b[J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(sent.rfind("\x1b[m\x0f", clear), clear - 4) << "no sgr0 just before the last clear";
  // After it only sequences, then the shell's line.
  EXPECT_EQ(testbench::tmux::without_sgr(sent.substr(clear)), "EXIT 0\r\n")
      << testing::PrintToString(sent.substr(clear));
  const auto rows = s.cells();
  int coloured = 0;
  for (const auto& row : rows) {
    for (const Cell& cell : row) coloured += cell.fg != -1 || cell.bg != -1 ? 1 : 0;
  }
  EXPECT_EQ(coloured, 0) << s.pane().screen_with_attributes();
}

TEST(TalvexInTerminal, MissingValuesFileIsNamedOnTheTerminalAfterwards) {
  REQUIRE_TMUX();
  Session s;
  fs::remove(s.work() + "/talvex.dat");
  s.start();
  ASSERT_TRUE(s.exited(1)) << s.pane().screen();
  EXPECT_NE(s.pane().screen().find("talvex: talvex.dat: No such file or directory\nEXIT 1\n"), std::string::npos)
      << s.pane().screen();
  s.expect_terminal_given_back("missing talvex.dat");
  EXPECT_TRUE(s.entries().empty());
}

// A signal or a closed terminal while the user is in the middle of something: the
// process ends, and only END writes $$$.lsp.
TEST(TalvexInTerminal, SignalsAndAClosedTerminalEndTheRunWithoutAScript) {
  REQUIRE_TMUX();
  enum class Where { InputWindow, EndConfirmation };
  const struct {
    const char* how;
    int signal_number;      // sent with kill(2), or 0
    const char* tmux_kill;  // or the tmux command that closes the terminal
    Where where;
    int exit_status;  // as the pane's shell reports it, when the pane lives on
  } cases[] = {
      {"SIGTERM in the input window", SIGTERM, nullptr, Where::InputWindow, 143},
      {"SIGHUP in the END confirmation", SIGHUP, nullptr, Where::EndConfirmation, 129},
      {"SIGUSR1 in the END confirmation", SIGUSR1, nullptr, Where::EndConfirmation, 138},
      {"SIGPIPE in the input window", SIGPIPE, nullptr, Where::InputWindow, 141},
      {"kill-pane in the input window", 0, "kill-pane -t probe", Where::InputWindow, 0},
      {"kill-session in the END confirmation", 0, "kill-session -t probe", Where::EndConfirmation, 0},
  };
  testbench::process::each_at_once(cases, [](const auto& c) {
    Session s;
    s.start();
    ASSERT_TRUE(s.ready()) << c.how << ":\n" << s.pane().screen();
    ASSERT_TRUE(s.bar_after("a", "aflags")) << c.how;
    ASSERT_TRUE(s.edit("aflags", "7")) << c.how;
    if (c.where == Where::InputWindow) {
      ASSERT_TRUE(s.key("Enter", [&] { return s.input_window_on("aflags"); })) << c.how;
      ASSERT_TRUE(s.typed("9", "9")) << c.how;
    } else {
      ASSERT_TRUE(s.end_box()) << c.how;
    }
    const int pid = s.pid();
    ASSERT_GT(pid, 0) << c.how;
    if (c.signal_number != 0) {
      ::kill(pid, c.signal_number);
      ASSERT_TRUE(s.exited(c.exit_status)) << c.how << ":\n" << s.pane().screen();
      s.expect_terminal_given_back(c.how);
    } else {
      // The server ends with its last pane and leaves its socket behind.
      const std::string socket = s.pane().flag("socket_path");
      const int server = std::atoi(s.pane().flag("pid").c_str());
      s.pane().tmux(c.tmux_kill);
      EXPECT_TRUE(testbench::process::eventually([&] { return server > 0 && testbench::process::ended(server); }, 10.0))
          << c.how;
      if (!socket.empty()) ::unlink(socket.c_str());
    }
    EXPECT_TRUE(testbench::process::eventually([&] { return testbench::process::ended(pid); }, 10.0))
        << c.how << ": pid " << pid << " still runs";
    EXPECT_EQ(s.entries(), std::set<std::string>{"talvex.dat"}) << c.how;
  });
}

// The folder is AutoCAD's current directory, which the user may not write in, nor the
// script of the last run (read-only, and root's when the tests run as root, TALVEX then
// as user 65534): END says so on the terminal and that script stays as it was.
TEST(TalvexInTerminal, ReadOnlyFolderAtEndKeepsTheOldScript) {
  REQUIRE_TMUX();
  std::string runner;
  if (::geteuid() == 0) {
    if (testbench::shell::run("command -v setpriv").empty())
      GTEST_SKIP() << "running as root and setpriv is not installed";
    runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  Session s;
  const std::string old_script = "(SETQ EL 0)\r\n(prin1)\r\n";
  std::ofstream(s.script(), std::ios::binary) << old_script;
  fs::permissions(s.script(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Others may pass through the test's folder and read the work folder, not write it.
  fs::permissions(s.pane().dir(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(s.work(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  struct Writable {  // again, so that the folder can be removed whatever the outcome
    std::string folder;
    ~Writable() { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add); }
  } writable{s.work()};
  s.start("TERM=tmux-256color", runner);
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("a", "aflags"));
  ASSERT_TRUE(s.edit("aflags", "3"));
  ASSERT_TRUE(s.end_box());
  ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
  ASSERT_TRUE(s.exited(1)) << s.pane().screen();
  EXPECT_NE(s.pane().screen().find("talvex: $$$.lsp: Permission denied\nEXIT 1\n"), std::string::npos)
      << s.pane().screen();
  s.expect_terminal_given_back("read-only folder");
  EXPECT_EQ(testbench::ReadFileBytes(s.script()), old_script);
  EXPECT_EQ(s.entries(), (std::set<std::string>{"$$$.lsp", "talvex.dat"}));
}

// talvex.dat is read once at start-up: what happens to it later changes nothing, and
// TALVEX never writes it.
TEST(TalvexInTerminal, ValuesFileRemovedOrReplacedDuringTheRunChangesNothing) {
  REQUIRE_TMUX();
  enum class Change { None, Removed, Replaced };
  const struct {
    const char* how;
    Change change;
  } cases[] = {{"unchanged", Change::None}, {"removed", Change::Removed}, {"replaced with junk", Change::Replaced}};
  // Each case's script and its screen after the edit, the first case's the reference.
  std::string scripts[std::size(cases)];
  std::vector<std::vector<Cell>> screens[std::size(cases)];
  const std::string junk = "junk\r\n\x01\x02\r\n(((\r\n";
  testbench::process::each_at_once(cases, [&](const auto& c) {
    const std::size_t i = static_cast<std::size_t>(&c - cases);
    Session s;
    s.start();
    ASSERT_TRUE(s.ready()) << c.how << ":\n" << s.pane().screen();
    const std::string values = s.work() + "/talvex.dat";
    struct stat before {};
    if (c.change == Change::Removed) fs::remove(values);
    if (c.change == Change::Replaced) {
      std::ofstream(values, std::ios::binary | std::ios::trunc) << junk;
      ASSERT_EQ(::stat(values.c_str(), &before), 0);
    }
    ASSERT_TRUE(bar_to_cmdecho(s)) << c.how;
    ASSERT_TRUE(s.edit("cmdecho", "0")) << c.how;
    screens[i] = without_clock(s.cells());
    ASSERT_TRUE(s.end_box()) << c.how;
    ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
    ASSERT_TRUE(s.exited(0)) << c.how << ":\n" << s.pane().screen();
    scripts[i] = testbench::ReadFileBytes(s.script());
    if (c.change == Change::None) {
      EXPECT_EQ(SetvarCalls(s.script()), (std::vector<std::pair<std::string, std::string>>{{"cmdecho", "0"}}));
    }
    if (c.change == Change::Removed) {
      EXPECT_FALSE(fs::exists(values)) << c.how;
    }
    if (c.change == Change::Replaced) {
      struct stat after {};
      ASSERT_EQ(::stat(values.c_str(), &after), 0);
      EXPECT_EQ(testbench::ReadFileBytes(values), junk);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
  });
  ASSERT_FALSE(scripts[0].empty());
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    EXPECT_EQ(scripts[i], scripts[0]) << cases[i].how;
    EXPECT_TRUE(screens[i] == screens[0]) << cases[i].how << ": the screen after the edit differs";
  }
}

// Shrunk under the input window and under the END confirmation: the notice while too
// small, then the same screen and the same dialog, which still takes its keys.
TEST(TalvexInTerminal, TerminalShrunkUnderADialogComesBackExactly) {
  REQUIRE_TMUX();
  Session s;
  s.start();
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(bar_to_cmdecho(s));
  ASSERT_TRUE(s.pick("cmdecho"));
  ASSERT_TRUE(s.key("Enter", [&] { return s.input_window_on("cmdecho"); }));

  const struct {
    const char* dialog;
    int columns;
    int rows;
  } shrinks[] = {{"input window", 60, 20}, {"END confirmation", 79, 24}};
  for (const auto& shrink : shrinks) {
    if (std::string(shrink.dialog) == "END confirmation") {
      ASSERT_TRUE(s.end_box());
    }
    const auto exact = without_clock(s.cells());
    const std::string cursor = cursor_of(s.pane());
    const std::string size = std::to_string(shrink.columns) + " x " + std::to_string(shrink.rows);
    s.pane().tmux("resize-window -t probe -x " + std::to_string(shrink.columns) + " -y " + std::to_string(shrink.rows));
    ASSERT_TRUE(s.pane().shows("The terminal is too small.")) << shrink.dialog << ":\n" << s.pane().screen();
    EXPECT_TRUE(s.pane().shows(size + ": at least 80 x 24 is needed.")) << shrink.dialog << ":\n" << s.pane().screen();
    s.pane().tmux("resize-window -t probe -x 80 -y 25");
    EXPECT_TRUE(testbench::process::eventually([&] { return without_clock(s.cells()) == exact; }))
        << shrink.dialog << ":\n"
        << s.pane().screen();
    EXPECT_EQ(cursor_of(s.pane()), cursor) << shrink.dialog;

    if (std::string(shrink.dialog) == "input window") {
      ASSERT_TRUE(s.typed("0", "0"));
      ASSERT_TRUE(s.key("Enter", [&] { return s.value() == "0"; }));
    } else {
      ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
    }
  }
  ASSERT_TRUE(s.exited(0)) << s.pane().screen();
  s.expect_terminal_given_back("after the resizes");
  EXPECT_EQ(SetvarCalls(s.script()), (std::vector<std::pair<std::string, std::string>>{{"cmdecho", "0"}}));
}

// Without colour the PC has a monochrome adapter, and the cells look as that adapter
// showed them: 1Fh bright (bold), 71h underlined (foreground 1), 47h normal, 7Eh and 0Eh
// bright; no colour anywhere. The program works there as anywhere.
TEST(TalvexInTerminal, MonochromeTerminalsShowTheMonochromeAdaptersAttributes) {
  REQUIRE_TMUX();
  const struct {
    const char* environment;
    bool has_mouse;
  } cases[] = {{"TERM=tmux-256color NO_COLOR=1", true}, {"TERM=vt100", false}};
  testbench::process::each_at_once(cases, [](const auto& c) {
    Session s;
    s.monochrome();
    s.start(c.environment);
    ASSERT_TRUE(s.ready()) << c.environment << ":\n" << s.pane().screen();
    EXPECT_EQ(s.pane().flag("mouse_any_flag"), c.has_mouse ? "1" : "0") << c.environment;

    const auto rows = s.cells();
    ASSERT_GE(rows.size(), 25u);
    int coloured = 0;
    for (size_t r = 0; r < 25; ++r) {
      for (const Cell& cell : rows[r]) coloured += cell.fg != -1 || cell.bg != -1 ? 1 : 0;
    }
    EXPECT_EQ(coloured, 0) << c.environment;
    const auto plain = [](const Cell& cell) { return !cell.bold && !cell.underline && !cell.reverse && !cell.blink; };
    const Cell& bar = rows[8][66];         // 71h: the bar on the menu's top corner
    const Cell& item = rows[9][68];        // 1Fh: "* INDEX **"
    const Cell& frame = rows[1][10];       // 47h: the status section's frame
    const Cell& help_title = rows[6][30];  // 7Eh: "Help"
    const Cell& date = rows[2][11];        // 0Eh
    const Cell& banner = rows[0][31];      // 30h: " TALVEN 1.2"
    EXPECT_TRUE(bar.underline && !bar.bold && !bar.reverse) << c.environment;
    EXPECT_TRUE(item.bold && !item.underline && !item.reverse) << c.environment;
    EXPECT_TRUE(plain(frame)) << c.environment;
    EXPECT_TRUE(help_title.bold && help_title.glyph == "H") << c.environment;
    EXPECT_TRUE(date.bold) << c.environment;
    EXPECT_TRUE(plain(banner) && banner.glyph == "T") << c.environment;
    // The clock writes to the monochrome adapter's memory too: it runs.
    const std::string time = s.text(4, 12, 10);
    EXPECT_TRUE(testbench::process::eventually([&] { return s.text(4, 12, 10) != time; }, 3.0))
        << c.environment << ": " << time;

    ASSERT_TRUE(s.bar_after("a", "aflags")) << c.environment;
    ASSERT_TRUE(s.edit("aflags", "7")) << c.environment << ":\n" << s.pane().screen();
    ASSERT_TRUE(s.quit_box()) << c.environment;
    ASSERT_TRUE(s.press("Enter")) << s.pane().screen();
    ASSERT_TRUE(s.exited(0)) << c.environment << ":\n" << s.pane().screen();
    s.expect_terminal_given_back(c.environment);
    EXPECT_EQ(s.entries(), std::set<std::string>{"talvex.dat"}) << c.environment;
    // vt100 has no alternate screen: the wiped screen stays, and nothing of the last
    // frames before the wipe.
    std::istringstream left(s.pane().screen());
    int lines_with_text = 0;
    for (std::string line; std::getline(left, line);) {
      if (line != "EXIT 0" && line.find_first_not_of(' ') != std::string::npos) ++lines_with_text;
    }
    EXPECT_EQ(lines_with_text, 0) << c.environment << ":\n" << s.pane().screen();
  });
}

}  // namespace

// Alt-d as a terminal sends it (Esc d): no Esc, so the list is not left and the edit is
// not dropped, and no d, so the bar does not jump to the next variable with d.
TEST(TalvexInTerminal, AltDChangesNothingInTheListOrInTheInputWindow) {
  REQUIRE_TMUX();
  Session s;
  s.start();
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("a", "aflags"));
  ASSERT_TRUE(s.pick("aflags"));
  const auto before = without_clock(s.cells());
  // M-d shows nothing to wait for, and a key that comes while it is being read is typed
  // ahead and thrown away, as on the PC; so the key after it waits for M-d to be read.
  const auto read_unseen = [&s] { ASSERT_TRUE(s.unseen_key("M-d")) << s.pane().screen(); };
  read_unseen();
  // The next key shows that M-d was read and did nothing: Down moves one row from aflags.
  ASSERT_TRUE(s.bar_after("Down", name_of(2))) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("Up", "aflags")) << s.pane().screen();
  EXPECT_TRUE(without_clock(s.cells()) == before) << s.pane().screen();

  ASSERT_TRUE(s.key("Enter", [&] { return s.input_window_on("aflags"); })) << s.pane().screen();
  ASSERT_TRUE(s.typed("5", "5"));
  read_unseen();
  ASSERT_TRUE(s.typed("6", "56")) << s.pane().screen();
  ASSERT_TRUE(s.key("Enter", [&] { return !s.input_window_on("aflags") && s.value() == "56"; })) << s.pane().screen();
}

// A paste, as tmux sends it when the program asked for bracketed paste: kept whole in the
// limmax field, though GETKEY throws away every key typed ahead; its line end is no Enter.
TEST(TalvexInTerminal, BracketedPasteIntoTheLimmaxFieldIsKeptWhole) {
  REQUIRE_TMUX();
  Session s;
  s.start();
  ASSERT_TRUE(s.ready()) << s.pane().screen();
  ASSERT_TRUE(s.bar_after("l", "lastpoint"));
  ASSERT_TRUE(s.bar_after("l", "limcheck"));
  ASSERT_TRUE(s.bar_after("l", "limmax"));
  ASSERT_TRUE(s.pick("limmax"));
  ASSERT_TRUE(s.key("Enter", [&] { return s.input_window_on("limmax"); })) << s.pane().screen();
  ASSERT_TRUE(s.wait_reading());
  s.pane().tmux("set-buffer -b talven " + testbench::shell::quote("12.5,7.25\n"));
  s.pane().tmux("paste-buffer -p -b talven -t probe");
  ASSERT_TRUE(testbench::process::eventually([&] { return s.field() == "12.5,7.25"; })) << s.pane().screen();
  EXPECT_TRUE(s.input_window_on("limmax"));
  ASSERT_TRUE(s.key("Enter", [&] { return !s.input_window_on("limmax") && s.value() == "12.5,7.25"; }))
      << s.pane().screen();
}
