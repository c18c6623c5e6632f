// What talvex --watch costs while it waits, and how soon it serves a request, on a
// pseudo-terminal of 80 x 25 with TERM=xterm-256color:
// - the CPU of 10 s of waiting, as a share of one core, in a plain folder and in one seen
//   through a bindfs mount (FUSE), where it also looks every half second; target 0.02 %;
// - the time from TALH's request, written underneath the bindfs mount as another machine
//   writes a share, to TALVEX taking the terminal (its alternate screen), the worst of five;
//   target 1 s;
// - a storm of other programs creating, writing, renaming and removing files in a folder
//   of 10,000 for 10 s: the watch's CPU as a share of one core (target 1 %) and the storm's
//   file operations with the watch beside it and without.
// The bindfs figures are left out, with a note, where FUSE cannot mount.
// The CPU is the kernel's count of the process's run time (/proc/PID/sched), to the
// nanosecond.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testbench/expected_script.h"
#include "testbench/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

// The watch on a pseudo-terminal; what it has printed so far.
struct Watch {
  pid_t pid = -1;
  int fd = -1;
  std::string output;

  explicit Watch(const std::string& folder) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = ::forkpty(&fd, nullptr, nullptr, &size);
    if (pid == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(Talvex.c_str(), "talvex", "--watch", folder.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Watch() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fd);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Reads until `text` has been printed (its time) or `seconds` have passed (nothing).
  std::optional<Clock::time_point> until(const std::string& text, double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
      if (output.find(text) != std::string::npos) return Clock::now();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      output.append(buffer, static_cast<std::size_t>(got));
    }
  }
};

// The CPU time the process has run, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/sched");
  for (std::string line; std::getline(sched, line);) {
    if (line.rfind("se.sum_exec_runtime", 0) == 0) return std::atof(line.substr(line.find(':') + 1).c_str()) / 1000.0;
  }
  // Without the scheduler's figures, the clock ticks of /proc/PID/stat.
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::atol(field.c_str());
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void WriteRequest(const fs::path& folder) {
  std::ofstream(folder / "TALVEX.DAT", std::ios::binary)
      << testbench::ReadFileBytes(TALVEN_SOURCE_DIR "/autocad/talvex.dat");
  std::ofstream(folder / "$$$.LSP", std::ios::binary) << testbench::TalhPlaceholder();
}

