// The CRT's timing at the real rates of the colour and monochrome adapters: 449 lines a frame
// at 31.469 kHz (70 Hz), lines 400 to 448 the vertical retrace, the last fifth of every line
// its horizontal retrace. Times are machine time in whole microseconds from time 0, never
// negative; a line is counted from time 0 as well. The status port reads bit 0 set during
// every horizontal and vertical retrace, bit 3 during the vertical one.
#pragma once

#include <cstdint>

namespace pc::crt {

constexpr int64_t LineRateHz = 31469;
constexpr int64_t LinesPerFrame = 449;
constexpr int64_t VisibleLines = 400;
// Where a line's horizontal retrace begins, in millionths of the line.
constexpr int64_t HorizontalRetraceStart = 800000;
constexpr int64_t MicrosecondsPerSecond = 1000000;

constexpr uint8_t HorizontalBit = 0x01;
constexpr uint8_t VerticalBit = 0x08;

// Whole seconds and the rest apart, so that neither product leaves 64 bits in the life of
// a process.
constexpr int64_t line_at(int64_t us) {
  return us / MicrosecondsPerSecond * LineRateHz + us % MicrosecondsPerSecond * LineRateHz / MicrosecondsPerSecond;
}

// The first microsecond at or after `millionths` of a line past the start of `line`.
constexpr int64_t time_in_line(int64_t line, int64_t millionths) {
  const int64_t rest = (line % LineRateHz) * MicrosecondsPerSecond + millionths;
  return line / LineRateHz * MicrosecondsPerSecond + (rest + LineRateHz - 1) / LineRateHz;
}

constexpr int64_t line_start_us(int64_t line) { return time_in_line(line, 0); }
constexpr int64_t horizontal_retrace_us(int64_t line) { return time_in_line(line, HorizontalRetraceStart); }
constexpr int64_t vertical_retrace_us(int64_t frame) { return line_start_us(frame * LinesPerFrame + VisibleLines); }

constexpr bool vertical_line(int64_t line) { return line % LinesPerFrame >= VisibleLines; }

constexpr uint8_t status_at(int64_t us) {
  const int64_t line = line_at(us);
  if (vertical_line(line)) return HorizontalBit | VerticalBit;
  return us >= horizontal_retrace_us(line) ? HorizontalBit : 0;
}

// The first microsecond from `us` on that no retrace shows: the start of the next line that
// the vertical retrace does not take.
constexpr int64_t picture_from(int64_t us) {
  const int64_t line = line_at(us);
  if (!vertical_line(line) && us < horizontal_retrace_us(line)) return us;
  const int64_t next = line + 1;
  return line_start_us(vertical_line(next) ? (next / LinesPerFrame + 1) * LinesPerFrame : next);
}

// Visible lines counted from time 0, 400 a frame, and back to lines.
constexpr int64_t visible_count(int64_t line) { return line / LinesPerFrame * VisibleLines + line % LinesPerFrame; }
constexpr int64_t visible_line(int64_t count) { return count / VisibleLines * LinesPerFrame + count % VisibleLines; }

// The `n`-th start of a horizontal retrace (from 1) at or after `us`: the first microsecond
// of a line's horizontal retrace. The vertical retrace holds bit 0 from the last visible
// line's horizontal retrace on: that one is a start, the lines in the vertical retrace have
// none.
constexpr int64_t horizontal_retrace_from(int64_t us, int64_t n) {
  const int64_t line = line_at(us);
  const int64_t frame = line / LinesPerFrame;
  const int64_t in_frame = line % LinesPerFrame;
  int64_t visible = (frame + 1) * VisibleLines;
  if (in_frame < VisibleLines) visible = visible_count(line) + (us <= horizontal_retrace_us(line) ? 0 : 1);
  return horizontal_retrace_us(visible_line(visible + n - 1));
}

constexpr int64_t frame_at(int64_t us) { return line_at(us) / LinesPerFrame; }

// The first start of a vertical retrace at or after `us`.
constexpr int64_t vertical_retrace_from(int64_t us) {
  const int64_t frame = frame_at(us);
  return us <= vertical_retrace_us(frame) ? vertical_retrace_us(frame) : vertical_retrace_us(frame + 1);
}

// The first microsecond at or after `us` in the vertical retrace of a frame after `frame`.
constexpr int64_t retrace_of_frame_after(int64_t us, int64_t frame) {
  const int64_t line = line_at(us);
  const int64_t now = line / LinesPerFrame;
  if (vertical_line(line) && now > frame) return us;
  const int64_t next = vertical_line(line) ? now + 1 : now;
  return vertical_retrace_us(next > frame ? next : frame + 1);
}

}  // namespace pc::crt
