// The window drawing services on the PC model: placing and centring, frames and shadows
// as the user sees them, the window table, re-selecting, printing, retrace pacing.
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "services/windraw.h"
#include "services/winparams.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"

namespace {

// The screen before any window: a different character in every cell, attribute 1Eh.
uint8_t backdrop(int row, int column) { return static_cast<uint8_t>('A' + (row * 7 + column) % 26); }

void request(int top, int left, int width, int height, int status, int shadow, int frame = 2,
             int code = 2) {
  WindowParamsBlock& p = WindowParams;
  p.AreaTop = static_cast<int16_t>(top);
  p.AreaLeft = static_cast<int16_t>(left);
  p.AreaWidth = static_cast<int16_t>(width);
  p.AreaHeight = static_cast<int16_t>(height);
  p.WinStatus = static_cast<int16_t>(status);
  p.ShadowPos = static_cast<int16_t>(shadow);
  p.FrameStyle = static_cast<int16_t>(frame);
  p.WinFrameCode = static_cast<int16_t>(code);
}

// A window drawn as the kit opens one: `code` is its style code.
void open(int index, int top, int left, int width, int height, int shadow, int attribute, int code) {
  WindowParams.WinIndex = static_cast<int16_t>(index);
  WindowParams.WinAttr = static_cast<int16_t>(attribute);
  WindowParams.WinTitled = code >= 100 ? 1 : 0;
  request(top, left, width, height, 1, shadow, code % 10, code);
  WINPLACE();
  WINDRAW();
}

// A PC with the backdrop on its screen and the drawing services as at program start.
struct Rig : testbench::ScreenRig {
  explicit Rig(bool mono = false) : testbench::ScreenRig(mono) {
    ResetWindowParams();
    ResetWindowDrawing();
    WindowParams.WinDirect = 1;
    WindowParams.ShadowAttr = 8;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) put(row, column, backdrop(row, column), 0x1E);
    }
  }
};

// The current working area is the one `expected` holds.
void expect_working_area(const WindowParamsBlock& expected) {
  EXPECT_EQ(WindowParams.WinTop, expected.WinTop);
  EXPECT_EQ(WindowParams.WinLeft, expected.WinLeft);
  EXPECT_EQ(WindowParams.WinWidth, expected.WinWidth);
  EXPECT_EQ(WindowParams.WinHeight, expected.WinHeight);
}

TEST(WinDraw, PlacementCentringAndRefusals) {
  Rig rig;
  struct Case {
    int top, left, width, height, status, shadow;
    int result, placed_top, placed_left, area_top, area_left, area_width, area_height;
  };
  const Case cases[] = {
      {100, 100, 24, 5, 1, 2, 1, 11, 29, 11, 27, 26, 6},
      {100, 100, 80, 5, 1, 0, 1, 11, 1, 11, 1, 80, 5},   // w + 1 not below 80: left 1
      {100, 100, 79, 5, 1, 0, 1, 11, 1, 11, 1, 79, 5},
      {100, 100, 78, 5, 1, 0, 1, 11, 2, 11, 2, 78, 5},
      {100, 100, 20, 24, 1, 0, 1, 1, 31, 1, 31, 20, 24},  // height 24: top 1
      {100, 100, 20, 23, 1, 0, 1, 2, 31, 2, 31, 20, 23},
      {2, 3, 10, 5, 1, 3, 1, 2, 3, 1, 1, 12, 6},          // shadow up-left, just fits
      {19, 71, 10, 7, 1, 0, 1, 19, 71, 19, 71, 10, 7},    // bottom-right corner of the screen
      {5, 10, 10, 2, 2, 0, 2, 5, 10, 5, 10, 10, 2},       // recorded only: 2 rows are fine
      {5, 10, 10, 2, 1, 0, 4, 0, 0, 5, 10, 10, 2},        // a frame needs 3 x 3
      {5, 10, 2, 5, 1, 0, 4, 0, 0, 5, 10, 2, 5},
      {0, 10, 10, 5, 1, 0, 4, 0, 0, 0, 10, 10, 5},
      {10, 0, 10, 5, 1, 0, 4, 0, 0, 10, 0, 10, 5},
      {20, 10, 10, 7, 1, 0, 4, 20, 10, 20, 10, 10, 7},    // row 26
      {5, 72, 10, 5, 1, 0, 4, 5, 72, 5, 72, 10, 5},       // column 81
      {5, 10, 0, 5, 2, 0, 4, 0, 0, 5, 10, 0, 5},          // no cells at all
      {1, 10, 10, 5, 1, 3, 3, 1, 10, 0, 8, 12, 6},        // shadow row 0
      {1, 10, 10, 5, 1, 4, 3, 1, 10, 0, 10, 12, 6},
      {5, 1, 10, 5, 1, 2, 3, 5, 1, 5, -1, 12, 6},         // shadow column -1
      {5, 71, 10, 5, 1, 1, 3, 5, 71, 5, 71, 12, 6},       // shadow column 81
      {21, 10, 10, 5, 1, 1, 3, 21, 10, 21, 10, 12, 6},    // shadow row 26
  };
  for (const Case& c : cases) {
    WindowParams.PlacedTop = WindowParams.PlacedLeft = 0;
    request(c.top, c.left, c.width, c.height, c.status, c.shadow);
    WINPLACE();
    const WindowParamsBlock& p = WindowParams;
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " " << c.width << "x" << c.height
                                    << " status " << c.status << " shadow " << c.shadow);
    EXPECT_EQ(p.WinStatus, c.result);
    EXPECT_EQ(p.PlacedTop, c.placed_top);
    EXPECT_EQ(p.PlacedLeft, c.placed_left);
    EXPECT_EQ(p.AreaTop, c.area_top);
    EXPECT_EQ(p.AreaLeft, c.area_left);
    EXPECT_EQ(p.AreaWidth, c.area_width);
    EXPECT_EQ(p.AreaHeight, c.area_height);
  }
}

