// talvex --watch in a real terminal (tmux), as a user leaves it running beside AutoCAD in
// an emulator: TALH's requests served one after another, each ended with its one line; a
// talvex.dat that cannot be read reported and waited past; no CPU while waiting; Ctrl-C
// while waiting, and SIGTERM while editing, each leaving the terminal as it was found; and
// the half-second look where inotify fails.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "testbench/expected_script.h"
#include "testbench/tmux.h"
#include "tests/talvex_pane.h"

namespace {

namespace fs = std::filesystem;
using talvex_pane::write_request;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

class WatchMode : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TMUX();
    fs::create_directory(drawing());
  }
  // talvex --watch `arguments` from the folder `from`, with Ctrl-C left to the program
  // (the shell waits it out rather than dying with it).
  // `runner` goes before the program.
  void start(const std::string& from, const std::string& arguments, const std::string& runner = "") {
    pane_.start_watched("trap : INT; cd " + tmux::quote(from) + "; env LANG=C.UTF-8 TERM=tmux-256color " + runner +
                        " " + tmux::quote(Talvex) + " --watch " + arguments);
  }
  std::string drawing() const { return pane_.dir() + "/drawing"; }
  // How often `line` is a whole line of the pane.
  int lines(const std::string& line) {
    std::istringstream screen(pane_.screen());
    int count = 0;
    for (std::string text; std::getline(screen, text);) count += text == line ? 1 : 0;
    return count;
  }
  bool shows_lines(const std::string& line, int count) {
    return tmux::eventually([&] { return lines(line) == count; }, 10.0);
  }
  // The watcher's process: the child of the pane's shell.
  int pid() {
    const std::string shell = pane_.flag("pane_pid");
    return shell.empty() ? 0 : std::atoi(tmux::run("ps -o pid= --ppid " + shell).c_str());
  }
  // Clock ticks of CPU the process has used.
  static long cpu_ticks(int pid) {
    const std::string stat = tmux::read_file("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::atol(field.c_str());
    }
    return ticks;
  }
  void expect_terminal_given_back() {
    const std::string after = pane_.dir() + "/after";
    ASSERT_TRUE(tmux::eventually([&] { return !tmux::read_file(after).empty(); }));
    EXPECT_EQ(tmux::read_file(after), tmux::read_file(pane_.dir() + "/before"));
    EXPECT_EQ(pane_.flag("alternate_on"), "0");
    EXPECT_EQ(pane_.flag("cursor_flag"), "1");
  }

  tmux::Pane pane_;
};

TEST_F(WatchMode, ServesRequestsInARowPastABadOneUntilCtrlC) {
  start(pane_.dir(), "drawing");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << pane_.screen();
  const int watcher = pid();
  ASSERT_GT(watcher, 0);
  // Waiting is one blocking call: a loop that looked again and again would show here.
  const long ticks = cpu_ticks(watcher);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_LE(cpu_ticks(watcher) - ticks, 1);

  // A talvex.dat cut short: TALVEX says why, and the watch goes on.
  write_request(drawing(), "0\r\n1\r\n2\r\n");
  ASSERT_TRUE(shows_lines("talvex: TALVEX.DAT: only 3 of 114 lines", 1)) << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 2)) << pane_.screen();

  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::edit_ucsicon(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, true)) << pane_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 3)) << pane_.screen();
  const std::string script = ReadFileBytes(drawing() + "/$$$.LSP");
  EXPECT_NE(script.find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos) << script;
  EXPECT_FALSE(fs::exists(drawing() + "/$$$.lsp")) << "one script, under the name DOS knows";

  // AutoCAD loads the script, which deletes itself; the next TALH ends with QUIT.
  fs::remove(drawing() + "/$$$.LSP");
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 4)) << pane_.screen();
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());

  pane_.keys("C-c");
  ASSERT_TRUE(pane_.shows("EXIT 0\n")) << pane_.screen();
  expect_terminal_given_back();
}

// A request that was waiting before the watch began is served at once; SIGTERM in the
// middle of an edit then ends the process as it ends TALVEX alone, writing nothing.
TEST_F(WatchMode, SigtermWhileEditingEndsAsTalvexAloneDoes) {
  write_request(drawing(), talvex_pane::dos_values());
  start(drawing(), "");
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  talvex_pane::press(pane_, "a");
  pane_.keys("Enter");
  ASSERT_TRUE(tmux::eventually([&] { return talvex_pane::after(pane_, 2, "Current Variable :") == "aflags"; }));
  pane_.keys("Enter");
  ASSERT_TRUE(tmux::eventually([&] { return pane_.line(11).find("aflags") != std::string::npos; }))
      << pane_.screen();
  ::kill(pid(), SIGTERM);
  ASSERT_TRUE(pane_.shows("EXIT 143\n")) << pane_.screen();
  expect_terminal_given_back();
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());
}

// Where inotify is not there (here strace makes it fail), a look at the folder every half
// second finds the request.
TEST_F(WatchMode, WithoutInotifyALookEveryHalfSecondServesTheRequest) {
  const std::string strace = "strace -f -e trace=inotify_init1 -e inject=inotify_init1:error=ENOSYS -o ";
  int status = -1;
  tmux::run(strace + "/dev/null true 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string trace = pane_.dir() + "/trace";
  start(drawing(), "", strace + tmux::quote(trace));
  ASSERT_TRUE(pane_.shows("Waiting for TALH in " + drawing())) << pane_.screen();
  EXPECT_NE(ReadFileBytes(trace).find("ENOSYS"), std::string::npos) << ReadFileBytes(trace);
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(pane_.shows("QUIT: nothing saved; press Return in AutoCAD")) << pane_.screen();
}

}  // namespace
