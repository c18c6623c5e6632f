// What the checker's files share of the screen: the windows the program waits in and the
// list's rows, read from a frame.
#pragma once

#include <cstdint>
#include <string>

#include "pc/console.h"
#include "talvex/layout.h"
#include "talvex/program.h"

namespace testbench {

constexpr int16_t ConfirmWindow = DialogWindow;
constexpr int16_t HelpOrIndexWindow = HelpWindow;

// The list's working rows and columns.
constexpr int ListTop = layout::ListItems.top;
constexpr int ListRows = layout::ListItems.height;
constexpr int ListLeft = layout::ListItems.left;
constexpr int ListWidth = layout::ListItems.width;

// "(row,column) holds character/attribute", from a 1-based row and column.
std::string CellText(const pc::Frame& frame, int row, int column);
// The row of the first item the list shows, or 0 when it shows no run of items.
int16_t ListViewFrom(const pc::Frame& frame);
// The screen row of the list's bar, or 0 when the list does not show exactly one.
int ListBarRow(const pc::Frame& frame);

}  // namespace testbench
