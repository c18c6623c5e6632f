// A broken rule found by a fuzz target or the checker: thrown, never returned.
#pragma once

#include <stdexcept>
#include <string>

namespace testbench {

struct FuzzFinding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace testbench

// Throws FuzzFinding with the message `what` unless `holds`; the message is only made
// when the rule is broken, since the checks run on every wait of long runs.
#define FUZZ_CHECK(holds, what)                                    \
  do {                                                             \
    if (!(holds)) throw testbench::FuzzFinding(std::string(what)); \
  } while (false)
