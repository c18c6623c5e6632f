// The help panel: the page look-up, the line slots and the painting of rows 9 to 23.
#include "talvex/helppanel.h"

#include <algorithm>
#include <string_view>

#include "services/paircode.h"
#include "talvex/catalogue.h"
#include "talvex/drawing.h"
#include "talvex/helppages.h"
#include "talvex/layout.h"
#include "talvex/palette.h"
#include "talvex/textout.h"

HelpPanelBlock HelpPanel;

namespace {

constexpr int FirstScreenRow = layout::HelpText.top - 1;  // position n is screen row n + 8
constexpr int TextColumn = layout::HelpText.left;
constexpr std::size_t SlotWidth = 60;
// One more than a line: the clearing also covers the cell right of the widest line.
constexpr auto ClearWidth = static_cast<std::size_t>(layout::HelpText.width);

const HelpPage* FindPage(std::string_view name) {
  for (const HelpPage& page : HelpPages)
    if (page.name == name) return &page;
  return nullptr;
}

// Blank, rule and plain header lines hold characters the unpacking would misread or
// need not see, so the panel writes them as they stand.
bool ShownAsStored(const std::string& slot) {
  return slot.compare(0, 5, "value") == 0 ||
         (slot.size() == SlotWidth && slot.find_first_not_of(' ') == std::string::npos) ||
         (!slot.empty() && static_cast<unsigned char>(slot[0]) == 0xC4);
}

void ClearRow(int screen_row) {
  GotoRowColumn(screen_row, TextColumn);
  WriteText(Blanks(ClearWidth));
  GotoRowColumn(screen_row, TextColumn);
}

// The unpacked line being written; only its first count characters are ever shown.
std::string Shown;

}  // namespace

void SHOWHELP(const int16_t& row) {
  const std::string_view name = row >= 0 && row <= LastRow ? std::string_view(RowName[row]) : std::string_view();
  for (int n = 1; n <= 15; ++n) HelpPanel.HelpLine[n].assign(SlotWidth, ' ');
  if (const HelpPage* page = FindPage(name)) {
    for (int n = 1; n <= page->line_count; ++n) HelpPanel.HelpLine[n].assign(page->lines[n - 1]);
  }
  int16_t last = 0;
  for (int n = 1; n <= 15; ++n) {
    const std::string& slot = HelpPanel.HelpLine[n];
    if (slot.find_first_not_of(' ') != std::string::npos) last = static_cast<int16_t>(n);
    TextColour(Palette.help_window);
    ClearRow(n + FirstScreenRow);
    if (ShownAsStored(slot)) {
      WriteText(slot);
    } else {
      int16_t count = 0;
      UNPACKLEN(slot, count);
      Shown.assign(static_cast<std::size_t>(count), ' ');
      UNPACK(slot, Shown);
      WriteText(Shown);
    }
  }
  // Where the open drawing's release keeps the variable otherwise than the page says: below
  // the page, after a blank line where there is room.
  const std::string note = DrawingHelpNote(row);
  if (!note.empty() && last < 15) {
    GotoRowColumn(FirstScreenRow + std::min<int>(last + 2, 15), TextColumn);
    WriteText(note);
  }
}

void ResetHelpPanel() {
  for (auto& slot : HelpPanel.HelpLine) slot.clear();
}
