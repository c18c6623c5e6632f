// The pick list's colours: rows, bar and hot letters on both.
#include <gtest/gtest.h>

#include "services/listcolours.h"

namespace {

struct Case {
  const char* name;
  int16_t list, hot, inverse;                    // inputs
  int16_t list_after, row, bar, row_hot, bar_hot;  // results
};

TEST(ListColours, RowsBarAndHotLetters) {
  const Case cases[] = {
      // The editor's lists: white on blue, no hot colour. The bar is blue on light grey:
      // the foreground's intensity is lost in the swap.
      {"no hot colour", 0x1F, 0, 1, 0x1F, 0x1F, 0x71, 0x1F, 0x71},
      {"blink bit dropped", 0x9F, 0, 1, 0x1F, 0x1F, 0x71, 0x1F, 0x71},
      {"bright hot, inverse", 0x1F, 0x0E, 1, 0x1F, 0x1F, 0x71, 0x71, 0x1F},
      {"bright hot, no inverse", 0x1F, 0x0E, 0, 0x1F, 0x1F, 0x71, 0x0E, 0x7E},
      {"negative inverse is no inverse", 0x1F, 0x0E, -1, 0x1F, 0x1F, 0x71, 0x0E, 0x7E},
      {"dim hot keeps its colour", 0x1F, 0x04, 1, 0x1F, 0x1F, 0x71, 0x04, 0x74},
      {"blinking bright hot", 0x1F, 0x8E, 1, 0x1F, 0x1F, 0x71, 0x71, 0x1F},
      {"blinking hot, no inverse", 0x1F, 0xCE, 0, 0x1F, 0x1F, 0x71, 0x4E, 0x7E},
      {"grey on magenta", 0x57, 0, 0, 0x57, 0x57, 0x75, 0x57, 0x75},
      {"high byte ignored", 0x0171, 0, 0, 0x71, 0x71, 0x17, 0x71, 0x17},
  };
  for (const Case& c : cases) {
    ResetListColours();
    ListColours.ListAttr = c.list;
    ListColours.ListHotAttr = c.hot;
    ListColours.ListInverseHot = c.inverse;
    ListColours.RowAttr = ListColours.BarAttr = ListColours.RowHotAttr = ListColours.BarHotAttr = -1;
    LISTCOLOURS();
    EXPECT_EQ(ListColours.ListAttr, c.list_after) << c.name;
    EXPECT_EQ(ListColours.RowAttr, c.row) << c.name;
    EXPECT_EQ(ListColours.BarAttr, c.bar) << c.name;
    EXPECT_EQ(ListColours.RowHotAttr, c.row_hot) << c.name;
    EXPECT_EQ(ListColours.BarHotAttr, c.bar_hot) << c.name;
    EXPECT_EQ(ListColours.ListHotAttr, c.hot) << c.name << ": an input is left alone";
  }
}

}  // namespace
