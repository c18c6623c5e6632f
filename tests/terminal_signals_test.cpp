// Job control and signals on a real terminal: Ctrl-Z and fg under a wrapper shell, every
// signal whose default ends a process, a set-up the system refuses; and the update script
// written while signals keep arriving.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "talvex/script.h"
#include "terminal/terminal_signals.h"
#include "testbench/temp_folder.h"
#include "testbench/tmux.h"

namespace {

namespace fs = std::filesystem;
using testbench::process::eventually;
using testbench::shell::quote;

const std::string Probe = TALVEN_BINARY_DIR "/tests/console_probe";

std::string key_line(int number, const char* code) {
  char text[32];
  std::snprintf(text, sizeof text, "KEY #%03d %s", number, code);
  return text;
}

// The bug this guards against: under `sh -c` the wrapper stops at the same Ctrl-Z and its
// shell takes the terminal while the program is still giving it back; the program was then
// stopped by SIGTTOU in the middle, and once resumed it stopped a second time. It did so
// about one time in three, so five rounds in a row catch it.
TEST(TerminalSignals, CtrlZAndFgUnderAWrapperShellResumeEveryTimeWithTheScreenRedrawn) {
  REQUIRE_TMUX();
  testbench::tmux::Pane pane;
  const std::string& dir = pane.dir();
  pane.start("PS1='$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(pane.shows("$")) << pane.screen();
  pane.literal("stty -g > " + dir + "/before; sh -c " +
               quote("LANG=C.UTF-8 TERM=tmux-256color " + Probe + "; echo \"EXIT $?\""));
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("READY")) << pane.screen();
  int keys = 0;
  pane.keys("Down");
  ASSERT_TRUE(pane.shows(key_line(++keys, "5000"))) << pane.screen();

  for (int round = 1; round <= 5; ++round) {
    const std::string exact = pane.screen_with_attributes();
    pane.keys("C-z");
    ASSERT_TRUE(eventually([&] { return pane.flag("pane_current_command") == "bash"; }))
        << "round " << round << ":\n" << pane.screen();
    // The shell's own lines are on the main screen, after the program gave it back.
    EXPECT_TRUE(pane.shows("Stopped")) << "round " << round << ":\n" << pane.screen();
    EXPECT_EQ(pane.flag("alternate_on"), "0") << "round " << round;
    EXPECT_EQ(pane.flag("mouse_any_flag"), "0") << "round " << round;
    const std::string stopped = dir + "/stopped" + std::to_string(round);
    pane.literal("clear; stty -g > " + stopped + "; fg");
    pane.keys("Enter");
    ASSERT_TRUE(eventually([&] { return pane.screen_with_attributes() == exact; }))
        << "round " << round << ": not redrawn\n" << pane.screen();
    EXPECT_EQ(pane.flag("alternate_on"), "1") << "round " << round;
    EXPECT_EQ(pane.flag("mouse_any_flag"), "1") << "round " << round;
    EXPECT_EQ(testbench::ReadFileBytes(stopped), testbench::ReadFileBytes(dir + "/before")) << "round " << round;
    pane.keys("Up");
    ASSERT_TRUE(pane.shows(key_line(++keys, "4800"))) << "round " << round << ":\n" << pane.screen();
  }
  pane.keys("q");
  EXPECT_TRUE(pane.shows("EXIT 0")) << pane.screen();
}

// Each signal in a pane of its own, all at once: the terminal as it was found, and the
// process ended by that signal. Those of the first group let the program run its exit
// path first; the others give the terminal back on the spot.
TEST(TerminalSignals, EverySignalThatEndsTheProcessGivesTheTerminalBackFirst) {
  REQUIRE_TMUX();
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM},   {"SIGPIPE", SIGPIPE},
      {"SIGVTALRM", SIGVTALRM}, {"SIGXCPU", SIGXCPU}, {"SIGPROF", SIGPROF},   {"SIGXFSZ", SIGXFSZ},
      {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},   {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
      // Dying at once: a fault signal sent with kill no longer leaves the program running
      // on a terminal given back. (SIGTRAP stands for the faults: the sanitizers take
      // SIGSEGV, SIGBUS and SIGFPE over and end with their own status.)
      {"SIGQUIT", SIGQUIT},     {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},
  };
  std::vector<std::unique_ptr<testbench::tmux::Pane>> panes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto& pane = *panes.emplace_back(std::make_unique<testbench::tmux::Pane>());
    pane.start_with_snapshots("ulimit -c 0; env LANG=C.UTF-8 TERM=tmux-256color " + Probe);
  }
  for (size_t i = 0; i < panes.size(); ++i) {
    testbench::tmux::Pane& pane = *panes[i];
    const auto& c = cases[i];
    ASSERT_TRUE(pane.shows("READY")) << c.name << ":\n" << pane.screen();
    EXPECT_EQ(pane.flag("alternate_on"), "1") << c.name;
    EXPECT_EQ(pane.flag("mouse_any_flag"), "1") << c.name;
    const std::string s = pane.screen();
    const int pid = std::atoi(s.c_str() + s.find("PID ") + 4);
    ASSERT_GT(pid, 0) << c.name << ":\n" << s;
    ::kill(pid, c.number);
  }
  for (size_t i = 0; i < panes.size(); ++i) {
    testbench::tmux::Pane& pane = *panes[i];
    const auto& c = cases[i];
    EXPECT_TRUE(pane.shows("EXIT " + std::to_string(128 + c.number) + "\n")) << c.name << ":\n" << pane.screen();
    const std::string after = pane.dir() + "/after";
    ASSERT_TRUE(eventually([&] { return !testbench::ReadFileBytes(after).empty(); })) << c.name;
    EXPECT_EQ(testbench::ReadFileBytes(after), testbench::ReadFileBytes(pane.dir() + "/before")) << c.name;
    EXPECT_EQ(pane.flag("alternate_on"), "0") << c.name;
    EXPECT_EQ(pane.flag("mouse_any_flag"), "0") << c.name;
    EXPECT_EQ(pane.flag("mouse_sgr_flag"), "0") << c.name;
    EXPECT_EQ(pane.flag("cursor_flag"), "1") << c.name;
  }
}

