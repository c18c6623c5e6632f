// GNU screen between a program and the user's terminal, for tests: screen runs in a tmux
// pane of the test's own (the user's terminal, read back with capture-pane), with a socket
// folder of its own and a configuration that leaves out ~/.screenrc but keeps Debian's
// /etc/screenrc, as a user has it; the program runs in screen's one window. The pane is
// read and waited on as tmux.h does; the session is ended with screen's own quit, so that
// no detached screen outlives the test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testbench/shell.h"
#include "testbench/tmux.h"

namespace testbench::screen {

inline bool screen_available() {
  int status = -1;
  shell::run("screen -v >/dev/null 2>&1", &status);
  return status == 0;
}

class Session {
 public:
  Session() {
    static int count = 0;
    name_ = "talven-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    sockets_ = pane_.dir() + "/screens";
    mkdir(sockets_.c_str(), 0700);
    std::ofstream(pane_.dir() + "/screenrc") << "startup_message off\n";
  }
  ~Session() { shell::run(environment() + "screen -S " + name_ + " -X quit >/dev/null 2>&1"); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs `command` (sh) in screen's window, in a terminal of `columns` x `rows`; the
  // window's TERM is screen's own unless the command sets another.
  void start(const std::string& command, int columns = 80, int rows = 25) {
    pane_.start(environment() + "screen -S " + name_ + " -c " + shell::quote(pane_.dir() + "/screenrc") + " sh -c " +
                    shell::quote(command),
                columns, rows);
  }
  // The user's terminal, which shows what screen draws.
  tmux::Pane& terminal() { return pane_; }

 private:
  // tmux's own variable would tell the program it runs in tmux.
  std::string environment() const { return "env -u TMUX SCREENDIR=" + shell::quote(sockets_) + " "; }

  tmux::Pane pane_;
  std::string name_;
  std::string sockets_;
};

}  // namespace testbench::screen

// After REQUIRE_TMUX().
#define REQUIRE_SCREEN() \
  if (!testbench::screen::screen_available()) GTEST_SKIP() << "GNU screen is not installed"
