// talvex --set of three variables (dimscale, textsize, limmax) on 1,000 copies of a 1 MB R12
// drawing, beside a Python script that does the same with ezdxf (readfile, the header,
// saveas), in the same run; then every file talvex wrote read back by ezdxf's readfile with
// the new values. ezdxf takes about half a second a file, so it works on
// TALVEN_BENCH_EZDXF_FILES copies (100 unless set; 1000 for the whole comparison) and the
// ratio is of the time per file. Goal: talvex at least 100 times faster. The drawing is
// made by ezdxf itself (a new R12 drawing, LINE entities up to 1 MB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testbench/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int TalvexFiles = 1000;
const char* const Python = "/usr/bin/python3";

int EzdxfFiles() {
  const char* count = std::getenv("TALVEN_BENCH_EZDXF_FILES");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 100;
}

const testbench::TempFolder& Folder() {
  static const testbench::TempFolder folder("talvex-batch-bench");
  return folder;
}

// Runs `argv` with standard output thrown away; its exit status, -1 when it did not exit.
int Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int error = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveEzdxf() { return Spawn({Python, "-c", "import ezdxf"}) == 0; }

// The 1 MB drawing as ezdxf writes a new R12 one, and `count` copies of it in `folder`.
std::vector<std::string> Copies(const std::string& folder, int count) {
  const fs::path one = Folder().path() / "one.dxf";
  if (!fs::exists(one)) {
    Spawn({Python, "-c",
           "import sys, os, ezdxf\n"
           "doc = ezdxf.new('R12')\n"
           "msp = doc.modelspace()\n"
           "for i in range(13000): msp.add_line((i, 0), (i + 1, 1))\n"
           "doc.saveas(sys.argv[1])\n",
           one.string()});
  }
  fs::create_directories(Folder().path() / folder);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    const fs::path copy = Folder().path() / folder / ("d" + std::to_string(i) + ".dxf");
    fs::copy_file(one, copy, fs::copy_options::overwrite_existing);
    files.push_back(copy.string());
  }
  return files;
}

struct Values {
  std::string dimscale, textsize, limmax_x;
};
Values ForRun(int n) { return {std::to_string(2 + n) + ".5", std::to_string(3 + n) + ".25", std::to_string(420 + n)}; }

double TalvexPerFile = 0;
double EzdxfPerFile = 0;
Values TalvexLast;
std::vector<std::string> TalvexWritten;

void TalvexSet(benchmark::State& state, int count) {
  if (!HaveEzdxf()) {
    state.SkipWithError("no ezdxf for /usr/bin/python3, which makes the drawing");
    return;
  }
  const std::vector<std::string> files = Copies("talvex" + std::to_string(count), count);
  int n = 0;
  double seconds = 0;
  for (auto _ : state) {
    const Values v = ForRun(n++);
    std::vector<std::string> argv = {TALVEN_BINARY_DIR "/talvex/talvex", "--set", "dimscale=" + v.dimscale, "--set",
                                     "textsize=" + v.textsize, "--set", "limmax=" + v.limmax_x + ",297"};
    argv.insert(argv.end(), files.begin(), files.end());
    const auto started = std::chrono::steady_clock::now();
    if (Spawn(argv) != 0) state.SkipWithError("talvex --set failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    TalvexLast = v;
  }
  TalvexPerFile = seconds / static_cast<double>(state.iterations()) / count;
  TalvexWritten = files;
  state.counters["files"] = count;
  state.counters["ms_per_file"] = TalvexPerFile * 1e3;
}

void TalvexSet1000Files(benchmark::State& state) { TalvexSet(state, TalvexFiles); }
BENCHMARK(TalvexSet1000Files)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void EzdxfSet(benchmark::State& state) {
  if (!HaveEzdxf()) {
    state.SkipWithError("no ezdxf for /usr/bin/python3");
    return;
  }
  const int count = EzdxfFiles();
  const std::vector<std::string> files = Copies("ezdxf", count);
  double seconds = 0;
  for (auto _ : state) {
    const Values v = ForRun(0);
    std::vector<std::string> argv = {Python, "-c",
                                     "import sys, ezdxf\n"
                                     "for f in sys.argv[4:]:\n"
                                     "    doc = ezdxf.readfile(f)\n"
                                     "    doc.header['$DIMSCALE'] = float(sys.argv[1])\n"
                                     "    doc.header['$TEXTSIZE'] = float(sys.argv[2])\n"
                                     "    doc.header['$LIMMAX'] = (float(sys.argv[3]), 297.0)\n"
                                     "    doc.saveas(f)\n",
                                     v.dimscale, v.textsize, v.limmax_x};
    argv.insert(argv.end(), files.begin(), files.end());
    const auto started = std::chrono::steady_clock::now();
    if (Spawn(argv) != 0) state.SkipWithError("the ezdxf script failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  EzdxfPerFile = seconds / static_cast<double>(state.iterations()) / count;
  state.counters["files"] = count;
  state.counters["ms_per_file"] = EzdxfPerFile * 1e3;
}
BENCHMARK(EzdxfSet)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The ratio of the two, and every file talvex wrote read whole by ezdxf, four at a time,
// with the values of talvex's last run.
void SpeedRatioAndEzdxfReadBack(benchmark::State& state) {
  if (TalvexPerFile <= 0 || EzdxfPerFile <= 0) {
    state.SkipWithError("the two runs above did not both run");
    return;
  }
  int read_back = -1;
  for (auto _ : state) {
    std::vector<std::string> argv = {Python, "-c",
                                     "import sys, ezdxf\n"
                                     "from multiprocessing import Pool\n"
                                     "def check(f):\n"
                                     "    h = ezdxf.readfile(f).header\n"
                                     "    return (h['$DIMSCALE'] == float(sys.argv[1]) and h['$TEXTSIZE'] == float(sys.argv[2])\n"
                                     "            and tuple(h['$LIMMAX'])[:2] == (float(sys.argv[3]), 297.0))\n"
                                     "with Pool(4) as pool:\n"
                                     "    sys.exit(0 if all(pool.map(check, sys.argv[4:])) else 1)\n",
                                     TalvexLast.dimscale, TalvexLast.textsize, TalvexLast.limmax_x};
    argv.insert(argv.end(), TalvexWritten.begin(), TalvexWritten.end());
    read_back = Spawn(argv);
  }
  if (read_back != 0) state.SkipWithError("ezdxf did not read every file back with the new values");
  state.counters["times_faster"] = EzdxfPerFile / TalvexPerFile;
  state.counters["files_read_back"] = read_back == 0 ? static_cast<double>(TalvexWritten.size()) : 0.0;
}
BENCHMARK(SpeedRatioAndEzdxfReadBack)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
