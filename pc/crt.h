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
  bool vertical_retrace = false;
};

// The status at `us` (never negative), machine time in microseconds, into `status`.
void read_crt_status(int64_t us, CrtStatus& status);

inline CrtStatus crt_status(int64_t us) {
  CrtStatus status;
  read_crt_status(us, status);
  return status;
}

// How the status read at `us` goes on: `flips` changes of `bit` (bit 0 or bit 3 of the
// value) one after the other, at most `most`, the last of them at `at_us`, where the
// status reads as `status`; `changes` changes of the value in all up to it, none of them
// the start of a vertical retrace but the last. None (0 flips) in a vertical retrace, far
// from time 0 (where the status is followed microsecond by microsecond), or where the next
// change of the value is the start of a vertical retrace that leaves `bit` as it is.
struct CrtFlips {
  int64_t flips = 0;
  int64_t changes = 0;
  int64_t at_us = 0;
  CrtStatus status;
};
void read_crt_flips(int64_t us, uint8_t bit, int64_t most, CrtFlips& flips);

// The same reading from the rates in floating point, microsecond by microsecond: what
// crt_status() must agree with. Slow; for tests.
uint8_t crt_status_by_rates(int64_t us);

}  // namespace pc
