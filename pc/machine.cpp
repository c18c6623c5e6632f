// The PC model: video memory, BIOS fields, keyboard buffer, mouse driver, timer and the
// CRT's retrace, with every wait turned into a blocking poll of the console.
#include "pc/machine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace pc {

namespace {

Machine* current_machine = nullptr;

// Paced work may run this far ahead of the console's clock before the machine presents
// and lets the clock catch up: one frame.
constexpr int64_t MaxLeadUs = 14000;

// After a jump of the clock (a suspended process, a changed clock) only this many ticks
// are replayed.
constexpr uint32_t MaxTicksReplayed = 36;

// A key wait sleeps through at most this many ticks at once: a second.
constexpr int MaxTicksSlept = 18;

// The cursor as a frame shows it: from the BIOS position and shape, or from a frame.
struct CursorView {
  int row;
  int column;
  uint8_t start;
  uint8_t end;
  bool visible;
  bool operator==(const CursorView&) const = default;
};

CursorView cursor_view(uint16_t position, uint16_t shape) {
  return CursorView{position >> 8, position & 0xFF, static_cast<uint8_t>((shape >> 8) & 0x1F),
                    static_cast<uint8_t>(shape & 0x1F), (shape & Machine::HiddenCursor) == 0};
}

CursorView cursor_view(const Frame& f) {
  return CursorView{f.cursor_row, f.cursor_column, f.cursor_start, f.cursor_end, f.cursor_visible};
}

// Scan codes that only the enhanced (101/102-key) keyboard makes with no character: Alt
// with Esc, Backspace, Enter, the punctuation keys and the keypad's operators; keypad 5;
// and from 85h on F11, F12 and the Ctrl and Alt forms of the grey keys.
constexpr uint8_t EnhancedScans[] = {0x01, 0x0E, 0x1A, 0x1B, 0x1C, 0x27, 0x28, 0x29, 0x2B,
                                     0x33, 0x34, 0x35, 0x37, 0x4A, 0x4C, 0x4E};
constexpr uint8_t FirstEnhancedScan = 0x85;

bool enhanced_only(uint16_t code) {
  if ((code & 0x00FF) != 0) return false;
  const auto scan = static_cast<uint8_t>(code >> 8);
  return scan >= FirstEnhancedScan || std::find(std::begin(EnhancedScans), std::end(EnhancedScans), scan) !=
                                          std::end(EnhancedScans);
}

}  // namespace

Machine& machine() {
  if (current_machine == nullptr) std::abort();
  return *current_machine;
}

Machine::Machine(Console& console)
    : console_(console), monochrome_(console.monochrome()), mouse_present_(console.has_mouse()) {
  if (monochrome_) {
    bios_.equipment = static_cast<uint16_t>((bios_.equipment & ~0x0030) | 0x0030);
    bios_.crtc_port = MonoCrtcPort;
  }
  for (size_t i = 0; i < ScreenCells; ++i) {
    display_[i * 2] = ' ';
    display_[i * 2 + 1] = 0x07;
  }
  clock_us_ = console_.now_us();
  current_machine = this;
}

Machine::~Machine() {
  if (current_machine == this) current_machine = nullptr;
}

uint8_t* Machine::segment(uint16_t segment) {
  return segment == video_segment() ? display_.data() : scratch_.data();
}

Frame Machine::frame() const {
  Frame f;
  frame_into(f);
  return f;
}

void Machine::frame_into(Frame& f) const {
  std::copy_n(display_.begin(), ScreenBytes, f.cells.begin());
  const CursorView cursor = cursor_view(cursor_position_, cursor_shape_);
  f.cursor_row = cursor.row;
  f.cursor_column = cursor.column;
  f.cursor_start = cursor.start;
  f.cursor_end = cursor.end;
  f.cursor_visible = cursor.visible;
  f.monochrome = monochrome_;
}

uint32_t Machine::tick_count() {
  if (in_tick_) return last_tick_;
  const double seconds = console_.local_time().seconds_since_midnight;
  auto ticks = static_cast<uint32_t>(std::floor(seconds * TicksPerSecond));
  return ticks % TicksPerDay;
}

void Machine::set_video_mode(uint8_t mode) {
  (void)mode;
  for (size_t i = 0; i < ScreenCells; ++i) {
    display_[i * 2] = ' ';
    display_[i * 2 + 1] = 0x07;
  }
  cursor_position_ = 0;
  cursor_shape_ = monochrome_ ? 0x0B0C : 0x0607;
}

void Machine::set_cursor_shape(uint16_t cx) { cursor_shape_ = cx; }

void Machine::set_cursor_position(uint16_t dx) { cursor_position_ = dx; }

bool Machine::key_peek(uint16_t& code) {
  if (!first_key()) wait_for_input(true);
  if (!first_key()) return false;
  code = key_buffer_.front();
  return true;
}

