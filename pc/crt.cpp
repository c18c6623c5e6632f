// The CRT status port. The reading is defined by the rates in floating point
// (crt_status_by_rates); crt_status() gives the same in whole numbers, with the time it
// holds until, so that a wait for the next change costs one call.
#include "pc/crt.h"

#include <cmath>

namespace pc {

namespace {

constexpr double LineRate = 31469.0;
constexpr int64_t LineRateHz = 31469;
constexpr int64_t LinesPerFrame = 449;
constexpr int64_t VisibleLines = 400;
constexpr double HorizontalBlankShare = 0.2;
constexpr int64_t MicrosecondsPerSecond = 1000000;
// The horizontal retrace begins where this much of a line (in millionths) has passed.
constexpr int64_t HorizontalBlankStart = 800000;

// Below this time, us x LineRate is exact in a double, and the line's fraction in it is
// finer than a millionth: the whole-number reading is exactly the floating-point one, but
// where the fraction is exactly 0.8, which the floating-point rounding decides.
constexpr int64_t ExactUs = int64_t{1} << 37;

uint8_t value_of(bool horizontal, bool vertical) {
  return static_cast<uint8_t>((horizontal || vertical ? 0x01 : 0) | (vertical ? 0x08 : 0));
}

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The first microsecond of a line, counted from time 0.
int64_t line_start_us(int64_t line) { return ceil_div(line * MicrosecondsPerSecond, LineRateHz); }

// The first microsecond of a line's horizontal retrace.
int64_t blank_start_us(int64_t line) {
  const int64_t start = line * MicrosecondsPerSecond + HorizontalBlankStart;
  const int64_t us = ceil_div(start, LineRateHz);
  return us * LineRateHz == start && (crt_status_by_rates(us) & 0x01) == 0 ? us + 1 : us;
}

// Whether a time's fraction of its line (`part`, in millionths) lies in the line's
// horizontal retrace.
bool in_blank(int64_t us, int64_t part) {
  return part == HorizontalBlankStart ? (crt_status_by_rates(us) & 0x01) != 0 : part > HorizontalBlankStart;
}

}  // namespace

uint8_t crt_status_by_rates(int64_t us) {
  const double lines = static_cast<double>(us) * LineRate / 1e6;
  const double whole = std::floor(lines);
  const auto line = static_cast<int64_t>(whole) % LinesPerFrame;
  return value_of(lines - whole >= 1.0 - HorizontalBlankShare, line >= VisibleLines);
}

void read_crt_status(int64_t us, CrtStatus& status) {
  if (us >= ExactUs) {
    // Far from time 0 (a console clock of days): the reading followed microsecond by
    // microsecond.
    status.value = crt_status_by_rates(us);
    const double lines = static_cast<double>(us) * LineRate / 1e6;
    const auto count = static_cast<int64_t>(std::floor(lines));
    status.frame = count / LinesPerFrame;
    status.vertical_retrace = count % LinesPerFrame >= VisibleLines;
    status.until_us = us + 1;
    while (crt_status_by_rates(status.until_us) == status.value) ++status.until_us;
    return;
  }
  const int64_t position = us * LineRateHz;  // millionths of a line since time 0
  const int64_t count = position / MicrosecondsPerSecond;
  const int64_t part = position % MicrosecondsPerSecond;
  status.frame = count / LinesPerFrame;
  status.vertical_retrace = count % LinesPerFrame >= VisibleLines;
  const bool horizontal = in_blank(us, part);
  status.value = value_of(horizontal, status.vertical_retrace);
  if (status.vertical_retrace) {
    status.until_us = line_start_us((status.frame + 1) * LinesPerFrame);
  } else if (horizontal) {
    status.until_us = line_start_us(count + 1);
  } else {
    status.until_us = blank_start_us(count);
  }
}

void read_crt_flips(int64_t us, uint8_t bit, int64_t most, CrtFlips& flips) {
  flips.flips = 0;
  if (us >= ExactUs || most <= 0) return;
  const int64_t position = us * LineRateHz;
  const int64_t count = position / MicrosecondsPerSecond;
  const int64_t line = count % LinesPerFrame;
  // In the vertical retrace the status holds until the frame's first line: one change.
  if (line >= VisibleLines) return;
  const bool blank = in_blank(us, position % MicrosecondsPerSecond);
  const int64_t lines_after = VisibleLines - 1 - line;  // visible lines after this one
  CrtStatus& status = flips.status;
  status.frame = count / LinesPerFrame;
  if (bit == 0x01) {
    // Bit 0 changes at every line's start and every horizontal retrace's start, the changes
    // numbered 2 x line and 2 x line + 1, up to the frame's last visible line's retrace.
    const int64_t first = blank ? 2 * (count + 1) : 2 * count + 1;
    const int64_t last = 2 * (count + lines_after) + 1;
    if (last < first) return;
    // By value, not std::min: a local taken by reference costs a guarded stack slot in a
    // sanitized build, and a served wait comes here for every few cells of a wipe.
    flips.flips = last - first + 1 < most ? last - first + 1 : most;
    flips.changes = flips.flips;
    const int64_t change = first + flips.flips - 1;
    const int64_t at_line = change / 2;
    status.vertical_retrace = false;
    if (change % 2 != 0) {
      flips.at_us = blank_start_us(at_line);
      status.value = value_of(true, false);
      status.until_us = line_start_us(at_line + 1);
    } else {
      flips.at_us = line_start_us(at_line);
      status.value = value_of(false, false);
      status.until_us = blank_start_us(at_line);
    }
  } else if (bit == 0x08) {
    // Bit 3 changes first where the vertical retrace begins, after every change of bit 0
    // in the lines before it.
    flips.flips = 1;
    flips.changes = 2 * lines_after + (blank ? 1 : 2);
    flips.at_us = line_start_us(count + lines_after + 1);
    status.vertical_retrace = true;
    status.value = value_of(true, true);
    status.until_us = line_start_us((status.frame + 1) * LinesPerFrame);
  } else {
    return;
  }
  if (status.until_us >= ExactUs) flips.flips = 0;
}

}  // namespace pc
