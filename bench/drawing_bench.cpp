// 100 MB drawings: the R12 fixture's header and tables, then LINE entities up to 100 MB; the
// same from ezdxf's 2018 drawing, ASCII and binary (each LINE with a handle of its own). For
// each, TALVEX's opening of it (the header and the current viewport read, the rest not), its
// END (one changed value written, the rest copied on), and the peak memory of a process that
// opens and writes it beside one that loads talvex.dat; beside them ezdxf on the same file,
// where /usr/bin/python3 has it: its full readfile (and for R12 its iterdxf.opendxf, which
// reads the header and the tables only). Targets: open and END each within 1/100 of ezdxf's
// readfile time (the counters open_ratio and end_ratio of the ezdxf runs, which come after
// TALVEX's), peak memory at most 8 MB above the talvex.dat run (above_kb).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/dxf.h"
#include "talvex/values.h"
#include "testbench/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FileSize = 100 * 1000 * 1000;

enum Drawing { R12, Ascii2018, Binary2018 };

const testbench::TempFolder& Folder() {
  static const testbench::TempFolder folder("talvex-drawing-bench");
  return folder;
}

std::string Fixture(const char* name) {
  return testbench::ReadFileBytes(std::string(TALVEN_SOURCE_DIR "/talvex/tests/dxf/") + name);
}

// `head`, then entities made by `entity` (given a running number) up to FileSize, then `tail`.
std::string Made(const char* name, const std::string& head, const std::string& tail, std::string (*entity)(unsigned)) {
  const std::string file = (Folder().path() / name).string();
  std::ofstream out(file, std::ios::binary);
  out << head;
  std::size_t written = head.size();
  std::string block;
  for (unsigned n = 0; written + block.size() < FileSize; ++n) {
    block += entity(n);
    if (block.size() >= (1 << 20)) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
  out << block << tail;
  return file;
}

std::string Hex(unsigned n) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", 0x100000 + n);
  return text;
}

std::string AsciiLine(unsigned n) {
  return "  0\nLINE\n  5\n" + Hex(n) +
         "\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 11\n4.0\n 21\n3.0\n 31\n0.0\n";
}

std::string BinaryGroup(int code, const std::string& value) {
  std::string group(2, '\0');
  group[0] = static_cast<char>(code & 0xFF);
  group[1] = static_cast<char>(code >> 8);
  return group + value;
}
std::string BinaryString(int code, const std::string& text) { return BinaryGroup(code, text + std::string(1, '\0')); }
std::string BinaryReal(int code, double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);  // the benchmark's machine is little-endian, as the format
  return BinaryGroup(code, bytes);
}

std::string BinaryLine(unsigned n) {
  return BinaryString(0, "LINE") + BinaryString(5, Hex(n)) + BinaryString(330, "17") + BinaryString(100, "AcDbEntity") +
         BinaryString(8, "0") + BinaryString(100, "AcDbLine") + BinaryReal(10, 1) + BinaryReal(20, 1) + BinaryReal(30, 0) +
         BinaryReal(11, 4) + BinaryReal(21, 3) + BinaryReal(31, 0);
}

// The drawing's file, made once: its fixture up to the start of its entities, LINEs, and
// the fixture's rest.
const std::string& BigDrawing(Drawing which) {
  static std::map<Drawing, std::string> made;
  auto found = made.find(which);
  if (found != made.end()) return found->second;
  std::string path;
  if (which == R12) {
    const std::string fixture = Fixture("lf.dxf");
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    const std::size_t start = fixture.find(entities) + entities.size();
    path = Made("big_r12.dxf", fixture.substr(0, start), "  0\nENDSEC\n  0\nEOF\n", [](unsigned) {
      return std::string("  0\nLINE\n  8\n0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 11\n4.0\n 21\n3.0\n 31\n0.0\n");
    });
  } else {
    const bool binary = which == Binary2018;
    const std::string fixture = Fixture(binary ? "releases/ac1032_binary.dxf" : "releases/ac1032.dxf");
    const std::string entities = binary ? BinaryString(2, "ENTITIES") : "  2\nENTITIES\n";
    const std::size_t start = fixture.find(entities) + entities.size();
    path = Made(binary ? "big_2018_binary.dxf" : "big_2018.dxf", fixture.substr(0, start), fixture.substr(start),
                binary ? BinaryLine : AsciiLine);
  }
  return made.emplace(which, path).first->second;
}