uint16_t Machine::key_read() {
  while (!first_key()) wait_for_input(true);
  const uint16_t code = key_buffer_.front();
  key_buffer_.pop_front();
  return code;
}

// True when a key for the 83/84-key keyboard's functions waits at the front of the buffer,
// after the enhanced keyboard's own keys there are thrown away and, with the buffer empty,
// a held key is typed in.
bool Machine::first_key() {
  for (;;) {
    while (!key_buffer_.empty() && enhanced_only(key_buffer_.front())) key_buffer_.pop_front();
    if (!key_buffer_.empty()) return true;
    if (held_keys_.empty()) return false;
    type_held_keys();
  }
}

// Pre: the buffer is empty. One key of a paste, or the keys typed after it, up to the next.
void Machine::type_held_keys() {
  if (held_keys_.front().pasted) {
    key_buffer_.push_back(held_keys_.front().code);
    held_keys_.pop_front();
    return;
  }
  while (!held_keys_.empty() && !held_keys_.front().pasted) {
    if (key_buffer_.size() < KeyBufferSize) key_buffer_.push_back(held_keys_.front().code);
    held_keys_.pop_front();
  }
}

void Machine::key_flush() {
  events_.clear();
  console_.poll(console_.now_us(), true, events_);
  take(events_);
  key_buffer_.clear();
}

uint16_t Machine::mouse_reset() {
  pending_dx_ = 0;
  pending_dy_ = 0;
  button_states_.clear();
  buttons_ = 0;
  return mouse_present_ ? 0xFFFF : 0;
}

uint16_t Machine::mouse_buttons() {
  if (!mouse_present_) return 0;
  if (button_states_.empty() && buttons_ != 0 && buttons_seen_held_) wait_for_input();
  if (!button_states_.empty()) {
    buttons_ = button_states_.front();
    button_states_.pop_front();
  }
  buttons_seen_held_ = buttons_ != 0;
  return buttons_;
}

void Machine::mouse_motion(int16_t& cx, int16_t& dx) {
  motion_read_ = true;
  const int x = std::clamp(pending_dx_, -MickeysPerColumn, MickeysPerColumn);
  const int y = std::clamp(pending_dy_, -MickeysPerRow, MickeysPerRow);
  pending_dx_ -= x;
  pending_dy_ -= y;
  cx = static_cast<int16_t>(x);
  dx = static_cast<int16_t>(y);
}

void Machine::cli() {
  interrupts_enabled_ = false;
}

void Machine::sti() {
  interrupts_enabled_ = true;
  dispatch_ticks();
}

int64_t Machine::now_us() {
  clock_us_ = std::max(clock_us_, console_.now_us());
  return clock_us_;
}

void Machine::delay_us(int64_t microseconds) {
  const int64_t end = now_us() + microseconds;
  while (now_us() < end) {
    present();
    events_.clear();
    console_.poll(std::min(end, next_tick_deadline()), false, events_);
    take(events_);
    dispatch_ticks();
  }
}

void Machine::present() {
  // Most presentations, an idle tick's among them, find nothing changed: that is seen on
  // video memory itself, without making a frame.
  if (presented_once_ && std::equal(display_.begin(), display_.begin() + ScreenBytes, last_presented_.cells.begin()) &&
      cursor_view(cursor_position_, cursor_shape_) == cursor_view(last_presented_)) {
    return;
  }
  present_frame();
}

// The frame is made where it is kept; should the console fail to take it, the next
// presentation presents whatever it finds.
void Machine::present_frame() {
  presented_once_ = false;
  frame_into(last_presented_);
  console_.present(last_presented_);
  presented_once_ = true;
}

Machine::Date Machine::dos_date() {
  const LocalTime t = console_.local_time();
  return Date{t.year, t.month, t.day};
}

void Machine::bell() { console_.bell(); }

void Machine::tone(int hertz, double ticks) {
  (void)hertz;
  console_.bell();
  delay_us(static_cast<int64_t>(ticks / TicksPerSecond * 1e6));
}

// Presents, dispatches the ticks that are due and blocks until input or the next tick; in a
// wait for a key with none there, until input or the tick expected to change the screen
// (ticks_to_sleep). Either way every tick due has run, in order, when this returns. Mouse
// travel not yet handed out, to a program that reads the travel, is input already there:
// the wait takes what has come and does not block.
void Machine::wait_for_input(bool for_key) {
  const bool travel_waiting = motion_read_ && (pending_dx_ != 0 || pending_dy_ != 0);
  motion_read_ = false;
  dispatch_ticks();
  present();
  events_.clear();
  console_.poll(travel_waiting ? console_.now_us() : next_tick_deadline(for_key ? ticks_to_sleep() : 1), true, events_);
  clock_us_ = std::max(clock_us_, console_.now_us());
  take(events_);
  dispatch_ticks();
}

