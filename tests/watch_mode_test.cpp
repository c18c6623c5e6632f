// talvex --watch in a real terminal (tmux), as a user leaves it running beside AutoCAD in
// an emulator: TALH's requests served one after another, each ended with its one line; a
// talvex.dat that cannot be read reported and waited past; no CPU while waiting; Ctrl-C
// while waiting, and SIGTERM while editing, each leaving the terminal as it was found; and
// the half-second look where inotify fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "testbench/expected_script.h"
#include "testbench/shell.h"
#include "testbench/tmux_session.h"
#include "tests/talh_request.h"

namespace {

namespace fs = std::filesystem;
using talh_request::write_request;


class WatchMode : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TMUX();
    fs::create_directory(drawing());
  }
  // talvex --watch `arguments` from the folder `from`; `runner` goes before the program.
  void start(const std::string& from, const std::string& arguments, const std::string& runner = "") {
    s_.start_watch(from, arguments, runner);
  }
  std::string drawing() const { return s_.dir() + "/drawing"; }
  // How often `line` is a whole line of the pane.
  int lines(const std::string& line) {
    std::istringstream screen(s_.screen());
    int count = 0;
    for (std::string text; std::getline(screen, text);) count += text == line ? 1 : 0;
    return count;
  }
  bool shows_lines(const std::string& line, int count) {
    return process::eventually([&] { return lines(line) == count; }, 10.0);
  }
  // True when the process sleeps in one call that waits for a file without a timeout:
  // poll(2) with -1, or ppoll(2) with no time given. A loop that looked again and again, at
  // whatever pace, would be running, or waiting with a timeout.
  static bool waits_without_timeout(int pid, std::string& call) {
    if (!process::blocked_reading(pid)) return false;
    call = ReadFileBytes("/proc/" + std::to_string(pid) + "/syscall");
    std::istringstream fields(call);
    long number = -1;
    std::string fds, count, timeout;
    if (!(fields >> number >> fds >> count >> timeout)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) return timeout == "0xffffffff" || timeout == "0xffffffffffffffff";
#endif
    return number == SYS_ppoll && timeout == "0x0";
  }
  tmux::Session s_;
};

TEST_F(WatchMode, ServesRequestsInARowPastABadOneUntilCtrlC) {
  start(s_.dir(), "drawing");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << s_.screen();
  const int watcher = s_.pid();
  ASSERT_GT(watcher, 0);
  // Waiting is one blocking call, which uses no CPU until the folder changes.
  std::string call;
  EXPECT_TRUE(process::eventually([&] { return waits_without_timeout(watcher, call); })) << call;

  // A talvex.dat cut short: TALVEX says why, and the watch goes on.
  write_request(drawing(), "0\r\n1\r\n2\r\n");
  ASSERT_TRUE(shows_lines("talvex: TALVEX.DAT: only 3 of 114 lines", 1)) << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 2)) << s_.screen();

  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.bar_after("u", "ucsfollow") && s_.bar_after("u", "ucsicon")) << s_.screen();
  ASSERT_TRUE(s_.edit("ucsicon", "2")) << s_.screen();
  ASSERT_TRUE(s_.leave(true)) << s_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 3)) << s_.screen();
  const std::string script = ReadFileBytes(drawing() + "/$$$.LSP");
  EXPECT_NE(script.find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos) << script;
  EXPECT_FALSE(fs::exists(drawing() + "/$$$.lsp")) << "one script, under the name DOS knows";

  // AutoCAD loads the script, which deletes itself; the next TALH ends with QUIT.
  fs::remove(drawing() + "/$$$.LSP");
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 4)) << s_.screen();
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());

  s_.pane().keys("C-c");
  ASSERT_TRUE(s_.exited(0)) << s_.screen();
  s_.expect_terminal_given_back("Ctrl-C");
}

// A request that was waiting before the watch began is served at once; SIGTERM in the
// middle of an edit then ends the process as it ends TALVEX alone, writing nothing.
TEST_F(WatchMode, SigtermWhileEditingEndsAsTalvexAloneDoes) {
  write_request(drawing(), talh_request::dos_values());
  start(drawing(), "");
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.bar_after("a", "aflags")) << s_.screen();
  ASSERT_TRUE(s_.pick("aflags")) << s_.screen();
  ASSERT_TRUE(s_.key("Enter", [&] { return s_.input_window_on("aflags"); })) << s_.screen();
  ::kill(s_.pid(), SIGTERM);
  ASSERT_TRUE(s_.exited(143)) << s_.screen();
  s_.expect_terminal_given_back("SIGTERM");
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());
}

// Where inotify is not there (here strace makes it fail), a look at the folder every half
// second finds the request.
TEST_F(WatchMode, WithoutInotifyALookEveryHalfSecondServesTheRequest) {
  const std::string strace = "strace -f -e trace=inotify_init1 -e inject=inotify_init1:error=ENOSYS -o ";
  int status = -1;
  shell::run(strace + "/dev/null true 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string trace = s_.dir() + "/trace";
  start(drawing(), "", strace + shell::quote(trace));
  ASSERT_TRUE(s_.shows("Waiting for TALH in " + drawing())) << s_.screen();
  EXPECT_NE(ReadFileBytes(trace).find("ENOSYS"), std::string::npos) << ReadFileBytes(trace);
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(s_.shows("QUIT: nothing saved; press Return in AutoCAD")) << s_.screen();
}

}  // namespace