std::size_t Index(std::string_view name) {
  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    if (DxfTable[k].name == name) return k;
  }
  return 0;
}

// TALVEX's seconds per open and per END of each drawing, for the ratios of ezdxf's runs.
std::map<Drawing, double> OpenSeconds, EndSeconds;

void OpenDrawing100MB(benchmark::State& state, Drawing which) {
  const std::string& path = BigDrawing(which);
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDxf(path));
  OpenSeconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                       static_cast<double>(state.iterations());
  state.counters["file_mb"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK_CAPTURE(OpenDrawing100MB, r12, R12)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(OpenDrawing100MB, ac1032, Ascii2018)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(OpenDrawing100MB, ac1032_binary, Binary2018)->Unit(benchmark::kMillisecond)->Iterations(10);

void EndOnDrawing100MB(benchmark::State& state, Drawing which) {
  const std::string& path = BigDrawing(which);
  int n = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const DxfDrawing drawing = ReadDxf(path);
    const std::string prefix = EditedPrefix(drawing, {{Index("dimscale"), ++n % 2 == 0 ? "2.5" : "1"}});
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    WriteDxf(drawing, prefix);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  EndSeconds[which] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(EndOnDrawing100MB, r12, R12)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(EndOnDrawing100MB, ac1032, Ascii2018)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(EndOnDrawing100MB, ac1032_binary, Binary2018)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peak resident size, in kB, of a child that runs `work`.
template <typename Work>
long ChildPeakKb(const Work& work) {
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

void PeakMemory(benchmark::State& state, Drawing which) {
  const std::string& path = BigDrawing(which);
  fs::copy_file(TALVEN_SOURCE_DIR "/autocad/talvex.dat", Folder().path() / "talvex.dat",
                fs::copy_options::overwrite_existing);
  long values_kb = 0;
  long drawing_kb = 0;
  for (auto _ : state) {
    values_kb = ChildPeakKb([] {
      fs::current_path(Folder().path());
      LOADVALUES();
    });
    drawing_kb = ChildPeakKb([&] {
      const DxfDrawing drawing = ReadDxf(path);
      WriteDxf(drawing, EditedPrefix(drawing, {{Index("ltscale"), "10"}}));
    });
  }
  state.counters["talvex_dat_peak_kb"] = static_cast<double>(values_kb);
  state.counters["drawing_peak_kb"] = static_cast<double>(drawing_kb);
  state.counters["above_kb"] = static_cast<double>(drawing_kb - values_kb);
}
BENCHMARK_CAPTURE(PeakMemory, r12, R12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(PeakMemory, ac1032, Ascii2018)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(PeakMemory, ac1032_binary, Binary2018)->Unit(benchmark::kMillisecond)->Iterations(1);

// /usr/bin/python3 with `code` (the file's path as sys.argv[1]): its wall time in seconds
// and peak memory in kB, or a skip when ezdxf is not there. Returns the seconds.
double Ezdxf(benchmark::State& state, const char* code, const std::string& path) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
    state.SkipWithError("no ezdxf for /usr/bin/python3");
    return 0;
  }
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
  return seconds;
}

void EzdxfReadfile100MB(benchmark::State& state, Drawing which) {
  const double seconds =
      Ezdxf(state, "import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\nprint(d.header['$LIMMAX'])", BigDrawing(which));
  if (seconds <= 0) return;
  if (OpenSeconds.count(which) != 0) state.counters["open_ratio"] = OpenSeconds[which] / seconds;
  if (EndSeconds.count(which) != 0) state.counters["end_ratio"] = EndSeconds[which] / seconds;
}
BENCHMARK_CAPTURE(EzdxfReadfile100MB, r12, R12)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(EzdxfReadfile100MB, ac1032, Ascii2018)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(EzdxfReadfile100MB, ac1032_binary, Binary2018)->Unit(benchmark::kSecond)->Iterations(1);

void EzdxfOpendxf100MB(benchmark::State& state) {
  Ezdxf(state,
        "import sys\nfrom ezdxf.addons import iterdxf\nd = iterdxf.opendxf(sys.argv[1])\n"
        "print(d.dxfversion)\nd.close()",
        BigDrawing(R12));
}
BENCHMARK(EzdxfOpendxf100MB)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
