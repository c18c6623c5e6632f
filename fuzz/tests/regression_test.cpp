// Every input kept for a fuzz target, replayed through its entry function: the findings
// under fuzz/regressions/<target>/ (each once a crash or a broken rule, now fixed) and the
// seeds under fuzz/corpus/<target>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*entry)(const uint8_t*, size_t);
};

const Target Targets[] = {
    {"values", FuzzValues},
    {"key_decoder", FuzzKeyDecoder},
    {"paircode", FuzzPairCode},
    {"talvex", FuzzTalvex},
    {"dxf", FuzzDxf},
};

std::vector<fs::path> KeptInputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* kind : {"regressions", "corpus"}) {
    const fs::path folder = fs::path(TALVEN_SOURCE_DIR) / "fuzz" / kind / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class KeptFuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(KeptFuzzInputs, PassEveryCheck) {
  const Target& target = GetParam();
  const std::vector<fs::path> files = KeptInputs(target.name);
  EXPECT_FALSE(files.empty()) << "no seeds for " << target.name;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    try {
      target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const testbench::FuzzFinding& finding) {
      ADD_FAILURE() << file << ": " << finding.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptFuzzInputs, ::testing::ValuesIn(Targets),
                         [](const ::testing::TestParamInfo<Target>& param_info) { return std::string(param_info.param.name); });

}  // namespace
