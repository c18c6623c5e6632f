// Terminal figures of TALVEX on a pseudo-terminal of 80 x 25, as a user's terminal sees
// them: the time from start to the first interactive screen; the bytes sent to the
// terminal for one Down key in the Variables list (median, over the menu's rows and over
// the variables' rows), beside `dialog --menu` showing a list of 125 items in the same
// run; the CPU used over 30 s of waiting with the clock running; the memory that TALVEX in
// the list, TALGUIDE and dialog cost the machine: their proportional set size (each page
// divided among the processes that map it) and their private memory, from
// /proc/PID/smaps_rollup. The peak resident size (VmHWM) would count in full the shared
// libraries' pages that every process using them shares.
//
// The program is the one built beside this benchmark, run in a scratch folder seeded with
// the sample talvex.dat; with TALVEN_BENCH_PROGRAMS set, the talvex and talguide in that
// folder instead (another build's, to compare). The bytes for a Down are measured on
// TERM=xterm-256color and TERM=tmux-256color, the waiting CPU for both programs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child Start(const std::vector<std::string>& argv, const std::string& folder, const char* term = "xterm-256color") {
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
    setenv("TERM", term, 1);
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

// The Down key as the terminal sends it: ESC [ B, or ESC O B once the program has asked
// for the keypad's application mode (smkx), as dialog does.
constexpr const char* Down = "\x1b[B";
constexpr const char* KeypadDown = "\x1bOB";

// Bytes for one Down key, after the program has drawn its first screen. TALVEX's clock
// writes its second once a second: the key goes just after that, so the clock's bytes
// are not counted with the key's.
size_t BytesForDown(Child& child, const char* down = Down) {
  if (down == Down) {
    pollfd p{child.fd, POLLIN, 0};
    if (poll(&p, 1, 1100) > 0) ReadUntilQuiet(child.fd, 30);
  }
  const ssize_t wrote = write(child.fd, down, 3);
  if (wrote != 3) return 0;
  return ReadUntilQuiet(child.fd, 300).size();
}

// The median of `count` Downs after `skip` more.
double MedianBytesForDown(Child& child, int skip, int count, const char* down = Down) {
  for (int i = 0; i < skip; ++i) BytesForDown(child, down);
  std::vector<size_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(BytesForDown(child, down));
  std::sort(bytes.begin(), bytes.end());
  return bytes.empty() ? 0.0 : static_cast<double>(bytes[bytes.size() / 2]);
}

// The figures of /proc/PID/smaps_rollup named `names`, summed, in kB; 0 when it is not
// there.
double RollupKb(pid_t pid, std::initializer_list<const char*> names) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  double kb = 0.0;
  for (std::string line; std::getline(in, line);) {
    for (const std::string name : names) {
      if (line.rfind(name + ":", 0) == 0) kb += std::atof(line.c_str() + name.size() + 1);
    }
  }
  return kb;
}

// The time the process has run on a CPU so far, in seconds: the scheduler's own count in
// nanoseconds (/proc/PID/schedstat), since user and system time come in whole clock ticks
// (10 ms), too coarse for a wait that costs a few milliseconds in half a minute.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (in >> nanoseconds) return nanoseconds / 1e9;
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads and drops what the program sends for `seconds`.
void Drain(Child& child, double seconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) ReadUntilQuiet(child.fd, 100);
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

std::string Program(const char* name, const char* built) {
  const char* folder = std::getenv("TALVEN_BENCH_PROGRAMS");
  return folder != nullptr && *folder != '\0' ? std::string(folder) + "/" + name : std::string(built);
}

const std::string Talvex = Program("talvex", TALVEN_BINARY_DIR "/talvex/talvex");
const std::string Talguide = Program("talguide", TALVEN_BINARY_DIR "/talguide/talguide");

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

