// A 100 MB drawing: the R12 fixture's header and tables, then LINE entities up to 100 MB.
// TALVEX's opening of it (the header and the current viewport read, the rest not), its END
// (one changed value written, the rest copied on), and the peak memory of a process that
// opens and writes it beside one that loads talvex.dat; beside them ezdxf on the same
// file, where /usr/bin/python3 has it: its full readfile and its iterdxf.opendxf, which
// reads the header and the tables only. Targets: open under 0.2 s, END under 1 s, peak
// memory at most 8 MB above the talvex.dat run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/dxf.h"
#include "talvex/values.h"
#include "testbench/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FileSize = 100 * 1000 * 1000;

const TempFolder& Folder() {
  static const TempFolder folder("talvex-drawing-bench");
  return folder;
}

// The 100 MB drawing, made once.
const std::string& BigDrawing() {
  static const std::string path = [] {
    const std::string fixture = ReadFileBytes(TALVEN_SOURCE_DIR "/talvex/tests/dxf/lf.dxf");
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    const std::size_t start = fixture.find(entities) + entities.size();
    const std::string line = "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 11\n4.0\n 21\n3.0\n 31\n0.0\n";
    std::string block;
    while (block.size() < (1 << 20)) block += line;
    const std::string file = (Folder().path() / "big.dxf").string();
    std::ofstream out(file, std::ios::binary);
    out << fixture.substr(0, start);
    std::size_t written = start;
    while (written + block.size() < FileSize) {
      out << block;
      written += block.size();
    }
    out << "  0\nENDSEC\n  0\nEOF\n";
    return file;
  }();
  return path;
}

std::size_t Index(std::string_view name) {
  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    if (DxfTable[k].name == name) return k;
  }
  return 0;
}

void OpenDrawing100MB(benchmark::State& state) {
  const std::string& path = BigDrawing();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDxf(path));
  state.counters["file_mb"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK(OpenDrawing100MB)->Unit(benchmark::kMillisecond)->Iterations(10);

void EndOnDrawing100MB(benchmark::State& state) {
  const std::string& path = BigDrawing();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const DxfDrawing drawing = ReadDxf(path);
    const std::string prefix = EditedPrefix(drawing, {{Index("dimscale"), ++n % 2 == 0 ? "2.5" : "1"}});
    state.ResumeTiming();
    WriteDxf(drawing, prefix);
  }
}
BENCHMARK(EndOnDrawing100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peak resident size, in kB, of a child that runs `work`.
long ChildPeakKb(void (*work)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

void PeakMemory(benchmark::State& state) {
  BigDrawing();
  fs::copy_file(TALVEN_SOURCE_DIR "/autocad/talvex.dat", Folder().path() / "talvex.dat",
                fs::copy_options::overwrite_existing);
  long values_kb = 0;
  long drawing_kb = 0;
  for (auto _ : state) {
    values_kb = ChildPeakKb([] {
      fs::current_path(Folder().path());
      LOADVALUES();
    });
    drawing_kb = ChildPeakKb([] {
      const DxfDrawing drawing = ReadDxf(BigDrawing());
      WriteDxf(drawing, EditedPrefix(drawing, {{Index("ltscale"), "10"}}));
    });
  }
  state.counters["talvex_dat_peak_kb"] = static_cast<double>(values_kb);
  state.counters["drawing_peak_kb"] = static_cast<double>(drawing_kb);
  state.counters["above_kb"] = static_cast<double>(drawing_kb - values_kb);
}
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// /usr/bin/python3 with `code` (the file's path as sys.argv[1]): its wall time in seconds
// and peak memory in kB, or a skip when ezdxf is not there.
void Ezdxf(benchmark::State& state, const char* code) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
    state.SkipWithError("no ezdxf for /usr/bin/python3");
    return;
  }
  const std::string& path = BigDrawing();
  double seconds = 0;
  long peak_kb = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      // What the script prints would only come between the benchmark's lines.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDOUT_FILENO);
      ::execl("/usr/bin/python3", "python3", "-c", code, path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    peak_kb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ezdxf failed");
  }
  state.counters["seconds"] = seconds;
  state.counters["peak_kb"] = static_cast<double>(peak_kb);
}

void EzdxfReadfile100MB(benchmark::State& state) {
  Ezdxf(state, "import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\nprint(d.header['$LIMMAX'])");
}
BENCHMARK(EzdxfReadfile100MB)->Unit(benchmark::kSecond)->Iterations(1);

void EzdxfOpendxf100MB(benchmark::State& state) {
  Ezdxf(state,
        "import sys\nfrom ezdxf.addons import iterdxf\nd = iterdxf.opendxf(sys.argv[1])\n"
        "print(d.dxfversion)\nd.close()");
}
BENCHMARK(EzdxfOpendxf100MB)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
