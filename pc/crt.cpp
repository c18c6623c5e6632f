// The CRT status port. The reading is defined by the rates in floating point
// (crt_status_by_rates); crt_status() gives the same in whole numbers, with the time it
// holds until, so that a wait for the next change costs one call.
#include "pc/crt.h"

#include <cmath>

namespace pc {

using namespace crt_detail;

namespace {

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
    status.line = count;
    status.frame = count / LinesPerFrame;
    status.vertical_retrace = count % LinesPerFrame >= VisibleLines;
    status.until_us = us + 1;
    while (crt_status_by_rates(status.until_us) == status.value) ++status.until_us;
    return;
  }
  const int64_t position = us * LineRateHz;  // millionths of a line since time 0
  const int64_t count = position / MicrosecondsPerSecond;
  const int64_t part = position % MicrosecondsPerSecond;
  status.line = count;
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

}  // namespace pc