// With 5 descriptors the signal pipe cannot be made, with 6 the terminal's description
// cannot be read: both are the system's refusal, not a terminal type that is unknown.
// (With 4, UBSan's own check of the console object already finds no descriptor left.)
TEST(TerminalSignals, OutOfDescriptorsIsNamedAsTheReason) {
  REQUIRE_TMUX();
  std::vector<std::unique_ptr<testbench::tmux::Pane>> panes;
  const int limits[] = {5, 6};
  for (int limit : limits) {
    auto& pane = *panes.emplace_back(std::make_unique<testbench::tmux::Pane>());
    pane.start("sh -c " + quote("ulimit -n " + std::to_string(limit) + "; exec env TERM=tmux-256color " + Probe) +
               " 2> " + pane.dir() + "/err; echo \"EXIT $?\"; exec sleep 600");
  }
  for (size_t i = 0; i < panes.size(); ++i) {
    testbench::tmux::Pane& pane = *panes[i];
    EXPECT_TRUE(pane.shows("EXIT 1")) << "ulimit -n " << limits[i] << ":\n" << pane.screen();
    EXPECT_EQ(testbench::ReadFileBytes(pane.dir() + "/err"),
              "console_probe: cannot set up the terminal (Too many open files)\n")
        << "ulimit -n " << limits[i];
  }
}

// END while signals keep coming (the real-time clock, the CPU-time and profiling timers at
// a tick of 50 us): with the console's handlers in place each is only noted, and every
// write leaves one whole $$$.lsp and no temporary file beside it. Without them the first
// tick ends the process in the middle of a write.
TEST(TerminalSignals, SignalsDuringTheScriptWriteLeaveAWholeScriptAndNoTemporaryFile) {
  const testbench::TempFolder folder("talven-signals");
  const fs::path& dir = folder.path();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0 || !terminal::signals::install()) ::_exit(3);
    const itimerval tick{{0, 50}, {0, 50}};
    for (int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF}) ::setitimer(timer, &tick, nullptr);
    const std::string whole = ScriptText();
    for (int i = 0; i < 300; ++i) {
      try {
        WRITESCRIPT();
      } catch (...) {
        ::_exit(4);
      }
      if (testbench::ReadFileBytes("$$$.lsp") != whole) ::_exit(5);
      if (std::distance(fs::directory_iterator("."), fs::directory_iterator()) != 1) ::_exit(6);
    }
    ::_exit(terminal::signals::pending_close() == 0 ? 7 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"$$$.lsp"});
}

}  // namespace
