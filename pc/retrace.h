// Waiting on the CRT status port: the one way the programs pace their writes to the colour
// screen and the steps of an animation. The status port is the CRTC port + 6.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

constexpr uint8_t HorizontalRetrace = 0x01;  // set in a line's blank and in a frame's
constexpr uint8_t VerticalRetrace = 0x08;

// A bound of this many reads means no bound: the wait lasts as long as the hardware's.
constexpr int UnboundedStatusReads = -1;

inline uint16_t status_port(Machine& m) { return static_cast<uint16_t>(m.bios().crtc_port + 6); }

// Reads the port as long as `bit` is `shown` (set) or not; at most `max_reads` times, so
// that a port which never changes cannot hang the caller. With `waits` above 1, as many
// waits in a row, each while the bit reads otherwise than in the one before.
inline void wait_while_status(Machine& m, uint16_t port, uint8_t bit, bool shown, int max_reads = UnboundedStatusReads,
                              int waits = 1) {
  m.wait_status(port, bit, shown, max_reads, waits);
}

// Waits for the next start of a retrace: while `bit` is set, then until it is set again,
// each wait bounded by `max_reads`.
inline void wait_retrace_start(Machine& m, uint16_t port, uint8_t bit, int max_reads = UnboundedStatusReads) {
  wait_while_status(m, port, bit, true, max_reads, 2);
}

}  // namespace pc
