// GETKEY, MOUSEKEYS and MOUSEMODE, and the private state of the key and mouse services:
// the button codes and what the first GETKEY learnt about the mouse driver.
#include "services/keys.h"

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/winparams.h"

namespace {

struct KeysState {
  uint16_t left_code = pc::key::Enter;
  uint16_t right_code = pc::key::Esc;
  bool mouse_initialised = false;
  bool mouse_present = false;
};

KeysState Keys;

// Mickeys of travel beyond which the sums make an arrow: 18 a row, 35 a column.
constexpr int VerticalThreshold = 17;
constexpr int HorizontalThreshold = 34;

}  // namespace

uint16_t GETKEY() {
  pc::Machine& m = pc::machine();
  WindowParams.KeyFromMouse = 0;

  // One click gives one key and a held button no repeat, in every mouse mode.
  if (Keys.mouse_present) {
    while (m.mouse_buttons() != 0) WindowParams.KeyFromMouse = 0;
  }

  int vertical = 0;
  int horizontal = 0;

  if (!Keys.mouse_initialised) {
    Keys.mouse_initialised = true;
    Keys.mouse_present = m.mouse_reset() != 0;
  }

  // key_peek blocks until input or the next tick when nothing waits, so the loop makes one
  // pass a tick at most while idle instead of spinning.
  for (;;) {
    uint16_t code = 0;
    if (m.key_peek(code)) {
      if ((code & 0x00FF) != 0) code &= 0x00FF;
      // Only the first waiting key counts: whatever was typed ahead is thrown away.
      m.key_flush();
      return code;
    }
    if (!Keys.mouse_present || WindowParams.MouseMode == 0) continue;

    WindowParams.KeyFromMouse = 1;
    int16_t cx = 0;
    int16_t dx = 0;
    m.mouse_motion(cx, dx);
    vertical += dx;
    horizontal += cx;

    const uint16_t buttons = m.mouse_buttons();
    if ((buttons & 0x01) != 0) return Keys.left_code;
    if ((buttons & 0x02) != 0) return Keys.right_code;

    if (WindowParams.MouseMode == 2) {
      WindowParams.KeyFromMouse = 0;
      continue;
    }
    if (vertical < -VerticalThreshold) return pc::key::Up;
    if (vertical > VerticalThreshold) return pc::key::Down;
    if (horizontal < -HorizontalThreshold) return pc::key::Left;
    if (horizontal > HorizontalThreshold) return pc::key::Right;
    WindowParams.KeyFromMouse = 0;
  }
}

void MOUSEKEYS(const int16_t& left, const int16_t& right) {
  Keys.left_code = static_cast<uint16_t>(left & 0xFF);
  Keys.right_code = static_cast<uint16_t>(right & 0xFF);
}

void MOUSEMODE(const int16_t& mode) { WindowParams.MouseMode = mode; }

void ResetKeys() { Keys = KeysState{}; }
