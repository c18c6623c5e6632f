// The CRT status port of the colour or monochrome adapter: what it reads at a machine time,
// at the real rates (449 lines a frame at 31.469 kHz, 70 Hz; lines 400 to 448 blanked; the
// last fifth of every line in horizontal retrace). Bit 0 is set during every horizontal and
// vertical retrace, bit 3 during the vertical one.
#pragma once

#include <cstdint>

namespace pc {

struct CrtStatus {
  uint8_t value = 0;
  int64_t until_us = 0;       // the first microsecond after that reads otherwise
  int64_t frame = 0;          // frames since time 0
  int64_t line = 0;           // lines since time 0
  bool vertical_retrace = false;
};

// The status at `us` (never negative), machine time in microseconds, into `status`.
void read_crt_status(int64_t us, CrtStatus& status);

inline CrtStatus crt_status(int64_t us) {
  CrtStatus status;
  read_crt_status(us, status);
  return status;
}

// How the status goes on from a reading of it, at any time before the reading's until_us:
// `flips` changes of `bit` (bit 0 or bit 3 of the value) one after the other, at most
// `most`, the last of them at `at_us`, where the status reads as `status`; `changes`
// changes of the value in all up to it, none of them the start of a vertical retrace but
// the last. None (0 flips) in a vertical retrace, far from time 0 (where the status is
// followed microsecond by microsecond), or where the next change of the value is the start
// of a vertical retrace that leaves `bit` as it is.
struct CrtFlips {
  int64_t flips = 0;
  int64_t changes = 0;
  int64_t at_us = 0;
  CrtStatus status;
};

// The same reading from the rates in floating point, microsecond by microsecond: what
// crt_status() must agree with. Slow; for tests.
uint8_t crt_status_by_rates(int64_t us);

// The rates, and the times of a line's changes in whole numbers: the readings' own, here
// and in crt.cpp.
namespace crt_detail {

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

inline uint8_t value_of(bool horizontal, bool vertical) {
  return static_cast<uint8_t>((horizontal || vertical ? 0x01 : 0) | (vertical ? 0x08 : 0));
}

inline int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The first microsecond of a line, counted from time 0.
inline int64_t line_start_us(int64_t line) { return ceil_div(line * MicrosecondsPerSecond, LineRateHz); }

// The first microsecond of a line's horizontal retrace.
inline int64_t blank_start_us(int64_t line) {
  const int64_t start = line * MicrosecondsPerSecond + HorizontalBlankStart;
  const int64_t us = ceil_div(start, LineRateHz);
  return us * LineRateHz == start && (crt_status_by_rates(us) & 0x01) == 0 ? us + 1 : us;
}

}  // namespace crt_detail

// Inline, as its helpers: a served wait comes here for every cell of a screen wipe, and
// through a call its result would go by memory, each field a checked store and load in a
// sanitized build. The line and its part come from the reading, not from the clock again.
[[gnu::always_inline]] inline void read_crt_flips(const CrtStatus& from, uint8_t bit, int64_t most, CrtFlips& flips) {
  using namespace crt_detail;
  flips.flips = 0;
  // In the vertical retrace the status holds until the frame's first line: one change.
  if (from.until_us >= ExactUs || from.vertical_retrace || most <= 0) return;
  const int64_t count = from.line;
  const int64_t lines_after = VisibleLines - 1 - (count - from.frame * LinesPerFrame);  // visible lines after this one
  const bool blank = (from.value & 0x01) != 0;
  CrtStatus& status = flips.status;
  status.frame = from.frame;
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
    status.line = at_line;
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
    status.line = count + lines_after + 1;
    flips.at_us = line_start_us(status.line);
    status.vertical_retrace = true;
    status.value = value_of(true, true);
    status.until_us = line_start_us((status.frame + 1) * LinesPerFrame);
  } else {
    return;
  }
  if (status.until_us >= ExactUs) flips.flips = 0;
}

}  // namespace pc
