// The scripted console: a virtual clock, a queue of input steps and the frames presented.
#include "testbench/scripted_console.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace testbench {

namespace {

// What the screen shows before anything is presented: blanks, light grey on black. Made
// once, not for every console (the fuzz targets make one for every input).
const pc::Frame& BlankScreen() {
  static const pc::Frame blank = [] {
    pc::Frame f;
    for (size_t i = 0; i < pc::ScreenCells; ++i) {
      f.cells[i * 2] = ' ';
      f.cells[i * 2 + 1] = 0x07;
    }
    return f;
  }();
  return blank;
}

}  // namespace

ScriptedConsole::ScriptedConsole(pc::LocalTime start) : start_(start) {}

const pc::Frame& ScriptedConsole::screen() const { return frames_.empty() ? BlankScreen() : frames_.back(); }

ScriptedConsole& ScriptedConsole::key(uint16_t code) {
  script_.push_back(Step{{pc::InputEvent::key_event(code)}, 0, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::type(std::string_view text) {
  for (char c : text) key(static_cast<uint8_t>(c));
  return *this;
}

ScriptedConsole& ScriptedConsole::together(std::initializer_list<uint16_t> codes) {
  Step step;
  for (uint16_t c : codes) step.events.push_back(pc::InputEvent::key_event(c));
  script_.push_back(step);
  return *this;
}

ScriptedConsole& ScriptedConsole::paste(std::string_view text) {
  if (text.empty()) return *this;  // a step of no events would be a wait that never runs down
  Step step;
  for (char c : text) step.events.push_back(pc::InputEvent::pasted_key(static_cast<uint8_t>(c)));
  script_.push_back(step);
  return *this;
}

ScriptedConsole& ScriptedConsole::mouse_report() {
  script_.push_back(Step{{pc::InputEvent::mouse_event(pointer_column_, pointer_row_, buttons_)}, 0, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::mouse_at(int column, int row, uint8_t buttons) {
  pointer_column_ = column;
  pointer_row_ = row;
  buttons_ = buttons;
  return mouse_report();
}

ScriptedConsole& ScriptedConsole::mouse_move(int columns, int rows) {
  const int steps = std::max(std::abs(columns), std::abs(rows));
  for (int i = 1; i <= steps; ++i) {
    pointer_column_ += (std::abs(columns) >= i) ? (columns > 0 ? 1 : -1) : 0;
    pointer_row_ += (std::abs(rows) >= i) ? (rows > 0 ? 1 : -1) : 0;
    mouse_report();
  }
  return *this;
}

ScriptedConsole& ScriptedConsole::press(uint8_t buttons) {
  buttons_ = buttons;
  return mouse_report();
}

ScriptedConsole& ScriptedConsole::release() {
  buttons_ = 0;
  return mouse_report();
}

ScriptedConsole& ScriptedConsole::click(uint8_t buttons) {
  press(buttons);
  return release();
}

ScriptedConsole& ScriptedConsole::wheel(int notches) {
  script_.push_back(Step{{pc::InputEvent::mouse_event(pointer_column_, pointer_row_, buttons_, notches)}, 0, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::mickeys(int dx, int dy) {
  script_.push_back(Step{{pc::InputEvent::mickeys_event(dx, dy)}, 0, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::wait_ms(double milliseconds) {
  const auto microseconds = static_cast<int64_t>(std::llround(milliseconds * 1000.0));
  // A wait that takes no time is no step: poll would never see it run down.
  if (microseconds > 0) script_.push_back(Step{{}, microseconds, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::then(std::function<void()> look) {
  script_.push_back(Step{{}, 0, std::move(look)});
  return *this;
}

// Room for as many frames as are ever held at once: the count kept, twice over and one.
void ScriptedConsole::keep_frames(size_t count) {
  keep_ = count;
  if (count != 0) frames_.reserve(count * 2 + 1);
}

void ScriptedConsole::present(const pc::Frame& frame) {
  frames_.push_back(frame);
  if (keep_ != 0 && frames_.size() > keep_ * 2) {
    frames_.erase(frames_.begin(), frames_.end() - static_cast<std::ptrdiff_t>(keep_));
  }
}

// Time passes for the user too: a scripted wait runs down while the program works.
void ScriptedConsole::pass_time(int64_t until_us) {
  while (now_us_ < until_us) {
    if (script_.empty() || !script_.front().events.empty() || script_.front().look) {
      now_us_ = until_us;
      return;
    }
    Step& wait = script_.front();
    const int64_t step = std::min(wait.wait_us, until_us - now_us_);
    now_us_ += step;
    wait.wait_us -= step;
    if (wait.wait_us <= 0) script_.pop_front();
  }
}

void ScriptedConsole::poll(int64_t deadline_us, bool want_input, std::vector<pc::InputEvent>& out) {
  if (!want_input || deadline_us <= now_us_) {
    pass_time(deadline_us);
    return;
  }
  ++input_waits_;
  while (!script_.empty() && script_.front().look) {
    const std::function<void()> look = std::move(script_.front().look);
    script_.pop_front();
    look();
  }
  if (script_.empty()) throw ScriptExhausted{};
  Step& step = script_.front();
  if (!step.events.empty()) {
    out.insert(out.end(), step.events.begin(), step.events.end());
    script_.pop_front();
    return;
  }
  const int64_t until = std::min(deadline_us, now_us_ + step.wait_us);
  pass_time(until);
}

pc::LocalTime ScriptedConsole::local_time() {
  pc::LocalTime t = start_;
  t.seconds_since_midnight = start_.seconds_since_midnight + static_cast<double>(now_us_) / 1e6;
  // The test clock stays inside one day unless a test starts it just before midnight.
  while (t.seconds_since_midnight >= 86400.0) t.seconds_since_midnight -= 86400.0;
  return t;
}

std::string frame_text(const pc::Frame& frame, int row, int column, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s.push_back(static_cast<char>(frame.character(row, column + i)));
  return s;
}

}  // namespace testbench
