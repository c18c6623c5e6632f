// The waits on the CRT status port, served by the machine. Out of line, so that a build
// which traces the programs' branches (the fuzz build) need not trace the waits.
#include "pc/retrace.h"

namespace pc {

void wait_while_status(Machine& m, uint16_t port, uint8_t bit, bool shown, int max_reads, int waits) {
  m.wait_status(port, bit, shown, max_reads, waits);
}

void wait_retrace_start(Machine& m, uint16_t port, uint8_t bit, int max_reads) {
  wait_while_status(m, port, bit, true, max_reads, 2);
}

}  // namespace pc
