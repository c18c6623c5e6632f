// The resident clock: the text computed from tick counts, the redraw cadence on the timer
// vector, the frames the user sees, and removal giving the vector and the cells back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "services/clock.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"

namespace {

constexpr int ClockRow = 4;
constexpr int ClockColumn = 12;
const std::string Blanks(10, ' ');

TEST(ClockText, TicksToTheTextShown) {
  struct Case {
    uint32_t ticks;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, "12:00:00am"},
      {858059, " 1:05:30pm"},
      {655390, "10:00:00am"},   // the seconds reach 60 and carry into minutes and hours
      {1572984, "12:00:00am"},  // the carry passes midnight: hours 24 become 0
      {786542, "12:00:02pm"},
      {0x1800AF, "12:00:01am"},  // the last tick of the day: hour 24 carried past midnight
  };
  for (const Case& c : cases) EXPECT_EQ(ClockText(c.ticks), c.text) << c.ticks;
}

// A handler installed before the clock: the clock must chain to it after every tick. It
// notes what the clock's cells hold at that moment and can scribble over them, so that
// a redraw shows as a change.
struct Recorder {
  bool scribble = false;
  std::vector<std::string> texts;
  std::vector<uint8_t> attributes;
  std::vector<uint32_t> ticks;
};

void record(void* context) {
  Recorder& r = *static_cast<Recorder*>(context);
  pc::Machine& m = pc::machine();
  const pc::Frame f = m.frame();
  r.texts.push_back(testbench::frame_text(f, ClockRow, ClockColumn, 10));
  r.attributes.push_back(f.attribute(ClockRow, ClockColumn));
  r.ticks.push_back(m.tick_count());
  if (r.scribble) {
    for (int i = 0; i < 10; ++i) m.video()[((ClockRow - 1) * 80 + ClockColumn - 1 + i) * 2] = '#';
  }
}

class Clock : public ::testing::Test, protected testbench::ScreenRig {
 protected:
  void SetUp() override {
    ResetClock();
    machine.set_vector(0x1C, found);
    const int16_t hours_24 = 0, seconds = 1, interval = 18, row = ClockRow, column = ClockColumn;
    const int16_t attribute = 0x0E, fast = 1;
    CLOCKSET(hours_24, seconds, interval, row, column, attribute, fast);
  }
  void TearDown() override { CLOCKSWITCH(0); }
  std::string cells() const { return testbench::frame_text(machine.frame(), ClockRow, ClockColumn, 10); }

  // The console's virtual clock starts at 10:00:00.
  Recorder recorder;
  const pc::InterruptVector found{record, &recorder};
};

TEST_F(Clock, WrittenAtTheNextTickThenEveryEighteenTicks) {
  recorder.scribble = true;
  console.wait_ms(3500).key('x');
  CLOCKSWITCH(1);
  machine.key_read();
  ASSERT_GE(recorder.texts.size(), 60u);
  std::vector<size_t> redraws;
  for (size_t i = 0; i < recorder.texts.size(); ++i) {
    if (recorder.texts[i] == std::string(10, '#')) continue;
    redraws.push_back(i);
    EXPECT_EQ(recorder.texts[i], ClockText(recorder.ticks[i])) << i;
    EXPECT_EQ(recorder.attributes[i], 0x0E) << i;
  }
  EXPECT_EQ(redraws, (std::vector<size_t>{0, 18, 36, 54}));
}

TEST_F(Clock, TheUserSeesTheSecondsCountAtRowFourColumnTwelve) {
  console.wait_ms(3500).key('x');
  CLOCKSWITCH(1);
  machine.key_read();
  std::vector<std::string> shown;
  for (const pc::Frame& f : console.frames()) {
    const std::string t = testbench::frame_text(f, ClockRow, ClockColumn, 10);
    if (t != Blanks && (shown.empty() || shown.back() != t)) shown.push_back(t);
    EXPECT_EQ(f.character(ClockRow, ClockColumn - 1), ' ');
    EXPECT_EQ(f.character(ClockRow, ClockColumn + 10), ' ');
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"10:00:00am", "10:00:01am", "10:00:02am", "10:00:03am"}));
}

TEST_F(Clock, RemovalRestoresTheVectorAndBlanksTheCellsInTheClockAttribute) {
  for (int round = 0; round < 2; ++round) {
    recorder.ticks.clear();
    CLOCKSWITCH(1);
    CLOCKSWITCH(1);
    EXPECT_NE(machine.get_vector(0x1C), found);
    const uint32_t before = machine.tick_count();
    machine.delay_us(1000000);
    // Installed twice, still one clock: the vector found is called once a tick.
    EXPECT_EQ(recorder.ticks.size(), machine.tick_count() - before);
    EXPECT_EQ(cells().substr(0, 3), "10:");

    // Something else drawn there meanwhile: removal blanks in the clock's own attribute.
    for (int i = 0; i < 10; ++i) machine.video()[((ClockRow - 1) * 80 + ClockColumn - 1 + i) * 2 + 1] = 0x4F;
    CLOCKSWITCH(0);
    EXPECT_EQ(machine.get_vector(0x1C), found);
    const pc::Frame f = machine.frame();
    EXPECT_EQ(cells(), Blanks);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f.attribute(ClockRow, ClockColumn + i), 0x0E) << i;
    EXPECT_EQ(f.attribute(ClockRow, ClockColumn + 10), 0x07);

    // Removed twice: nothing happens, and no tick writes the cells any more.
    machine.video()[((ClockRow - 1) * 80 + ClockColumn - 1) * 2] = 'Z';
    CLOCKSWITCH(0);
    EXPECT_EQ(machine.get_vector(0x1C), found);
    machine.delay_us(1000000);
    EXPECT_EQ(cells(), "Z" + std::string(9, ' '));
    machine.video()[((ClockRow - 1) * 80 + ClockColumn - 1) * 2] = ' ';
  }
}

}  // namespace
