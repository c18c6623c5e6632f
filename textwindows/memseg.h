// MEMSEG: the window kit's save areas, one for each window number 1 to 22, holding the
// screen cells beneath that window while it is open, and SaveArea, which sizes them and
// hands them to the copy of the window drawing services (WINBUFFER).
#pragma once

#include <cstdint>

#include "services/windraw.h"

namespace kit {

// mode 1 save: the area of `window` becomes exactly AreaWidth x AreaHeight cells (the save
//   box WINPLACE just computed) and receives those screen cells;
// mode 0 restore: the area goes back to the screen at the save box of the window's table
//   entry; nothing when the entry is empty;
// mode 2 free: the area shrinks to one cell and the table entry is emptied;
// mode -1 reset: the same for every number from `window` to 22 (0: everything).
// A save box that cannot lie on the screen keeps one cell and saves nothing.
void SaveArea(const int16_t& window, const int16_t& mode);

// The cells of a window's save area (empty for a number without one: 0, or outside 1-22).
const SaveAreaCells& SaveAreaOf(int16_t window);

}  // namespace kit
