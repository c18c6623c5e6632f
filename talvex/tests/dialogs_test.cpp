// The confirmation box: its keys, its centring, and what it ignores.
#include <gtest/gtest.h>

#include <string>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/dialogs.h"
#include "talvex/program.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"
#include "textwindows/wind_rez.h"

namespace {

using namespace pc::key;

class Confirm : public ::testing::Test, protected testbench::ScriptedScreen {
 protected:
  void SetUp() override {
    ResetTalvex();
    kit::InitWindows(1, 0, 8, 1, 1, 0, 1);
  }
  int16_t Ask(const std::string& message) {
    pc::Machine machine(console);
    int16_t choice = 1;
    CONFIRMBOX(message, choice);
    return choice;
  }
};

TEST_F(Confirm, EachSwitchKeyMovesToTheOtherButton) {
  for (uint16_t key : {Right, Left, Up, Down, Tab}) {
    console.key(key).key(Enter);
    EXPECT_EQ(Ask("Okay to save changes ?"), 2) << key;
    console.key(key).key(key).key(Enter);
    EXPECT_EQ(Ask("Okay to save changes ?"), 1) << key;
  }
}

TEST_F(Confirm, EscAndTheMouseDoNotCloseIt) {
  console.key(Esc).click(1).click(2).key('x').then([&] {
    EXPECT_EQ(text(13, 31, 8), "< Okay >");
  });
  console.key(Enter);
  EXPECT_EQ(Ask("About to abandon changes"), 1);
}

TEST_F(Confirm, MessageCentredAndChosenButtonBright) {
  console.then([&] {
    const pc::Frame& f = console.screen();
    EXPECT_EQ(testbench::frame_text(f, 11, 30, 24), "About to abandon changes");  // even: 42 - 12
    EXPECT_EQ(f.attribute(11, 30), 0x1F);
    EXPECT_EQ(f.attribute(13, 31), 0x1F);
    EXPECT_EQ(testbench::frame_text(f, 13, 43, 10), "< Cancel >");
    EXPECT_EQ(f.attribute(13, 43), 0x17);
  });
  console.key(Tab).then([&] {
    EXPECT_EQ(attribute(13, 31), 0x17);
    EXPECT_EQ(attribute(13, 43), 0x1F);
  });
  console.key(Enter);
  EXPECT_EQ(Ask("About to abandon changes"), 2);

  console.then([&] {
    // Odd length 21: 42 - 10.
    EXPECT_EQ(text(11, 32, 21), "Okay to save changes?");
  });
  console.key(Enter);
  EXPECT_EQ(Ask("Okay to save changes?"), 1);
}

}  // namespace
