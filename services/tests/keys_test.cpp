// GETKEY against the PC model: the keyboard with type-ahead thrown away, the mouse's
// buttons and motion folded into key codes by mode, a held button, no mouse at all, and a
// long wait that must not spin.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/keys.h"
#include "services/winparams.h"
#include "testbench/scripted_console.h"

namespace {

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeys();
    ResetWindowParams();
  }

  testbench::ScriptedConsole console;
};

TEST_F(Keys, TypeAheadIsThrownAwayAndTheNextCallWaitsForANewKey) {
  console.together({'a', 'b', 'c', 'd'}).wait_ms(300).key('e');
  pc::Machine m(console);
  MOUSEMODE(1);
  EXPECT_EQ(GETKEY(), 0x0061);
  EXPECT_EQ(m.keys_waiting(), 0u);
  EXPECT_EQ(GETKEY(), 'e');
  EXPECT_TRUE(console.script_done());
}

TEST_F(Keys, KeyboardCodesWithKeyFromMouseZero) {
  struct Case {
    uint16_t pressed;
    uint16_t returned;
  };
  const std::vector<Case> cases = {
      {pc::key::Right, pc::key::Right},
      {0x0061, 0x0061},  // a
      {0x1E61, 0x0061},  // a with its scan code: a character keeps only its low byte
      {0x1C0D, 0x000D},  // Enter with its scan code
      {pc::key::F1, pc::key::F1},
  };
  for (const Case& c : cases) console.key(c.pressed);
  pc::Machine m(console);
  MOUSEMODE(1);
  for (const Case& c : cases) {
    WindowParams.KeyFromMouse = 1;
    EXPECT_EQ(GETKEY(), c.returned) << std::hex << c.pressed;
    EXPECT_EQ(WindowParams.KeyFromMouse, 0) << std::hex << c.pressed;
  }
}

TEST_F(Keys, ModeOneMotionDownBeforeRight) {
  console.mickeys(40, 20);
  pc::Machine m(console);
  MOUSEMODE(1);
  EXPECT_EQ(GETKEY(), pc::key::Down);
  EXPECT_EQ(WindowParams.KeyFromMouse, 1);
}

TEST_F(Keys, SeventeenMickeysUpWaitAndCountOnUntilTheEighteenth) {
  console.mickeys(0, -17).wait_ms(500).mickeys(0, -1);
  pc::Machine m(console);
  MOUSEMODE(1);
  const int64_t start = m.now_us();
  EXPECT_EQ(GETKEY(), pc::key::Up);
  EXPECT_EQ(WindowParams.KeyFromMouse, 1);
  EXPECT_GE(m.now_us() - start, 500000);
}

TEST_F(Keys, HorizontalTravelOfThirtyFiveMakesLeftOrRight) {
  console.mickeys(34, 0).mickeys(1, 0).mickeys(-35, 0);
  pc::Machine m(console);
  MOUSEMODE(1);
  EXPECT_EQ(GETKEY(), pc::key::Right);
  EXPECT_EQ(GETKEY(), pc::key::Left);
}

TEST_F(Keys, ButtonsGiveTheirCodesAndLeftWins) {
  console.click(1).click(2).click(3).click(1);
  pc::Machine m(console);
  MOUSEMODE(1);
  EXPECT_EQ(GETKEY(), 13);
  EXPECT_EQ(WindowParams.KeyFromMouse, 1);
  EXPECT_EQ(GETKEY(), 27);
  EXPECT_EQ(GETKEY(), 13);  // both at once
  MOUSEKEYS(0x0141, 0x0242);  // only the low bytes count
  EXPECT_EQ(GETKEY(), 0x41);
}

TEST_F(Keys, ModeTwoMotionNeverMakesAKeyButButtonsDo) {
  console.mickeys(0, 90).mickeys(200, 0).mickeys(0, -90).click(1).mickeys(-200, 0).click(2);
  pc::Machine m(console);
  MOUSEMODE(2);
  EXPECT_EQ(GETKEY(), 13);
  EXPECT_EQ(WindowParams.KeyFromMouse, 1);
  EXPECT_EQ(GETKEY(), 27);
  EXPECT_EQ(WindowParams.KeyFromMouse, 1);
}

TEST_F(Keys, AHeldButtonGivesOneKeyAndTheNextCallWaitsForItsRelease) {
  console.press(1).wait_ms(500).release().key('b');
  pc::Machine m(console);
  MOUSEMODE(1);
  EXPECT_EQ(GETKEY(), 13);
  const int64_t pressed_at = m.now_us();
  EXPECT_EQ(GETKEY(), 'b');
  EXPECT_EQ(WindowParams.KeyFromMouse, 0);
  EXPECT_GE(m.now_us() - pressed_at, 500000);
}

TEST_F(Keys, MouseIgnoredWithoutADriverOrInModeZero) {
  for (const bool present : {false, true}) {
    testbench::ScriptedConsole c;
    c.set_mouse(present);
    c.click(1).mickeys(0, 90).mickeys(90, 0).click(2).key('a');
    pc::Machine m(c);
    ResetKeys();
    MOUSEMODE(present ? int16_t{0} : int16_t{1});
    EXPECT_EQ(GETKEY(), 'a') << "mouse present " << present;
    EXPECT_EQ(WindowParams.KeyFromMouse, 0);
  }
}

// The poll loop rides on the machine's waits: one pass a tick at most, never a spin; with
// no handler on the tick, one a second.
TEST_F(Keys, TenSecondsOfWaitingMakeAboutOnePassATick) {
  console.wait_ms(10000).key('x');
  pc::Machine m(console);
  m.set_vector(0x1C, pc::InterruptVector{[](void*) {}, nullptr});
  MOUSEMODE(1);
  const long before = console.input_waits();
  EXPECT_EQ(GETKEY(), 'x');
  const long passes = console.input_waits() - before;
  std::cout << "GETKEY poll passes in 10 s of machine time: " << passes << "\n";
  RecordProperty("poll_passes_10s", static_cast<int>(passes));
  EXPECT_LE(passes, 200);
  EXPECT_GE(passes, 150);

  ResetKeys();
  testbench::ScriptedConsole quiet;
  quiet.wait_ms(10000).key('x');
  pc::Machine unhooked(quiet);
  MOUSEMODE(1);
  const long quiet_before = quiet.input_waits();
  EXPECT_EQ(GETKEY(), 'x');
  EXPECT_LE(quiet.input_waits() - quiet_before, 12);
  EXPECT_GE(quiet.input_waits() - quiet_before, 9);
}

}  // namespace
