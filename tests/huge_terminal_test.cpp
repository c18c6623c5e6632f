// TALVEX on a raw pseudo-terminal that reports a huge size (a terminal's or an attacker's
// `stty rows 30000 cols 30000`, 65535 x 65535, or a 0 x 0 tty with LINES and COLUMNS of two
// thousand million): the screen within two seconds (five under the sanitizers), peak
// memory bounded, and SIGTERM ending it as SIGTERM does with the terminal's modes and
// screen given back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "testbench/process.h"
#include "testbench/temp_folder.h"
#include "tests/sanitized.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

// A figure of /proc/PID/status in kB, 0 when it is not there.
long status_kb(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

// What the program sends, until `done` says so or `seconds` have gone; once it has closed
// the terminal, only the wait for `done`.
template <typename Done>
void read_for(int fd, double seconds, std::string& out, Done done) {
  char buffer[65536];
  bool closed = false;
  testbench::process::eventually(
      [&] {
        pollfd p{fd, POLLIN, 0};
        while (!closed && poll(&p, 1, 0) > 0) {
          const ssize_t n = read(fd, buffer, sizeof buffer);
          if (n <= 0) {
            closed = true;
          } else {
            out.append(buffer, static_cast<size_t>(n));
          }
        }
        return done();
      },
      seconds);
}

// The rest of what the program sent before it ended: read until its closed terminal has
// nothing more.
void read_rest(int fd, std::string& out) {
  char buffer[65536];
  pollfd p{fd, POLLIN, 0};
  for (ssize_t n = 1; n > 0 && poll(&p, 1, 5000) > 0;) {
    n = read(fd, buffer, sizeof buffer);
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  }
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TEST(HugeTerminal, ScreenWithinASecondBoundedMemoryAndSigtermGivesTheTerminalBack) {
  const struct {
    unsigned short columns, rows;
    const char* environment;  // LINES and COLUMNS, or nothing
  } cases[] = {{30000, 30000, nullptr}, {65535, 65535, nullptr}, {0, 0, "2000000000"}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.columns) + " x " + std::to_string(c.rows);
    testbench::TempFolder folder("talven-huge");
    std::filesystem::copy_file(TALVEN_SOURCE_DIR "/autocad/talvex.dat", folder.path() / "talvex.dat");
    // The modes a new terminal has, to compare with those the program leaves.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios found{};
    tcgetattr(slave, &found);
    close(master);
    close(slave);

    winsize size{};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    int fd = -1;
    const pid_t pid = forkpty(&fd, nullptr, &found, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(folder.path().c_str()) != 0) _exit(127);
      setenv("TERM", "tmux-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      if (c.environment != nullptr) {
        setenv("LINES", c.environment, 1);
        setenv("COLUMNS", c.environment, 1);
      }
      execl(Talvex.c_str(), Talvex.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // About 0.3 s is usual, most of it the wipe; twice a second while the other tests
    // load the machine.
    const Clock::time_point started = Clock::now();
    std::string sent;
    read_for(fd, Sanitized ? 5.0 : 2.0, sent, [&] { return sent.find("INDEX") != std::string::npos; });
    EXPECT_NE(sent.find("INDEX"), std::string::npos) << what << ": no screen in time";
    std::cout << what << ": the screen after " << std::chrono::duration<double>(Clock::now() - started).count() << " s\n";
    // Settled in its list: blocked reading, waiting for a key.
    read_for(fd, Sanitized ? 5.0 : 2.0, sent, [&] { return testbench::process::blocked_reading(pid); });
    const long peak_kb = status_kb(pid, "VmHWM");
    if (!Sanitized) {
      EXPECT_LT(peak_kb, 16 * 1024) << what;
    }

    const size_t before_end = sent.size();
    kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    read_for(fd, 5.0, sent, [&] { return (ended = waitpid(pid, &status, WNOHANG)) == pid; });
    if (ended != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << what << ": SIGTERM did not end it";
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << what << ": status " << status;
    }
    // What it sent before it ended, still in the terminal.
    read_rest(fd, sent);
    termios left{};
    tcgetattr(fd, &left);
    EXPECT_TRUE(same_modes(left, found)) << what << ": the tty's modes were not given back";
    const std::string back = sent.substr(before_end);
    EXPECT_NE(back.find("\x1b[?1049l"), std::string::npos) << what << ": still on the alternate screen";
    EXPECT_NE(back.find("\x1b[?1003l"), std::string::npos) << what << ": mouse reports still on";
    close(fd);
  }
}

}  // namespace