// Shadow cells: a strip of two columns beside the box and a row below or above it; only
// their attributes change, to ShadowAttr. Every other cell outside the box is untouched.
TEST(WinDraw, ShadowCellsChangeOnlyTheirAttribute) {
  struct Case {
    int top, left, width, height, shadow;
    int side_first_row, side_last_row, side_column, strip_row, strip_first, strip_last;
  };
  const Case cases[] = {
      {5, 25, 32, 17, 2, 6, 21, 23, 22, 23, 54},  // the confirmation and HELP boxes
      {10, 30, 5, 4, 1, 11, 13, 35, 14, 32, 36},
      {10, 30, 5, 4, 3, 10, 12, 28, 9, 28, 32},
      {10, 30, 5, 4, 4, 10, 12, 35, 9, 32, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shadow " << c.shadow);
    Rig fresh;  // a clean screen for each case
    open(10, c.top, c.left, c.width, c.height, c.shadow, 32, c.shadow * 10 + 2);
    const pc::Frame& f = fresh.screen();
    int shadow_cells = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const bool in_box = row >= c.top && row < c.top + c.height && column >= c.left &&
                            column < c.left + c.width;
        const bool side = row >= c.side_first_row && row <= c.side_last_row &&
                          (column == c.side_column || column == c.side_column + 1);
        const bool strip = row == c.strip_row && column >= c.strip_first && column <= c.strip_last;
        if (in_box) {
          EXPECT_EQ(f.attribute(row, column), 32) << row << "," << column;
          continue;
        }
        EXPECT_EQ(f.character(row, column), backdrop(row, column)) << row << "," << column;
        EXPECT_EQ(f.attribute(row, column), side || strip ? 0x08 : 0x1E) << row << "," << column;
        if (side || strip) ++shadow_cells;
      }
    }
    EXPECT_EQ(shadow_cells, 2 * (c.height - 1) + c.width);
  }
}