// Over the menu's rows: the bar starts on the first of them and steps along the others;
// over the variables' rows: past the menu, before the list scrolls.
void TalvexBytesForDown(benchmark::State& state, const char* term) {
  double menu = 0;
  double variables = 0;
  for (auto _ : state) {
    Child child = Start({Talvex}, Folder(), term);
    ReadUntilQuiet(child.fd, 400);
    menu = MedianBytesForDown(child, 0, 7);
    variables = MedianBytesForDown(child, 3, 4);
    Stop(child);
  }
  state.counters["menu_rows_bytes"] = menu;
  state.counters["variable_rows_bytes"] = variables;
}
BENCHMARK_CAPTURE(TalvexBytesForDown, xterm_256color, "xterm-256color")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(TalvexBytesForDown, tmux_256color, "tmux-256color")->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<std::string> DialogMenu() {
  std::vector<std::string> menu = {"dialog", "--menu", "Variables", "25", "80", "18"};
  for (int i = 1; i <= 125; ++i) {
    menu.push_back(std::to_string(i));
    menu.push_back("variable" + std::to_string(i));
  }
  return menu;
}

// dialog --menu with a list of 125 items, for comparison.
void DialogMenuBytesForDown(benchmark::State& state) {
  double bytes = 0;
  for (auto _ : state) {
    Child child = Start(DialogMenu(), "");
    ReadUntilQuiet(child.fd, 400);
    bytes = MedianBytesForDown(child, 0, 9, KeypadDown);
    Stop(child);
  }
  state.counters["bytes"] = bytes;
}
BENCHMARK(DialogMenuBytesForDown)->Unit(benchmark::kMillisecond)->Iterations(1);

// CPU over 30 s of waiting, as a share of one core: TALVEX in the list with the clock
// running, TALGUIDE showing its first page.
void WaitingCpu(benchmark::State& state, const std::string* program) {
  double percent = 0;
  for (auto _ : state) {
    Child child = Start({*program}, Folder());
    ReadUntilQuiet(child.fd, 400);
    const double before = CpuSeconds(child.pid);
    const Clock::time_point started = Clock::now();
    Drain(child, 30.0);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    percent = 100.0 * (CpuSeconds(child.pid) - before) / seconds;
    Stop(child);
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK_CAPTURE(WaitingCpu, talvex, &Talvex)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(WaitingCpu, talguide, &Talguide)->Unit(benchmark::kSecond)->Iterations(1);

struct Memory {
  double pss_kb = 0;
  double private_kb = 0;
};

// Memory: TALVEX after some steps in the list, TALGUIDE after some pages, dialog in its
// menu.
Memory MemoryOf(const std::vector<std::string>& argv, const std::string& folder, const char* keys) {
  Child child = Start(argv, folder);
  ReadUntilQuiet(child.fd, 400);
  for (const char* k = keys; *k != '\0'; ++k) {
    const std::string key = *k == 'd' ? (argv[0] == "dialog" ? KeypadDown : Down) : "\x1b[6~";
    if (write(child.fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
    ReadUntilQuiet(child.fd, 100);
  }
  const Memory memory{RollupKb(child.pid, {"Pss"}), RollupKb(child.pid, {"Private_Clean", "Private_Dirty"})};
  Stop(child);
  return memory;
}

void MemoryInUse(benchmark::State& state) {
  Memory talvex, talguide, dialog;
  for (auto _ : state) {
    talvex = MemoryOf({Talvex}, Folder(), "dddddddddddd");
    talguide = MemoryOf({Talguide}, "", "ppp");
    dialog = MemoryOf(DialogMenu(), "", "dddddddddddd");
  }
  for (const auto& [name, memory] : {std::pair{"talvex", talvex}, {"talguide", talguide}, {"dialog", dialog}}) {
    state.counters[std::string(name) + "_pss_kb"] = memory.pss_kb;
    state.counters[std::string(name) + "_private_kb"] = memory.private_kb;
  }
}
BENCHMARK(MemoryInUse)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
