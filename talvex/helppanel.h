// The help panel: the left window of the main screen, filled with the help page of the
// variable picked last. The panel owns the line slots the page is stored into; each line
// is unpacked only while it is written, so the slots always hold the stored form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct HelpPanelBlock {
  // Slots 1 to 15 are the page's positions; the program sets aside room for 0 to 16.
  std::array<std::string, 17> HelpLine;
};

extern HelpPanelBlock HelpPanel;

// Shows the page of the variable on list row `row` (a variable row, 12 to 125) in rows 9
// to 23, columns 3 to 63. A name without a page gives 15 cleared rows.
void SHOWHELP(const int16_t& row);

// Every slot empty, as start-up creates them (tests).
void ResetHelpPanel();
