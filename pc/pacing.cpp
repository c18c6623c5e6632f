// The machine's side of the CRT: the status port and the paced routines' waits on the
// retrace. A wait is served as the time it lasts, not read by read: the machine goes to its
// end in a few steps, stopping only where a read on the way would have done something (a
// catch-up with the console's clock, the frame of a vertical retrace).
#include "pc/crt.h"
#include "pc/machine.h"

namespace pc {

namespace {

// Time a port read takes on the bus.
constexpr int64_t PortReadUs = 1;

}  // namespace

uint8_t Machine::inp(uint16_t port) {
  const int64_t at = clock_us_ + PortReadUs;
  if (port != bios_.crtc_port + 6) {
    clock_us_ = at;
    if (clock_us_ >= catch_up_at_) catch_up();
    return 0xFF;
  }
  read_status_until(at);
  return crt::status_at(at);
}

void Machine::wait_horizontal_retraces(int n) {
  const int64_t first = clock_us_ + PortReadUs;
  if (clock_us_ != paced_us_) {
    // From anywhere.
    if (n == 0) {
      read_status_until(crt::picture_from(first));
      return;
    }
    const int64_t end = crt::horizontal_retrace_from(first, n);
    read_status_until(end);
    paced_us_ = end;
    paced_line_ = crt::line_at(end);
    paced_in_retrace_ = true;
    return;
  }
  // From where the last paced wait ended, a line's start or its retrace's, with nothing
  // since that moved the clock: the next read lies in the same part of the line, which
  // lasts several reads. The visible line whose retrace is the next to begin:
  const int64_t next = crt::visible_count(paced_line_) + (paced_in_retrace_ ? 1 : 0);
  if (n == 0) {
    if (!paced_in_retrace_) {
      read_status_until(first);
      return;
    }
    const int64_t line = crt::visible_line(next);
    const int64_t end = crt::line_start_us(line);
    read_status_until(end);
    paced_us_ = end;
    paced_line_ = line;
    paced_in_retrace_ = false;
    return;
  }
  const int64_t line = crt::visible_line(next + n - 1);
  const int64_t end = crt::horizontal_retrace_us(line);
  read_status_until(end);
  paced_us_ = end;
  paced_line_ = line;
  paced_in_retrace_ = true;
}

// A read that sees the vertical retrace at once waits for the next: the first read has no
// reading before it to see the retrace begin.
void Machine::wait_vertical_retrace() { read_status_until(crt::vertical_retrace_from(clock_us_ + 2 * PortReadUs)); }

// The reads of the status port from the next microsecond to `end_us`, one a microsecond.
// Each lets the console's clock catch up when paced work has run a frame ahead, and the
// first in a frame's vertical retrace presents the frame, as the display takes one there.
void Machine::read_status_until(int64_t end_us) {
  for (int64_t at = clock_us_ + PortReadUs; at <= end_us;) {
    // The vertical retrace of the next frame not yet presented, found again only once the
    // reads have passed it.
    if (at >= frame_retrace_end_us_) {
      const int64_t start = crt::retrace_of_frame_after(at, last_retrace_frame_);
      frame_retrace_us_ = start;
      frame_retrace_end_us_ = crt::line_start_us((crt::frame_at(start) + 1) * crt::LinesPerFrame);
    }
    const int64_t retrace = at > frame_retrace_us_ ? at : frame_retrace_us_;
    const int64_t caught_up = at > catch_up_at_ ? at : catch_up_at_;
    const int64_t next = retrace < caught_up ? retrace : caught_up;
    if (next > end_us) break;
    clock_us_ = next;
    if (next >= catch_up_at_) catch_up();
    if (next == retrace) {
      last_retrace_frame_ = crt::frame_at(next);
      frame_retrace_end_us_ = next;  // this frame's retrace is seen: the next one is found anew
      present();
    }
    at = next + PortReadUs;
  }
  clock_us_ = end_us;
}

}  // namespace pc
