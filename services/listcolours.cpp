// The list-colour block and the colour rules of the pick list.
#include "services/listcolours.h"

ListColoursBlock ListColours;

void LISTCOLOURS() {
  ListColoursBlock& c = ListColours;
  c.ListAttr = static_cast<int16_t>(c.ListAttr & 0x7F);
  c.RowAttr = c.ListAttr;
  // The bar swaps foreground and background; a background has three bits, so the
  // foreground's intensity is lost.
  c.BarAttr = static_cast<int16_t>((c.ListAttr & 7) * 16 + c.ListAttr / 16);
  if (c.ListHotAttr == 0) {
    c.RowHotAttr = c.RowAttr;
    c.BarHotAttr = c.BarAttr;
    return;
  }
  const int hot = c.ListHotAttr & 15;
  if (c.ListInverseHot > 0 && hot > 7) {
    c.RowHotAttr = c.BarAttr;
    c.BarHotAttr = c.RowAttr;
  } else {
    c.RowHotAttr = static_cast<int16_t>(c.ListHotAttr & 0x7F);
    c.BarHotAttr = static_cast<int16_t>((c.ListAttr & 7) * 16 + hot);
  }
}

void ResetListColours() { ListColours = ListColoursBlock{}; }
