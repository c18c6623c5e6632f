// The console: what shows the PC's screen to the user and brings the user's input in.
// The machine model (machine.h) talks to one console; TerminalConsole shows it in a real
// terminal, ScriptedConsole replays a script for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCells = ScreenColumns * ScreenRows;
constexpr int ScreenBytes = ScreenCells * 2;

// What one presentation shows: page 0 of video memory and the hardware cursor.
struct Frame {
  std::array<uint8_t, ScreenBytes> cells{};  // character byte, attribute byte, row by row
  int cursor_row = 0;                         // 0-based
  int cursor_column = 0;                      // 0-based
  uint8_t cursor_start = 6;                   // scan lines of the cursor shape
  uint8_t cursor_end = 7;
  bool cursor_visible = true;
  bool monochrome = false;

  // A cell by its row and column counted from 1, as the programs place what they write.
  uint8_t character(int row, int column) const { return cells[((row - 1) * ScreenColumns + column - 1) * 2]; }
  uint8_t attribute(int row, int column) const { return cells[((row - 1) * ScreenColumns + column - 1) * 2 + 1]; }
  bool operator==(const Frame&) const = default;
};

// One piece of input as the console decoded it.
struct InputEvent {
  // Key: a key press. Mouse: the pointer's cell and the buttons held, as a terminal reports
  // them. Mickeys: raw motion of the mouse body, for tests that need less than a cell.
  enum class Kind : uint8_t { Key, Mouse, Mickeys };
  Kind kind = Kind::Key;
  uint16_t key = 0;     // Key: BIOS key code (character, or scan code x 256)
  int column = 0;       // Mouse: 0-based cell under the pointer; Mickeys: horizontal travel
  int row = 0;          // Mouse: 0-based cell under the pointer; Mickeys: vertical travel
  uint8_t buttons = 0;  // Mouse: bit 0 left, bit 1 right, held now
  int wheel = 0;        // Mouse: notches, positive towards the user (down)
  bool pasted = false;  // Key: a character of a paste, which the machine types in one by one

  static InputEvent key_event(uint16_t code) { return InputEvent{Kind::Key, code, 0, 0, 0, 0}; }
  static InputEvent pasted_key(uint16_t code) { return InputEvent{Kind::Key, code, 0, 0, 0, 0, true}; }
  static InputEvent mouse_event(int column, int row, uint8_t buttons, int wheel = 0) {
    return InputEvent{Kind::Mouse, 0, column, row, buttons, wheel};
  }
  static InputEvent mickeys_event(int dx, int dy) { return InputEvent{Kind::Mickeys, 0, dx, dy, 0, 0}; }
};

// Wall-clock reading in local time.
struct LocalTime {
  int year = 1992;
  int month = 5;   // 1-12
  int day = 5;     // 1-31
  double seconds_since_midnight = 0.0;
};

class Console {
 public:
  virtual ~Console() = default;

  // Shows a frame. Called only when something changed since the last one.
  virtual void present(const Frame& frame) = 0;

  // Waits until `deadline_us` on the monotonic clock, or, when `want_input` is set, until
  // input arrives, whichever is first; appends what arrived to `out`. A deadline that has
  // passed returns at once with what is already there.
  virtual void poll(int64_t deadline_us, bool want_input, std::vector<InputEvent>& out) = 0;

  // Monotonic clock, microseconds.
  virtual int64_t now_us() = 0;

  // Local date and time of day.
  virtual LocalTime local_time() = 0;

  // The console bell.
  virtual void bell() = 0;

  // True when the display can show no colours: the PC then has a monochrome adapter.
  virtual bool monochrome() const { return false; }

  // True when the console reports a pointing device: the PC then has a mouse driver.
  virtual bool has_mouse() const { return true; }
};

// Thrown out of a console's poll() or present() when the user's terminal ends the program:
// SIGINT, SIGTERM or SIGHUP. The program runs its exit path and lets the console go, which
// gives the terminal back; its owner then ends the process as that signal would.
struct ConsoleClosed {
  int signal_number;
};

}  // namespace pc