TEST(WinDraw, FrameLinesClearTheInsideAndTheWindowIsRecorded) {
  Rig rig;
  open(10, 5, 25, 32, 17, 2, 32, 22);
  const pc::Frame& f = rig.screen();
  EXPECT_EQ(testbench::frame_text(f, 5, 25, 32), "\xC9" + std::string(30, '\xCD') + "\xBB");
  for (int row = 6; row <= 20; ++row) {
    EXPECT_EQ(testbench::frame_text(f, row, 25, 32), "\xBA" + std::string(30, ' ') + "\xBA");
  }
  EXPECT_EQ(testbench::frame_text(f, 21, 25, 32), "\xC8" + std::string(30, '\xCD') + "\xBC");

  const WindowTableEntry recorded{5, 23, 34, 18, 32, 32, 22, 2};
  EXPECT_EQ(WindowTable[10], recorded);
  const WindowParamsBlock& p = WindowParams;
  EXPECT_EQ(p.WinStatus, 0);
  EXPECT_EQ(p.WinTop, 5);
  EXPECT_EQ(p.WinLeft, 25);
  EXPECT_EQ(p.WinWidth, 32);
  EXPECT_EQ(p.WinHeight, 17);

  // Single lines, and the blank border.
  open(3, 2, 2, 4, 3, 0, 0x71, 1);
  open(4, 2, 10, 4, 3, 0, 0x47, 0);
  const pc::Frame& g = rig.screen();
  EXPECT_EQ(testbench::frame_text(g, 2, 2, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(testbench::frame_text(g, 3, 2, 4), "\xB3  \xB3");
  EXPECT_EQ(testbench::frame_text(g, 4, 2, 4), "\xC0\xC4\xC4\xD9");
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(testbench::frame_text(g, row, 10, 4), "    ");
    EXPECT_EQ(g.attribute(row, 13), 0x47);
  }
}

TEST(WinDraw, RecordOnlyAndRefusedRequestsDrawNothingButAreRecorded) {
  Rig rig;
  const pc::Frame before = rig.screen();
  WindowParams.WinIndex = 21;
  WindowParams.WinAttr = 0x1F;
  request(5, 10, 10, 1, 2, 0, 0, 0);
  WINPLACE();
  WINDRAW();
  EXPECT_EQ(WindowParams.WinStatus, 0);
  EXPECT_EQ(WindowTable[21], (WindowTableEntry{5, 10, 10, 1, 0x1F, 0x1F, 0, 0}));

  WindowParams.WinIndex = 12;
  request(1, 10, 10, 5, 1, 3);  // the shadow row would be row 0
  WINPLACE();
  ASSERT_EQ(WindowParams.WinStatus, 3);
  WINDRAW();
  EXPECT_EQ(WindowParams.WinStatus, 0);
  EXPECT_EQ(WindowTable[12].SaveWidth, 12);
  EXPECT_EQ(rig.screen(), before);
}

TEST(WinDraw, SelectGivesTheWorkingAreaDrawGave) {
  Rig rig;
  for (int titled = 0; titled <= 1; ++titled) {
    for (int shadow = 0; shadow <= 4; ++shadow) {
      const int code = titled * 100 + shadow * 10 + 2;
      SCOPED_TRACE(testing::Message() << "style " << code);
      open(7, 8, 20, 20, 10, shadow, 0x1F, code);
      const WindowParamsBlock drawn = WindowParams;
      EXPECT_EQ(drawn.WinTop, titled ? 10 : 8);
      EXPECT_EQ(drawn.WinHeight, titled ? 8 : 10);

      WindowParams.WinTop = WindowParams.WinLeft = WindowParams.WinWidth = WindowParams.WinHeight = -5;
      WindowParams.WinAttr = WindowParams.WinFrameCode = 0;
      WindowParams.WinIndex = 7;
      WINSELECT();
      const WindowParamsBlock& p = WindowParams;
      EXPECT_EQ(p.WinStatus, 0);
      expect_working_area(drawn);
      EXPECT_EQ(p.WinAttr, 0x1F);
      EXPECT_EQ(p.WinFrameCode, code);
    }
  }
}

TEST(WinDraw, SelectOfAnEmptiedEntryReportsThreeAndChangesNothing) {
  Rig rig;
  open(7, 3, 3, 10, 5, 0, 0x1F, 2);
  open(8, 12, 40, 20, 6, 1, 0x57, 12);
  WindowParams.BufferOp = 2;
  WindowParams.WinIndex = 7;
  WINBUFFER(SaveAreaList{});
  EXPECT_EQ(WindowTable[7], WindowTableEntry{});
  const WindowParamsBlock before = WindowParams;

  WINSELECT();
  const WindowParamsBlock& p = WindowParams;
  EXPECT_EQ(p.WinStatus, 3);
  expect_working_area(before);
  EXPECT_EQ(p.WinAttr, 0x57);
  EXPECT_EQ(p.WinFrameCode, 12);

  WindowParams.WinIndex = 23;  // no such window
  WINSELECT();
  EXPECT_EQ(WindowParams.WinStatus, 3);
}

TEST(WinDraw, PrintCentresHighlightsOneCharacterAndResetsTheHotKey) {
  Rig rig;
  WindowParamsBlock& p = WindowParams;
  p.WinTop = 6;
  p.WinLeft = 10;
  p.WinWidth = 20;
  p.WinAttr = 0x1F;
  p.HiliteAttr = 0x1E;

  const int16_t row = 2, centred = 100;
  WINPRINT("Help", row, centred);  // from column 8 of the working area
  const pc::Frame& f = rig.screen();
  EXPECT_EQ(testbench::frame_text(f, 8, 18, 4), "Help");
  EXPECT_EQ(f.character(8, 17), backdrop(8, 17));
  EXPECT_EQ(f.attribute(8, 18), 0x1F);

  p.HotKeyPos = 2;
  const int16_t column = 1;
  WINPRINT("ABCDEFGHIJ", row, column);
  EXPECT_EQ(p.HotKeyPos, 0);
  const pc::Frame& g = rig.screen();
  EXPECT_EQ(testbench::frame_text(g, 8, 11, 10), "ABCDEFGHIJ");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g.attribute(8, 11 + i), i == 1 ? 0x1E : 0x1F);

  // Centring only when the text leaves room: 17 of width 20 starts at column 1, 16 at 2.
  const int16_t title_row = -1, frame_column = 0;
  WINPRINT(std::string(17, 'x'), title_row, centred);
  WINPRINT(std::string(16, 'y'), frame_column, centred);
  p.HotKeyPos = 81;
  WINPRINT("0123", title_row, frame_column);
  const pc::Frame& h = rig.screen();
  EXPECT_EQ(testbench::frame_text(h, 5, 10, 19), "0123" + std::string(14, 'x') + static_cast<char>(backdrop(5, 28)));
  EXPECT_EQ(testbench::frame_text(h, 6, 12, 16), std::string(16, 'y'));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h.attribute(5, 10 + i), 0x1F);

  // Nothing printed for an empty text, and nothing past the screen's edge.
  p.HotKeyPos = 3;
  WINPRINT("", row, column);
  EXPECT_EQ(p.HotKeyPos, 0);
  p.WinTop = 25;
  p.WinLeft = 75;
  WINPRINT("0123456789", frame_column, column);
  WINPRINT("0123456789", row, column);
  const pc::Frame& k = rig.screen();
  EXPECT_EQ(testbench::frame_text(k, 25, 76, 5), "01234");
  EXPECT_EQ(testbench::frame_text(k, 25, 1, 5), testbench::frame_text(h, 25, 1, 5));
}

