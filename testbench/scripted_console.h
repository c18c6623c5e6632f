// A console for tests: it replays a script of keys, mouse events and waits on a virtual
// clock, and keeps every frame the program presented, so a test reads the screen as the
// user saw it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pc/console.h"
#include "pc/error.h"

namespace testbench {

// Thrown when the program waits for input and the script has nothing left.
struct ScriptExhausted : pc::Error {
  ScriptExhausted() : pc::Error("the test's script has no more input") {}
};

class ScriptedConsole : public pc::Console {
 public:
  // The virtual clock starts at `start`; the default is 5 May 1992, 10:00:00.
  explicit ScriptedConsole(pc::LocalTime start = pc::LocalTime{1992, 5, 5, 36000.0});

  // --- The script, in order ----------------------------------------------------------
  ScriptedConsole& key(uint16_t code);
  // Each character of the text as one key press (CP437 bytes).
  ScriptedConsole& type(std::string_view text);
  // Keys that reach the machine in one delivery, as keys typed ahead of the program do.
  ScriptedConsole& together(std::initializer_list<uint16_t> codes);
  // A paste of the text (CP437 bytes), as the terminal's decoder delivers one: all its
  // characters at once, each marked as pasted.
  ScriptedConsole& paste(std::string_view text);
  // The pointer to a cell (0-based), buttons as given.
  ScriptedConsole& mouse_at(int column, int row, uint8_t buttons = 0);
  // The pointer moved by whole cells, one report per cell, buttons unchanged.
  ScriptedConsole& mouse_move(int columns, int rows);
  ScriptedConsole& press(uint8_t buttons);
  ScriptedConsole& release();
  ScriptedConsole& click(uint8_t buttons = 1);
  ScriptedConsole& wheel(int notches);
  // Raw travel of the mouse body, in mickeys.
  ScriptedConsole& mickeys(int dx, int dy);
  // The user does nothing for this long.
  ScriptedConsole& wait_ms(double milliseconds);
  // Runs `look` when the program next waits for input, with the screen it then shows:
  // tests look at the screen in the middle of a run.
  ScriptedConsole& then(std::function<void()> look);

  bool script_done() const { return script_.empty(); }

  // --- What the user saw --------------------------------------------------------------
  const std::vector<pc::Frame>& frames() const { return frames_; }
  // The last presented frame (a blank screen before the first).
  const pc::Frame& screen() const;
  // Keep only the last `count` frames (long runs).
  void keep_frames(size_t count);
  int bells() const { return bells_; }
  // The machine's waits for input so far: the polls that asked for input by a time still
  // to come (a wait that must not spin makes one a tick at most).
  long input_waits() const { return input_waits_; }

  void set_mouse(bool present) { mouse_ = present; }
  void set_monochrome(bool mono) { monochrome_ = mono; }

  // --- Console ------------------------------------------------------------------------
  void present(const pc::Frame& frame) override;
  void poll(int64_t deadline_us, bool want_input, std::vector<pc::InputEvent>& out) override;
  int64_t now_us() override { return now_us_; }
  pc::LocalTime local_time() override;
  void bell() override { ++bells_; }
  bool monochrome() const override { return monochrome_; }
  bool has_mouse() const override { return mouse_; }

 private:
  struct Step {
    std::vector<pc::InputEvent> events;  // empty: a wait of `wait_us`, or a look
    int64_t wait_us = 0;
    std::function<void()> look;
  };
  void pass_time(int64_t until_us);
  ScriptedConsole& mouse_report();

  pc::LocalTime start_;
  int64_t now_us_ = 0;
  std::deque<Step> script_;
  std::vector<pc::Frame> frames_;
  size_t keep_ = 0;
  int bells_ = 0;
  long input_waits_ = 0;
  bool mouse_ = true;
  bool monochrome_ = false;
  int pointer_column_ = 40;
  int pointer_row_ = 12;
  uint8_t buttons_ = 0;
};

// Text of a frame: `length` characters from a row and column counted from 1.
std::string frame_text(const pc::Frame& frame, int row, int column, int length);

}  // namespace testbench
