// The 22 save areas and SaveArea.
#include "textwindows/memseg.h"

#include "pc/console.h"
#include "pc/machine.h"
#include "services/winparams.h"

namespace kit {

namespace {

// Index 0 stays empty: window 0 has no save area. A released area keeps one cell.
std::array<SaveAreaCells, WindowCount> make_areas() {
  std::array<SaveAreaCells, WindowCount> areas;
  for (std::size_t i = 1; i < areas.size(); ++i) areas[i] = SaveAreaCells(1);
  return areas;
}

std::array<SaveAreaCells, WindowCount> Areas = make_areas();

const SaveAreaCells NoArea;

// The old content is gone each time, and an area never holds more memory than its cells:
// a block of the size asked is cleared, any other is replaced by a fresh one, so that a
// released area gives its memory back.
void reallocate(int window, std::size_t cells) {
  if (window < 1 || window >= WindowCount) return;
  SaveAreaCells& area = Areas[static_cast<std::size_t>(window)];
  if (area.capacity() == cells) {
    area.assign(cells, 0);
  } else {
    area = SaveAreaCells(cells);
  }
}

// The save box's size in cells; a box that no screen can hold is not saved at all.
std::size_t save_size() {
  const WindowParamsBlock& p = WindowParams;
  const int columns = pc::machine().bios().columns;
  if (p.AreaWidth < 1 || p.AreaHeight < 1 || p.AreaWidth > columns || p.AreaHeight > pc::ScreenRows) return 1;
  return static_cast<std::size_t>(p.AreaWidth * p.AreaHeight);
}

}  // namespace

void SaveArea(const int16_t& window, const int16_t& mode) {
  WindowParams.BufferOp = mode;
  WindowParams.WinIndex = window;
  if (mode != 0) {
    const std::size_t cells = mode == 1 ? save_size() : 1;
    reallocate(window, cells);
    if (mode == -1) {
      for (int i = window + 1; i < WindowCount; ++i) reallocate(i, 1);
    }
  }
  SaveAreaList list{};
  for (std::size_t i = 1; i < Areas.size(); ++i) list[i] = &Areas[i];
  WINBUFFER(list);
}

const SaveAreaCells& SaveAreaOf(int16_t window) {
  if (window < 1 || window >= WindowCount) return NoArea;
  return Areas[static_cast<std::size_t>(window)];
}

}  // namespace kit
