// The libFuzzer program of one fuzz target; TALVEN_FUZZ_ENTRY names the target's entry
// function (fuzz_targets.h). A broken rule is printed and becomes a crash, which libFuzzer
// reports and keeps the input of.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    return TALVEN_FUZZ_ENTRY(data, size);
  } catch (const testbench::FuzzFinding& finding) {
    std::fprintf(stderr, "\nTALVEN finding: %s\n", finding.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "\nTALVEN fuzz target failed: %s\n", error.what());
  }
  std::abort();
}