void Machine::take(std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Key:
        if (e.pasted || !held_keys_.empty()) {
          if (held_keys_.size() < MaxHeldKeys) held_keys_.push_back(HeldKey{e.key, e.pasted});
        } else if (key_buffer_.size() < KeyBufferSize) {
          key_buffer_.push_back(e.key);
        }
        break;
      case InputEvent::Kind::Mouse:
        take_mouse(e);
        break;
      case InputEvent::Kind::Mickeys:
        pending_dx_ += e.column;
        pending_dy_ += e.row;
        break;
    }
  }
  events.clear();
}

void Machine::take_mouse(const InputEvent& e) {
  if (pointer_known_) {
    pending_dx_ += (e.column - pointer_column_) * MickeysPerColumn;
    pending_dy_ += (e.row - pointer_row_) * MickeysPerRow;
  }
  pointer_known_ = true;
  pointer_column_ = e.column;
  pointer_row_ = e.row;
  pending_dy_ += e.wheel * MickeysPerRow;
  const uint16_t state = e.buttons & 0x03;
  const uint16_t last = button_states_.empty() ? buttons_ : button_states_.back();
  if (state != last) button_states_.push_back(state);
}

void Machine::dispatch_ticks() {
  if (!interrupts_enabled_ || in_tick_) return;
  // The time of day moves with the console's clock: while that stands, no tick is due.
  // Paced work enables interrupts after every cell, so this is asked often.
  const int64_t console_us = console_.now_us();
  if (ticks_started_ && console_us == ticks_looked_at_) return;
  ticks_looked_at_ = console_us;
  const uint32_t now = tick_count();
  if (!ticks_started_) {
    ticks_started_ = true;
    last_tick_ = now;
    return;
  }
  if (now == last_tick_) return;
  uint32_t due = now > last_tick_ ? now - last_tick_ : now + TicksPerDay - last_tick_;
  if (due > MaxTicksReplayed) due = 1;
  for (uint32_t i = due; i > 0; --i) run_tick(now >= i - 1 ? now - (i - 1) : now + TicksPerDay - (i - 1));
}

// One tick's handler, noting whether it changed what the screen shows and at what interval
// such ticks come.
void Machine::run_tick(uint32_t tick) {
  last_tick_ = tick;
  const CursorView cursor = cursor_view(cursor_position_, cursor_shape_);
  std::copy_n(display_.begin(), ScreenBytes, before_tick_.begin());
  in_tick_ = true;
  vectors_[0x1C]();
  in_tick_ = false;
  ++ticks_run_;
  if (cursor_view(cursor_position_, cursor_shape_) == cursor &&
      std::equal(before_tick_.begin(), before_tick_.end(), display_.begin())) {
    // The change expected at this tick did not come: no interval is known any more.
    if (ticks_run_ == last_change_tick_ + change_period_) change_period_ = 0;
    return;
  }
  const int64_t interval = ticks_run_ - last_change_tick_;
  change_period_ = interval == change_interval_ ? interval : 0;
  change_interval_ = interval;
  last_change_tick_ = ticks_run_;
}

// The ticks a key wait may sleep through: the screen changed at one interval twice running,
// so it sleeps until the tick that interval brings next, a second at most; with no handler
// on the tick, whose ticks can change nothing, a second; else to the next tick. Input ends
// the sleep at once. A tick that writes out of turn is shown late, never wrong, and ends
// the sleeping until an interval is seen twice again.
int Machine::ticks_to_sleep() const {
  if (!interrupts_enabled_) return 1;
  if (vectors_[0x1C] == InterruptVector{}) return MaxTicksSlept;
  if (change_period_ == 0) return 1;
  return static_cast<int>(std::clamp<int64_t>(last_change_tick_ + change_period_ - ticks_run_, 1, MaxTicksSlept));
}

// Lets the console's clock catch up with paced work that ran more than a frame ahead. The
// console's clock only goes forward, so until catch_up_at_ it cannot be time yet.
void Machine::catch_up() {
  const int64_t console_us = console_.now_us();
  if (clock_us_ - console_us < MaxLeadUs) {
    catch_up_at_ = console_us + MaxLeadUs;
    return;
  }
  present();
  events_.clear();
  console_.poll(clock_us_, false, events_);
  take(events_);
  dispatch_ticks();
  catch_up_at_ = console_.now_us() + MaxLeadUs;
}

// The console's time of the `ticks`-th tick from now.
int64_t Machine::next_tick_deadline(int ticks) {
  const double seconds = console_.local_time().seconds_since_midnight;
  const double next = (std::floor(seconds * TicksPerSecond) + ticks) / TicksPerSecond;
  const auto wait = static_cast<int64_t>(std::ceil((next - seconds) * 1e6));
  return console_.now_us() + std::max<int64_t>(wait, 1);
}

}  // namespace pc