// folder seen through bindfs at the mount point for the object's lifetime.
class Bindfs {
 public:
  Bindfs(const fs::path& folder, const fs::path& point) : point_(point) {
    fs::create_directory(point);
    const std::string command = "bindfs '" + folder.string() + "' '" + point.string() + "' 2>/dev/null";
    mounted_ = ::access("/dev/fuse", R_OK | W_OK) == 0 && std::system(command.c_str()) == 0;
  }
  ~Bindfs() {
    if (mounted_ && std::system(("fusermount -u -z '" + point_.string() + "'").c_str()) != 0) {
      std::fprintf(stderr, "cannot unmount %s\n", point_.c_str());
    }
  }
  Bindfs(const Bindfs&) = delete;
  Bindfs& operator=(const Bindfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path point_;
  bool mounted_ = false;
};

constexpr const char* Waiting = "Waiting for TALH in ";
constexpr const char* AlternateScreen = "\x1b[?1049h";

double WaitingPercent(const std::string& folder, double seconds) {
  Watch watch(folder);
  if (!watch.until(Waiting, 10.0)) return -1;
  const double before = CpuSeconds(watch.pid);
  const Clock::time_point started = Clock::now();
  watch.until("never printed", seconds);
  return 100.0 * (CpuSeconds(watch.pid) - before) / std::chrono::duration<double>(Clock::now() - started).count();
}

void WatchWaitingCpu(benchmark::State& state, bool through_fuse) {
  const testbench::TempFolder scratch("talvex-watch-bench");
  const fs::path drawing = scratch.path() / "drawing";
  fs::create_directory(drawing);
  const Bindfs mount(drawing, scratch.path() / "shared");
  if (through_fuse && !mount.mounted()) {
    state.SkipWithError("bindfs cannot mount here (no /dev/fuse, or bindfs is not installed)");
    return;
  }
  double percent = 0;
  for (auto _ : state) percent = WaitingPercent((through_fuse ? scratch.path() / "shared" : drawing).string(), 10.0);
  state.counters["cpu_percent"] = percent;
}
BENCHMARK_CAPTURE(WatchWaitingCpu, plain_folder, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(WatchWaitingCpu, bindfs_folder, true)->Unit(benchmark::kSecond)->Iterations(1);

// A request written underneath the mount: the worst time of five to TALVEX's screen.
void WatchServesAShareWithin(benchmark::State& state) {
  const testbench::TempFolder scratch("talvex-watch-bench");
  const fs::path drawing = scratch.path() / "drawing";
  fs::create_directory(drawing);
  const Bindfs mount(drawing, scratch.path() / "shared");
  if (!mount.mounted()) {
    state.SkipWithError("bindfs cannot mount here (no /dev/fuse, or bindfs is not installed)");
    return;
  }
  double worst = 0;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      fs::remove(drawing / "$$$.LSP");
      Watch watch((scratch.path() / "shared").string());
      if (!watch.until(Waiting, 10.0)) break;
      // Somewhere within the looks' period.
      watch.until("never printed", 0.1 * round);
      const Clock::time_point written = Clock::now();
      WriteRequest(drawing);
      const std::optional<Clock::time_point> shown = watch.until(AlternateScreen, 10.0);
      worst = std::max(worst, shown ? std::chrono::duration<double>(*shown - written).count() : 10.0);
    }
  }
  state.counters["worst_seconds"] = worst;
}
BENCHMARK(WatchServesAShareWithin)->Unit(benchmark::kSecond)->Iterations(1);

// Creates, writes, renames and removes files in `folder` for `seconds`; its operations.
long Storm(const fs::path& folder, double seconds) {
  int counted[2];
  if (::pipe(counted) != 0) return -1;
  const pid_t storm = ::fork();
  if (storm == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(1);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long operations = 0;
    for (long i = 0; Clock::now() < end; ++i) {
      const std::string made = "n" + std::to_string(i % 5000), moved = "m" + std::to_string(i % 5000);
      const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, "x", 1) != 1 || ::close(fd) != 0) ::_exit(1);
      if (::rename(made.c_str(), moved.c_str()) != 0 || ::unlink(moved.c_str()) != 0) ::_exit(1);
      operations += 4;
    }
    if (::write(counted[1], &operations, sizeof operations) != sizeof operations) ::_exit(1);
    ::_exit(0);
  }
  ::close(counted[1]);
  long operations = -1;
  if (::read(counted[0], &operations, sizeof operations) != sizeof operations) operations = -1;
  ::close(counted[0]);
  ::waitpid(storm, nullptr, 0);
  return operations;
}

void WatchInAStorm(benchmark::State& state) {
  const testbench::TempFolder scratch("talvex-watch-bench");
  const fs::path drawing = scratch.path() / "drawing";
  fs::create_directory(drawing);
  for (int i = 0; i < 10000; ++i) std::ofstream(drawing / ("f" + std::to_string(i)));
  double percent = 0;
  long alone = 0, beside = 0;
  for (auto _ : state) {
    alone = Storm(drawing, 10.0);
    Watch watch(drawing.string());
    if (!watch.until(Waiting, 10.0)) break;
    const double before = CpuSeconds(watch.pid);
    const Clock::time_point started = Clock::now();
    beside = Storm(drawing, 10.0);
    percent = 100.0 * (CpuSeconds(watch.pid) - before) / std::chrono::duration<double>(Clock::now() - started).count();
  }
  state.counters["watch_cpu_percent"] = percent;
  state.counters["storm_operations_alone"] = static_cast<double>(alone);
  state.counters["storm_operations_beside_the_watch"] = static_cast<double>(beside);
}
BENCHMARK(WatchInAStorm)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
