// The pick list's colours: the seven shared list-colour variables and LISTCOLOURS, which
// works out the colours of ordinary rows, of the selection bar and of the hot letters on
// both. It draws nothing.
#pragma once

#include <cstdint>

struct ListColoursBlock {
  // Inputs, filled by the pick list before each call.
  int16_t ListAttr = 0;        // the current window's text attribute; bit 7 is cleared
  int16_t ListHotAttr = 0;     // the hot-letter colour, 0 for none
  int16_t ListInverseHot = 0;  // copy of the kit setting InverseHot
  // Outputs.
  int16_t RowAttr = 0;
  int16_t BarAttr = 0;
  int16_t RowHotAttr = 0;
  int16_t BarHotAttr = 0;
};

extern ListColoursBlock ListColours;

void LISTCOLOURS();

// Back to the values at program start (tests).
void ResetListColours();
