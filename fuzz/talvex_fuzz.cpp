// The whole of TALVEX driven by arbitrary bytes read as a user's keys, mouse events and
// pauses, with every check of the checked run (testbench/checked_run.h). The first byte's
// low bit asks for the walk to END after the last event, so that the update script of
// whatever the bytes edited is written and checked too.
#include <algorithm>
#include <initializer_list>

#include "fuzz/fuzz_targets.h"
#include "pc/keycodes.h"
#include "testbench/checked_run.h"

namespace {

// Bounds that keep one input quick: events, and the time the user spends waiting.
constexpr long MaxEvents = 3000;
constexpr double MaxWaitingMs = 60000.0;

using namespace pc::key;
constexpr uint16_t Keys[] = {
    Enter, Enter, Enter, Enter, Esc,   Esc, Down, Down, Up,  Home,     End, PgDn,
    PgUp,  Left,  Right, Tab,   Backspace, Del, Ins, CtrlE, '0', '1', '2', '5',
    '.',   ',',   '-',   ' ',   'a',   ShiftTab, F1, CtrlBackspace,
};
constexpr std::size_t KeyCount = std::size(Keys);

class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool operator()(testbench::ScriptedConsole& console) {
    if (at_ >= size_ || events_ >= MaxEvents) return false;
    ++events_;
    const uint8_t op = next();
    switch (op >> 4) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        console.key(Keys[op % KeyCount]);
        break;
      case 8:  // any character of code page 437
        console.key(static_cast<uint16_t>(std::max<uint8_t>(next(), 1)));
        break;
      case 9: {  // any key code at all
        const uint8_t high = next();
        console.key(static_cast<uint16_t>(high << 8 | next()));
        break;
      }
      case 10: {
        const int column = next() % 80;
        console.mouse_at(column, next() % 25, static_cast<uint8_t>(op & 3));
        break;
      }
      case 11:
        console.mouse_move((op & 7) - 3, ((op >> 3) & 1) != 0 ? 1 : -1);
        break;
      case 12:
        if ((op & 8) != 0) {
          console.click(static_cast<uint8_t>(1 + (op & 1)));
        } else if ((op & 4) != 0) {
          console.press(static_cast<uint8_t>(1 + (op & 1)));
        } else {
          console.release();
        }
        break;
      case 13:
        if ((op & 8) != 0) {
          console.wheel((op & 7) - 3);
        } else {
          const auto dx = static_cast<int8_t>(next());
          console.mickeys(dx, static_cast<int8_t>(next()));
        }
        break;
      case 14: {
        const double ms = std::min(MaxWaitingMs - waited_ms_, static_cast<double>(next()) * 8.0);
        waited_ms_ += ms;
        console.wait_ms(ms);
        break;
      }
      default: {  // keys typed ahead, delivered at once
        const uint8_t a = next();
        const uint8_t b = next();
        const uint8_t c = next();
        switch (op & 3) {
          case 0: console.together({Keys[a % KeyCount], Keys[b % KeyCount]}); break;
          case 1: console.together({Keys[a % KeyCount], Keys[b % KeyCount], Keys[c % KeyCount]}); break;
          default:
            console.together({Keys[a % KeyCount], Keys[b % KeyCount], Keys[c % KeyCount], Enter, Enter, Enter,
                              Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter});
            break;
        }
        break;
      }
    }
    return true;
  }

 private:
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  long events_ = 0;
  double waited_ms_ = 0.0;
};

}  // namespace

int FuzzTalvex(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool finish_with_end = (data[0] & 1) != 0;
  ByteSource bytes(data + 1, size - 1);
  testbench::ScriptedConsole console;
  console.keep_frames(1);
  testbench::CheckedRun run(console);
  run.Run([&bytes](testbench::ScriptedConsole& c) { return bytes(c); }, finish_with_end);
  return 0;
}