TEST(WinDraw, RetracePacingCostsAScanLineACellOnColourOnly) {
  Rig rig;
  open(10, 5, 25, 32, 17, 2, 32, 22);
  const pc::Frame direct = rig.screen();

  Rig paced_run;
  WindowParams.WinDirect = 0;
  int64_t start = paced_run.machine.now_us();
  open(10, 5, 25, 32, 17, 2, 32, 22);
  const int64_t paced = paced_run.machine.now_us() - start;
  EXPECT_EQ(paced_run.screen(), direct);
  EXPECT_TRUE(paced_run.machine.interrupts_enabled());
  // 608 cells (544 of the box, 64 of shadow), one horizontal retrace each: measured
  // 20.9 ms of machine time.
  EXPECT_GE(paced, 19000);
  EXPECT_LE(paced, 25000);

  // The monochrome adapter does not snow: no waits, and the window lands at B000h.
  Rig mono(true);
  WindowParams.WinDirect = 0;
  start = mono.machine.now_us();
  open(10, 5, 25, 32, 17, 2, 32, 22);
  EXPECT_LT(mono.machine.now_us() - start, 100);
  EXPECT_EQ(mono.screen().cells, direct.cells);
  EXPECT_TRUE(mono.screen().monochrome);
}

}  // namespace
