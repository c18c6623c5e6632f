// What a program costs while it waits for a key: TALVEX's wait in GETKEY, with the
// resident clock on the timer tick, on the real terminal console in a tmux pane. The
// waiting process measures its own CPU time (getrusage) over the wait and hands it back
// in a file; the target is at most 0.02 % of one core (2 ms in 10 s). The clock changes
// the screen once a second, so the wait should wake about once a second (wakeups: the
// waiting process's voluntary context switches over the wait).
//
//   key_wait_bench [benchmark options]    TALVEN_WAIT_SECONDS changes the 10 s wait
//   key_wait_bench --child RESULT_FILE    the waiting process (started in the pane)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/clock.h"
#include "services/keys.h"
#include "terminal/terminal_main.h"
#include "testbench/tmux.h"

namespace {

struct TickCounter {
  pc::InterruptVector previous;
  long ticks = 0;
};

void count_tick(void* context) {
  auto* counter = static_cast<TickCounter*>(context);
  ++counter->ticks;
  counter->previous();
}

int64_t cpu_us() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

long wakeups() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

int child(const std::string& result_path) {
  long woke = 0;
  int64_t cpu = 0;
  int64_t wall = 0;
  TickCounter counter;
  const int code = terminal::run_on_terminal("key_wait_bench", [&](pc::Machine& m) {
    const std::string text = "WAITING IN GETKEY";
    for (size_t i = 0; i < text.size(); ++i) {
      m.video()[i * 2] = static_cast<uint8_t>(text[i]);
    }
    // As TALVEX has it: the mouse on, the clock in the status section.
    MOUSEMODE(1);
    MOUSEKEYS(pc::key::Enter, pc::key::Esc);
    const int16_t hours_24 = 0, show_seconds = 1, interval = 18, row = 4, column = 12, attribute = 0x0E, fast = 1;
    CLOCKSET(hours_24, show_seconds, interval, row, column, attribute, fast);
    CLOCKSWITCH(1);
    counter.previous = m.get_vector(0x1C);
    m.set_vector(0x1C, pc::InterruptVector{count_tick, &counter});
    m.present();

    const long woke_start = wakeups();
    const int64_t cpu_start = cpu_us();
    const int64_t wall_start = m.now_us();
    GETKEY();
    cpu = cpu_us() - cpu_start;
    wall = m.now_us() - wall_start;
    woke = wakeups() - woke_start;

    m.set_vector(0x1C, counter.previous);
    CLOCKSWITCH(0);
    return 0;
  });
  std::ofstream out(result_path);
  out << cpu << " " << wall << " " << counter.ticks << " " << woke << "\n";
  return code;
}

std::string self_path() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

void BM_KeyWaitCpu(benchmark::State& state) {
  if (!testbench::tmux::tmux_available()) {
    state.SkipWithError("tmux is not installed");
    return;
  }
  const char* env_seconds = std::getenv("TALVEN_WAIT_SECONDS");
  const double seconds = env_seconds != nullptr ? std::atof(env_seconds) : 10.0;

  for (auto _ : state) {
    testbench::tmux::Pane pane;
    const std::string result = pane.dir() + "/result";
    pane.start("env TERM=tmux-256color LANG=C.UTF-8 " + testbench::shell::quote(self_path()) + " --child " +
               testbench::shell::quote(result) + "; exec sleep 600");
    if (!pane.shows("WAITING", 10.0)) {
      state.SkipWithError("the waiting process did not start");
      return;
    }
    // The measured wait: the user does nothing.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    pane.keys("x");
    if (!testbench::process::eventually([&] { return !testbench::ReadFileBytes(result).empty(); }, 10.0)) {
      state.SkipWithError("the waiting process did not report");
      return;
    }
    std::istringstream in(testbench::ReadFileBytes(result));
    double cpu = 0, wall = 0, ticks = 0, woke = 0;
    in >> cpu >> wall >> ticks >> woke;
    state.SetIterationTime(wall / 1e6);
    state.counters["cpu_ms"] = cpu / 1e3;
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["ticks"] = ticks;
    state.counters["wakeups"] = woke;
  }
}

BENCHMARK(BM_KeyWaitCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
