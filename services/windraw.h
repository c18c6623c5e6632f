// Window drawing services under the window kit: placing and centring a window request,
// drawing its frame and drop shadow straight into video memory, the window table, the
// copy between the screen and the save areas, re-selecting a recorded window, and
// printing into the current window with one character highlighted. Requests and results
// pass through WindowParams (services/winparams.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// One window's record, 9 bytes as the kit laid it out. Save top 0 marks an empty entry.
struct [[gnu::packed]] WindowTableEntry {
  uint8_t SaveTop = 0;       // save box: top row 1-25
  uint8_t SaveLeft = 0;      // save box: left column
  uint8_t SaveWidth = 0;     // save box: columns
  uint8_t SaveHeight = 0;    // save box: rows
  uint8_t Colour = 0;        // the window's attribute
  uint16_t FrameColour = 0;  // the same attribute, high byte 0
  uint8_t Style = 0;         // low byte of the style code
  uint8_t Shadow = 0;        // shadow position 0-4

  bool empty() const { return SaveTop == 0; }
  bool operator==(const WindowTableEntry&) const = default;
};
static_assert(sizeof(WindowTableEntry) == 9);

constexpr int WindowCount = 23;  // window numbers 0 to 22

extern std::array<WindowTableEntry, WindowCount> WindowTable;

// A save area: the save box's cells row by row, top row first, each cell the character
// in the low byte and the attribute in the high byte, as a 16-bit load from video memory.
using SaveAreaCells = std::vector<uint16_t>;
// What WINBUFFER receives: the save area of every window number 1-22 at its own index;
// index 0 (window 0 has no area) is null.
using SaveAreaList = std::array<SaveAreaCells*, WindowCount>;

// Checks and centres the request in AreaTop/AreaLeft/AreaWidth/AreaHeight; leaves the
// window box's corner in PlacedTop/PlacedLeft and the save box in the Area fields.
// WinStatus 4: the box does not fit (or is under 3 x 3 with WinStatus 1 asking for a
// frame, or has no cells at all); 3: the shadow does not fit; otherwise as it came.
void WINPLACE();
// Draws the placed window when WinStatus is 1, records it in WindowTable[WinIndex] in any
// case, makes its working area current; leaves WinStatus 0.
void WINDRAW();
// Makes window WinIndex current from its table entry: WinStatus 0, or 3 when the entry
// is empty, which changes nothing else.
void WINSELECT();
// By BufferOp: 1 copies the save box in the Area fields from the screen into the area of
// WinIndex; 0 copies that area back to the screen at the save box of its table entry
// (nothing for an empty entry); 2 empties entry WinIndex; -1 empties the entries from
// WinIndex to 22. A box that does not lie wholly on the screen, or an area too small for
// it, is not copied.
void WINBUFFER(const SaveAreaList& areas);
// Prints `text` at `row`, `column` of the current working area (column 100 centres), the
// character at HotKeyPos (1-based) in HiliteAttr, the others in WinAttr; then HotKeyPos 0.
// Cells that would fall off the screen are not written.
void WINPRINT(std::string_view text, const int16_t& row, const int16_t& column);

// The window table and the services' private state back to program start (tests).
void ResetWindowDrawing();
