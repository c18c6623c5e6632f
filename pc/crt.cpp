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
  const bool horizontal =
      part == HorizontalBlankStart ? (crt_status_by_rates(us) & 0x01) != 0 : part > HorizontalBlankStart;
  status.value = value_of(horizontal, status.vertical_retrace);
  if (status.vertical_retrace) {
    status.until_us = ceil_div((status.frame + 1) * LinesPerFrame * MicrosecondsPerSecond, LineRateHz);
  } else if (horizontal) {
    status.until_us = ceil_div((count + 1) * MicrosecondsPerSecond, LineRateHz);
  } else {
    const int64_t start = count * MicrosecondsPerSecond + HorizontalBlankStart;
    status.until_us = ceil_div(start, LineRateHz);
    if (status.until_us * LineRateHz == start && (crt_status_by_rates(status.until_us) & 0x01) == 0) ++status.until_us;
  }
}

}  // namespace pc
