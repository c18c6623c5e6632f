// The waits on the CRT status port. Out of line, so that a build which traces the
// programs' branches (the fuzz build) need not trace every read of a paced loop.
#include "pc/retrace.h"

namespace pc {

void wait_while_status(Machine& m, uint16_t port, uint8_t bit, bool shown, int max_reads) {
  for (int reads = 0; ((m.inp(port) & bit) != 0) == shown;) {
    if (max_reads >= 0 && ++reads >= max_reads) return;
  }
}

void wait_retrace_start(Machine& m, uint16_t port, uint8_t bit, int max_reads) {
  wait_while_status(m, port, bit, true, max_reads);
  wait_while_status(m, port, bit, false, max_reads);
}

}  // namespace pc
