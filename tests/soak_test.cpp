// The soak: a million random keys and mouse events (a fixed seed, so every run is the same)
// through the whole of TALVEX under every check of the checked run (testbench/checked_run.h),
// then the walk to END; the update script it writes must then run in the AutoLISP
// stand-in and set exactly the changed variables. Built with the sanitizers, the run is a
// tenth as long, which still covers every dialog many times over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "testbench/finding.h"
#include "testbench/checked_run.h"
#include "tests/lisp_check.h"
#include "tests/sanitized.h"

namespace {

constexpr long SoakEvents = Sanitized ? 100000 : 1000000;
constexpr uint64_t Seed = 0x7A1E'C0DE'1992'0505;

using namespace pc::key;

// SplitMix64: the same numbers from every compiler and library, which the standard
// distributions do not promise.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

// A user at the keyboard and mouse with no plan: mostly picks, moves and typing, now and
// then a pause or keys typed ahead. In a confirmation box it never presses Enter on Okay,
// so the program runs to the end of the events.
class SoakSource {
 public:
  explicit SoakSource(long count) : count_(count), random_(Seed) {}

  bool operator()(testbench::ScriptedConsole& console) {
    if (fed_ >= count_) return false;
    ++fed_;
    if (testbench::WaitingIn() == testbench::Waiting::Confirm) {
      uint16_t key = Key();
      if (key == Enter && testbench::ConfirmShown(pc::machine().frame()).okay) key = Tab;
      console.key(key);
      return true;
    }
    const int pick = random_.Below(100);
    if (pick < 70) {
      console.key(Key());
    } else if (pick < 76) {
      const int column = random_.Below(80);
      console.mouse_at(column, random_.Below(25));
    } else if (pick < 80) {
      const int columns = random_.Below(3) - 1;
      console.mouse_move(columns, random_.Below(3) - 1);
    } else if (pick < 85) {
      console.click(random_.Below(4) == 0 ? 2 : 1);
    } else if (pick < 87) {
      console.press(1);
    } else if (pick < 89) {
      console.release();
    } else if (pick < 91) {
      console.wheel(random_.Below(5) - 2);
    } else if (pick < 93) {
      const int dx = random_.Below(81) - 40;
      console.mickeys(dx, random_.Below(41) - 20);
    } else if (pick < 96) {
      console.wait_ms(random_.Below(300));
    } else if (pick < 98) {
      console.together({Key(), Key(), Key()});
    } else {
      console.key(static_cast<uint16_t>(random_.Next()));
    }
    return true;
  }

  long fed() const { return fed_; }

 private:
  uint16_t Key() {
    static constexpr uint16_t Moves[] = {Up, Down, Left, Right, Home, End, PgUp, PgDn};
    static constexpr uint16_t Editing[] = {Backspace, Del, Ins, CtrlE, Tab, ShiftTab, CtrlBackspace};
    static constexpr char Typed[] = "0123456789001.,-  .5abcxyz\"\\";
    const int pick = random_.Below(100);
    if (pick < 30) return Enter;
    if (pick < 38) return Esc;
    if (pick < 62) return Moves[random_.Below(static_cast<int>(std::size(Moves)))];
    if (pick < 70) return Editing[random_.Below(static_cast<int>(std::size(Editing)))];
    if (pick < 95) return static_cast<uint8_t>(Typed[random_.Below(static_cast<int>(std::size(Typed)) - 1)]);
    return static_cast<uint16_t>(1 + random_.Below(255));
  }

  long count_;
  long fed_ = 0;
  Random random_;
};

TEST(Soak, RandomEventsThenEndWriteAScriptThatRuns) {
  testbench::ScriptedConsole console;
  console.keep_frames(2);
  testbench::CheckedRun run(console);
  SoakSource source(SoakEvents);

  const auto start = std::chrono::steady_clock::now();
  testbench::CheckedOutcome outcome;
  try {
    outcome = run.Run([&source](testbench::ScriptedConsole& c) { return source(c); }, true);
  } catch (const testbench::FuzzFinding& finding) {
    FAIL() << "after " << source.fed() << " events: " << finding.what();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  ASSERT_EQ(outcome.events, SoakEvents);
  ASSERT_TRUE(outcome.ended && outcome.wrote_script);
  std::cout << "[ soak     ] " << outcome.events << " events, " << outcome.main_waits << " waits in the main list, "
            << outcome.changed.size() << " variables changed, " << outcome.closing_keys << " keys to END, "
            << seconds << " s\n";

  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("talvex-soak-" + std::to_string(::getpid()) + ".lsp");
  std::ofstream(script, std::ios::binary) << outcome.script;
  const LispRun lisp = RunUpdateScript(script);
  std::filesystem::remove(script);
  EXPECT_EQ(lisp.exit_code, 0) << lisp.errors;
  EXPECT_TRUE(lisp.Events("error").empty());
  EXPECT_TRUE(lisp.Events("refused").empty());
  // Each changed variable is set once, in row order, and nothing else is.
  std::vector<std::string> set, want;
  for (const auto& call : lisp.setvars) set.push_back(call.first);
  for (const auto& change : outcome.changed) want.push_back(change.first);
  EXPECT_EQ(set, want);
  EXPECT_FALSE(want.empty());
}

}  // namespace
