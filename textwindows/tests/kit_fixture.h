// The window kit's test bench: a scripted PC with the kit set up as the variable editor
// sets it up, a screen of known content to open windows over, and readers of the screen
// as the user sees it (the frame last presented).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc/keycodes.h"
#include "services/keys.h"
#include "services/lineedit.h"
#include "services/listcolours.h"
#include "services/video.h"
#include "services/windraw.h"
#include "services/winparams.h"
#include "testbench/screen_rig.h"
#include "textwindows/wind_rez.h"

namespace kit_test {

using namespace pc::key;

using Cells = std::array<uint8_t, pc::ScreenBytes>;

class KitTest : public ::testing::Test, protected testbench::ScreenRig {
 protected:
  void SetUp() override {
    kit::ResetWindows();
    // The editor's settings, but with the console bell as the error sound so that a
    // test can hear it.
    kit::InitWindows(1, 2, 8, 1, 1, 0, 1);
    MOUSEMODE(1);
  }

  // Every cell different from its neighbours: a character and an attribute that no window
  // of the kit draws, so that any cell a close fails to give back shows.
  void fill_known_screen() {
    uint8_t* video = machine.video();
    for (int i = 0; i < pc::ScreenCells; ++i) {
      video[i * 2] = static_cast<uint8_t>('a' + i % 26);
      video[i * 2 + 1] = static_cast<uint8_t>(0x40 + i % 7);
    }
  }

  Cells cells() { return screen().cells; }

  // The two windows of the editor's main screen, with the Variables window current.
  void open_main_windows() {
    int16_t row = 6, column = 1;
    kit::OpenWindow(16, "                             Help", row, column, 64, 19, 126, 102);
    column = 65;
    kit::OpenWindow(15, "   Variables", row, column, 16, 19, 31, 102);
  }
};

// The number of cells in which two screens differ.
inline int differing_cells(const Cells& a, const Cells& b) {
  int count = 0;
  for (int i = 0; i < pc::ScreenCells; ++i) {
    if (a[i * 2] != b[i * 2] || a[i * 2 + 1] != b[i * 2 + 1]) ++count;
  }
  return count;
}

}  // namespace kit_test
