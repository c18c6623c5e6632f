// The PC model against the scripted console: waits block instead of spinning, keys and
// mouse reach the BIOS buffer and driver as the programs expect, the retrace runs at
// real rates, ticks follow local time.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "pc/machine.h"
#include "testbench/scripted_console.h"

namespace {

// The scripted console, counting the machine's waits on it.
struct CountingConsole : testbench::ScriptedConsole {
  int polls = 0;
  void poll(int64_t deadline_us, bool want_input, std::vector<pc::InputEvent>& out) override {
    ++polls;
    testbench::ScriptedConsole::poll(deadline_us, want_input, out);
  }
};

TEST(Machine, KeyBufferHoldsFifteenAndFlushTakesTypeAhead) {
  testbench::ScriptedConsole console;
  console.together({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q'});
  console.key('z');
  pc::Machine m(console);
  uint16_t code = 0;
  ASSERT_TRUE(m.key_peek(code));
  EXPECT_EQ(code, 'a');
  EXPECT_EQ(m.keys_waiting(), 15u);  // p and q were dropped
  m.key_flush();
  EXPECT_EQ(m.keys_waiting(), 0u);
  EXPECT_EQ(m.key_read(), 'z');
  EXPECT_THROW(m.key_read(), testbench::ScriptExhausted);
}

// With a handler on the tick, which may change what the screen shows at any tick, a peek
// waits for the next tick and no longer; with none, whose ticks change nothing, a second.
TEST(Machine, PeekWithNothingWaitsForTheNextTickNotLonger) {
  for (const bool handler : {true, false}) {
    testbench::ScriptedConsole console;
    console.wait_ms(3000).key('x');
    pc::Machine m(console);
    if (handler) m.set_vector(0x1C, pc::InterruptVector{[](void*) {}, nullptr});
    uint16_t code = 0;
    int empty_peeks = 0;
    while (!m.key_peek(code)) ++empty_peeks;
    EXPECT_EQ(code, 'x');
    // Three seconds: one wake-up per timer tick, about 55, or one a second; never a spin.
    EXPECT_GE(empty_peeks, handler ? 53 : 3) << handler;
    EXPECT_LE(empty_peeks, handler ? 56 : 4) << handler;
  }
}

// A scripted wait of no time (0, or less than a microsecond) once stayed at the front of
// the script for ever, so the program never saw the keys after it.
TEST(Machine, AScriptedWaitOfNoTimeHoldsNothingUp) {
  testbench::ScriptedConsole console;
  console.wait_ms(0).wait_ms(0.0004).key('x');
  pc::Machine m(console);
  EXPECT_EQ(m.key_read(), 'x');
}

TEST(Machine, TicksFollowLocalTimeAndCallTheVector) {
  testbench::ScriptedConsole console(pc::LocalTime{1992, 5, 5, 3600.0});
  console.wait_ms(1000).key('x');
  pc::Machine m(console);
  EXPECT_EQ(m.tick_count(), 65543u);  // 3600 s x 18.2065 ticks a second
  static int calls = 0;
  calls = 0;
  m.set_vector(0x1C, pc::InterruptVector{[](void*) { ++calls; }, nullptr});
  m.key_read();
  EXPECT_GE(calls, 18);
  EXPECT_LE(calls, 19);
}

// A wait wakes once a tick, one poll each; a tick that writes nothing visible presents
// nothing, one that writes presents once.
TEST(Machine, AnIdleTickPresentsNothingAndATickThatWritesPresentsOnce) {
  testbench::ScriptedConsole console;
  console.wait_ms(2000).key('x');
  pc::Machine m(console);
  static int ticks = 0;
  ticks = 0;
  m.set_vector(0x1C, pc::InterruptVector{[](void* machine) {
                                           // Like the clock: a change on the screen every 18 ticks.
                                           if (++ticks % 18 == 0) ++static_cast<pc::Machine*>(machine)->video()[0];
                                         },
                                         &m});
  m.present();
  const size_t frames_before = console.frames().size();
  uint16_t code = 0;
  int wakes = 0;
  while (!m.key_peek(code)) ++wakes;
  EXPECT_GE(ticks, 36);
  EXPECT_LE(wakes, ticks + 1);
  EXPECT_EQ(console.frames().size() - frames_before, static_cast<size_t>(ticks / 18));
}

// A key wait, once the screen has changed at one interval twice running, sleeps to the tick
// expected to change it next instead of waking every tick; still every tick runs, in order,
// every change is shown, and a key that ends a sleep early finds the ticks due already run.
TEST(Machine, AKeyWaitSleepsToTheTickThatChangesTheScreen) {
  CountingConsole console;
  console.wait_ms(3000).key('a').wait_ms(10030).key('b');
  pc::Machine m(console);
  struct Clock {
    pc::Machine* machine;
    std::vector<uint32_t> ticks;
  };
  static Clock clock;
  clock = Clock{&m, {}};
  m.set_vector(0x1C, pc::InterruptVector{[](void* context) {
                                           auto& c = *static_cast<Clock*>(context);
                                           c.ticks.push_back(c.machine->tick_count());
                                           if (c.ticks.size() % 18 == 0) ++c.machine->video()[0];
                                         },
                                         &clock});
  m.present();
  const uint32_t first = m.tick_count();
  EXPECT_EQ(m.key_read(), 'a');
  const int polls_before = console.polls;
  const size_t frames_before = console.frames().size();
  const size_t ticks_before = clock.ticks.size();
  EXPECT_EQ(m.key_read(), 'b');

  // About one wake a second (10 s, 18.2 ticks a second), where waking every tick made 183.
  const int polls = console.polls - polls_before;
  EXPECT_GE(polls, 10);
  EXPECT_LE(polls, 13);
  // Every tick ran, in order, up to the one now due, though 'b' came between two changes.
  ASSERT_EQ(clock.ticks.size(), m.tick_count() - first);
  for (size_t i = 0; i < clock.ticks.size(); ++i) EXPECT_EQ(clock.ticks[i], first + 1 + i) << i;
  ASSERT_NE(clock.ticks.size() % 18, 0u) << "the key should come in the middle of a sleep";
  // Each change was presented, one frame each, none skipped.
  const size_t changes = clock.ticks.size() / 18 - ticks_before / 18;
  ASSERT_EQ(console.frames().size() - frames_before, changes);
  for (size_t i = 0; i < changes; ++i) {
    EXPECT_EQ(console.frames()[frames_before + i].cells[0], static_cast<uint8_t>(' ' + ticks_before / 18 + 1 + i)) << i;
  }
}

TEST(Machine, MouseTravelBecomesMickeysInChunks) {
  testbench::ScriptedConsole console;
  console.mouse_at(10, 10).mouse_at(10, 15).key('x');
  pc::Machine m(console);
  ASSERT_EQ(m.mouse_reset(), 0xFFFF);
  m.key_read();
  int16_t cx = 0, dy = 0;
  int total = 0, reads = 0;
  do {
    m.mouse_motion(cx, dy);
    total += dy;
    ++reads;
  } while (dy != 0);
  EXPECT_EQ(total, 90);  // five rows of 18
  EXPECT_EQ(reads, 6);   // one row a read, then nothing
}

// A quick move of eight rows in one report, read as GETKEY reads it while the clock runs:
// eight Downs at once, not one a clock change; once the travel is taken, the wait sleeps
// to the clock's next change again.
TEST(Machine, MouseTravelIsTakenWithoutSleepingAndThenTheWaitSleepsAgain) {
  CountingConsole console;
  console.mouse_at(40, 5).wait_ms(3000).mouse_at(40, 13).wait_ms(3000).key('x');
  pc::Machine m(console);
  static pc::Machine* machine = nullptr;
  static int ticks = 0;
  machine = &m;
  ticks = 0;
  m.set_vector(0x1C, pc::InterruptVector{[](void*) {
                                           if (++ticks % 18 == 0) ++machine->video()[0];
                                         },
                                         nullptr});
  m.mouse_reset();
  const int64_t moved_at = m.now_us() + 3000000;
  std::vector<int64_t> downs;
  int polls_after = 0;
  for (;;) {
    uint16_t code = 0;
    if (m.key_peek(code)) break;
    int16_t cx = 0, dy = 0;
    m.mouse_motion(cx, dy);
    if (dy > 17) {
      downs.push_back(m.now_us());
      polls_after = console.polls;
    }
  }
  ASSERT_EQ(downs.size(), 8u);
  EXPECT_LE(downs.back() - moved_at, 200000) << "the last Down " << downs.back() - moved_at << " us after the move";
  // Three seconds after the move: a wake a second, where waking every tick made 55.
  EXPECT_LE(console.polls - polls_after, 5);
}

TEST(Machine, AClickIsSeenHeldOnceThenReleased) {
  testbench::ScriptedConsole console;
  console.click(1).key('x');
  pc::Machine m(console);
  m.mouse_reset();
  uint16_t code;
  m.key_peek(code);  // takes the click in
  EXPECT_EQ(m.mouse_buttons(), 1);
  EXPECT_EQ(m.mouse_buttons(), 0);
}

TEST(Machine, RetraceRunsAtRealRatesAndPresentsEachFrame) {
  testbench::ScriptedConsole console;
  pc::Machine m(console);
  const int64_t start = m.now_us();
  // Wait for 100 starts of horizontal retrace.
  for (int i = 0; i < 100; ++i) {
    while (m.inp(0x3DA) & 1) {
    }
    while (!(m.inp(0x3DA) & 1)) {
    }
  }
  const int64_t lines_us = m.now_us() - start;
  EXPECT_NEAR(static_cast<double>(lines_us), 100 * 31.78, 100.0);
  const size_t frames_before = console.frames().size();
  for (int i = 0; i < 10; ++i) {
    while (m.inp(0x3DA) & 8) {
    }
    while (!(m.inp(0x3DA) & 8)) {
    }
    m.video()[0] = static_cast<uint8_t>('0' + i);
  }
  EXPECT_GE(console.frames().size() - frames_before, 9u);
}

// Paced work as the services do it, the waits served or read by read: the wipe's wait for
// the fourth start of a horizontal retrace per cell, the editor's for the next start, the
// slide's for each vertical retrace, a few cells written between, and the clock's tick
// handler writing a cell.
struct PacedRun {
  std::vector<int64_t> exits;       // machine time at the end of every wait
  std::vector<int64_t> tick_times;  // machine time of every tick handled
  std::vector<pc::Frame> frames;
};

// A machine whose clock's tick handler notes the time of each tick and writes a cell.
struct PacedMachine {
  testbench::ScriptedConsole console;
  pc::Machine m{console};
  PacedRun run;
  PacedMachine() {
    m.set_vector(0x1C, pc::InterruptVector{[](void* context) {
                                             auto* p = static_cast<PacedMachine*>(context);
                                             p->run.tick_times.push_back(p->m.now_us());
                                             ++p->m.video()[2 * 79];
                                           },
                                           this});
    m.sti();
  }
};

// The waits as loops of status reads: what the machine's own waits stand for.
void ReadWhileHorizontal(pc::Machine& m, bool shown) {
  while (((m.inp(0x3DA) & 0x01) != 0) == shown) {
  }
}

void ReadHorizontalStarts(pc::Machine& m, int n) {
  for (int start = 0; start < n; ++start) {
    if (start > 0) ReadWhileHorizontal(m, true);
    ReadWhileHorizontal(m, false);
  }
}

void ReadVerticalStart(pc::Machine& m) {
  while (m.inp(0x3DA) & 0x08) {
  }
  while (!(m.inp(0x3DA) & 0x08)) {
  }
}

// One paced step: `horizontal` starts of a horizontal retrace after waiting out the one
// under way (none: the vertical retrace), interrupts off from the end of that (`cli_after`)
// or over the whole wait (`cli`).
struct WaitCase {
  const char* name;
  int horizontal;
  bool cli;
  bool cli_after;
};

void Wait(pc::Machine& m, const WaitCase& c, bool served) {
  if (c.cli) m.cli();
  if (c.horizontal < 0) {
    served ? m.wait_vertical_retrace() : ReadVerticalStart(m);
  } else {
    served ? m.wait_horizontal_retraces(0) : ReadWhileHorizontal(m, true);
    if (c.cli_after) m.cli();
    if (c.horizontal > 0) served ? m.wait_horizontal_retraces(c.horizontal) : ReadHorizontalStarts(m, c.horizontal);
  }
}

// The cases in turn, again and again, other ports read between them (each moving where the
// next begins), for at least `us` of machine time.
PacedRun RunWaits(std::initializer_list<WaitCase> cases, int64_t us, bool served) {
  PacedMachine paced;
  pc::Machine& m = paced.m;
  PacedRun& run = paced.run;
  const int64_t end = m.now_us() + us;
  for (int i = 0; m.now_us() < end; ++i) {
    for (const WaitCase& c : cases) {
      for (int other = 0; other < i % 5; ++other) m.inp(0x61);
      Wait(m, c, served);
      m.video()[(i % 2000) * 2] = static_cast<uint8_t>('A' + i % 26);
      if (c.cli || c.cli_after) m.sti();
      run.exits.push_back(m.now_us());
    }
  }
  run.frames = paced.console.frames();
  return run;
}

// The same waits' ends, ticks and frames.
void ExpectSameRun(const PacedRun& run, const PacedRun& read_by_read) {
  EXPECT_EQ(run.exits, read_by_read.exits);
  EXPECT_EQ(run.tick_times, read_by_read.tick_times);
  ASSERT_EQ(run.frames.size(), read_by_read.frames.size());
  EXPECT_TRUE(run.frames == read_by_read.frames);
}

constexpr WaitCase Wipe{"the wipe's fourth start of a retrace", 4, false, true};
constexpr WaitCase Editor{"the editor's and the window kit's next start", 1, true, false};
constexpr WaitCase Slide{"the slide's vertical retrace", -1, false, false};

TEST(Machine, AServedWaitShowsTheSameAsReadByRead) {
  const WaitCase cases[] = {
      Wipe,
      Editor,
      Slide,
      {"a retrace waited out alone", 0, false, false},
      {"many starts at once", 9, false, false},
      {"a vertical retrace with interrupts off", -1, true, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PacedRun read_by_read = RunWaits({c}, 400000, false);
    ExpectSameRun(RunWaits({c}, 400000, true), read_by_read);
    EXPECT_GE(read_by_read.exits.back(), 400000);
    EXPECT_GT(read_by_read.frames.size(), 20u);
  }
}

// Each wait goes on from wherever the one before ended, of whatever kind.
TEST(Machine, ServedWaitsInARowShowTheSameAsReadByRead) {
  const PacedRun read_by_read = RunWaits({Wipe, Wipe, Editor, Slide, Editor}, 300000, false);
  ExpectSameRun(RunWaits({Wipe, Wipe, Editor, Slide, Editor}, 300000, true), read_by_read);
  EXPECT_GT(read_by_read.tick_times.size(), 4u);
  EXPECT_GT(read_by_read.frames.size(), 20u);
}

TEST(Machine, MonochromeConsoleGivesAMonochromeAdapter) {
  testbench::ScriptedConsole console;
  console.set_monochrome(true);
  pc::Machine m(console);
  EXPECT_EQ(m.bios().equipment & 0x30, 0x30);
  EXPECT_EQ(m.bios().crtc_port, 0x3B4);
  EXPECT_EQ(m.segment(0xB000), m.video());
  EXPECT_NE(m.segment(0xB800), m.video());
}

}  // namespace
