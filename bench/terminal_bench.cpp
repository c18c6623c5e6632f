// Terminal figures of TALVEX on a pseudo-terminal of 80 x 25, as a user's terminal sees
// them: the time from start to the first interactive screen, and the bytes sent to the
// terminal for one Down key in the Variables list, beside `dialog --menu` showing a list
// of 125 items in the same run.
//
// The program is the one built beside this benchmark, run in a scratch folder seeded with
// the sample talvex.dat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child Start(const std::vector<std::string>& argv, const std::string& folder) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Child child;
  child.pid = forkpty(&child.fd, nullptr, nullptr, &size);
  if (child.pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (child.pid == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return child;
}

// Reads what the program sends until it has been quiet for `quiet_ms`; returns the bytes.
std::string ReadUntilQuiet(int fd, int quiet_ms, Clock::time_point* last_byte = nullptr) {
  std::string out;
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return out;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<size_t>(n));
    if (last_byte != nullptr) *last_byte = Clock::now();
  }
}

void Stop(Child& child) {
  kill(child.pid, SIGTERM);
  ReadUntilQuiet(child.fd, 200);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.fd);
}

// Bytes for one Down key, after the program has drawn its first screen.
size_t BytesForDown(Child& child) {
  const ssize_t wrote = write(child.fd, "\x1b[B", 3);
  if (wrote != 3) return 0;
  return ReadUntilQuiet(child.fd, 500).size();
}

// The wipe at start-up is paced by the display: 2000 cells at four scan lines each.
constexpr double WipeSeconds = 0.284;

std::string Folder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("talvex-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(TALVEN_SOURCE_DIR "/autocad/talvex.dat", dir / "talvex.dat",
                               std::filesystem::copy_options::overwrite_existing);
    return dir.string();
  }();
  return folder;
}

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

// From exec to the last byte of the first screen, less the wipe's own pacing.
void StartToFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    const Clock::time_point started = Clock::now();
    Child child = Start({Talvex}, Folder());
    Clock::time_point last = started;
    ReadUntilQuiet(child.fd, 400, &last);
    state.SetIterationTime(std::chrono::duration<double>(last - started).count() - WipeSeconds);
    Stop(child);
  }
}
BENCHMARK(StartToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void TalvexBytesForDown(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    Child child = Start({Talvex}, Folder());
    ReadUntilQuiet(child.fd, 400);
    bytes = BytesForDown(child);
    Stop(child);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(TalvexBytesForDown)->Unit(benchmark::kMillisecond)->Iterations(1);

// dialog --menu with a list of 125 items, for comparison.
void DialogMenuBytesForDown(benchmark::State& state) {
  std::vector<std::string> menu = {"dialog", "--menu", "Variables", "25", "80", "18"};
  for (int i = 1; i <= 125; ++i) {
    menu.push_back(std::to_string(i));
    menu.push_back("variable" + std::to_string(i));
  }
  size_t bytes = 0;
  for (auto _ : state) {
    Child child = Start(menu, "");
    ReadUntilQuiet(child.fd, 400);
    bytes = BytesForDown(child);
    Stop(child);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(DialogMenuBytesForDown)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
