// The bench most tests stand on: a scripted console, the PC model on it, and readers of the
// screen as the user sees it, by 1-based rows and columns as the programs count them.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "testbench/scripted_console.h"

namespace testbench {

// The readers, over whatever frame the rig calls its screen.
template <class Rig>
class ScreenReaders {
 public:
  std::string text(int row, int column, int length) { return frame_text(rig().screen(), row, column, length); }
  uint8_t attribute(int row, int column) { return rig().screen().attribute(row, column); }
  uint8_t character(int row, int column) { return rig().screen().character(row, column); }

 private:
  Rig& rig() { return static_cast<Rig&>(*this); }
};

// The console alone, for tests that start a fresh PC for every run of a program. The
// screen is the frame presented last: what the user saw when the run stopped.
class ScriptedScreen : public ScreenReaders<ScriptedScreen> {
 public:
  const pc::Frame& screen() const { return console.screen(); }

  ScriptedConsole console;
};

// The console and a PC on it for the whole test. The screen is video memory presented
// now, so it is also what the console shows.
class ScreenRig : public ScreenReaders<ScreenRig> {
 public:
  explicit ScreenRig(bool monochrome = false) : machine((console.set_monochrome(monochrome), console)) {}

  const pc::Frame& screen() {
    machine.present();
    return console.screen();
  }

  // One cell of video memory, page 0.
  void put(int row, int column, uint8_t character, uint8_t attribute) {
    const int at = ((row - 1) * pc::ScreenColumns + column - 1) * 2;
    machine.video()[at] = character;
    machine.video()[at + 1] = attribute;
  }

  ScriptedConsole console;
  pc::Machine machine;
};

}  // namespace testbench
