// TALGUIDE as the user sees it, through the scripted console: the document's fixed lines,
// the opening slide frame by frame, paging and clamping, the colour cycle, and the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talguide/document.h"
#include "talguide/viewer.h"
#include "testbench/scripted_console.h"

namespace {

using namespace pc::key;

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Every cell of a page: rows 1-24 show lines top..top+23 from column 4 in `colour`, the
// rest of each row and row 25 blank light grey.
void expect_page(const pc::Frame& frame, int top, uint8_t colour) {
  for (int row = 1; row <= 25; ++row) {
    const std::string line = row <= 24 ? DOCLINE(static_cast<int16_t>(top + row - 1)) : "";
    const int end = 3 + static_cast<int>(line.size());
    for (int column = 1; column <= 80; ++column) {
      const bool text = column >= 4 && column <= end;
      const char want = text ? line[static_cast<std::size_t>(column - 4)] : ' ';
      ASSERT_EQ(static_cast<char>(frame.character(row, column)), want) << "row " << row << " column " << column;
      ASSERT_EQ(frame.attribute(row, column), text ? colour : 0x07) << "row " << row << " column " << column;
    }
  }
}

int run(testbench::ScriptedConsole& console) {
  pc::Machine machine(console);
  return TALGUIDE();
}

TEST(Document, FixedLinesAndLengths) {
  for (int16_t n = 1; n <= DocLineCount; ++n) {
    const std::size_t length = DOCLINE(n).size();
    SCOPED_TRACE(n);
    if (n <= 9 || n == 16) {
      EXPECT_EQ(length, 73u);
    } else if (n == 26 || n == 28 || n == 33) {
      EXPECT_EQ(length, 0u);
    } else if (n == 25 || n == 27 || (n >= 29 && n <= 32)) {
      EXPECT_GT(length, 0u);
      EXPECT_LT(length, 72u);
    } else {
      EXPECT_EQ(length, 72u);
    }
  }
  EXPECT_EQ(DOCLINE(1), "Talven 1.2 documentation **" + blanks(46));
  EXPECT_EQ(DOCLINE(16), "(DEFUN C:TAL()(LOAD \"path/TAL\"))" + blanks(41));
  EXPECT_EQ(DOCLINE(25), "Add the following line to your ACAD.PGP file:");
  EXPECT_EQ(DOCLINE(27), "TALVEX,TALVEX,127000,,4");
  EXPECT_NE(DOCLINE(19).find("UPDATE THIS TO INCLUDE THE PATH TO WHERE"), std::string::npos);
  EXPECT_NE(DOCLINE(20).find("THE LISP ROUTINE IS LOCATED. USE FORWARD"), std::string::npos);
  EXPECT_NE(DOCLINE(21).find("SLASHES (/) INSTEAD OF BACKSLASHES (\\)."), std::string::npos);
  EXPECT_NE((DOCLINE(23) + DOCLINE(24)).find("(LOAD \"path/TAL\")"), std::string::npos);
}

// The bracket's corners sit under the quotes of the path, and its stem runs down unbroken
// to the corner that leads into the note.
TEST(Document, BracketUnderThePath) {
  const std::size_t open_quote = DOCLINE(16).find('"');
  const std::size_t close_quote = DOCLINE(16).find('"', open_quote + 1);
  ASSERT_EQ(open_quote, 20u);
  ASSERT_EQ(close_quote, 29u);
  const std::string& bracket = DOCLINE(17);
  EXPECT_EQ(bracket.substr(0, 20), blanks(20));
  EXPECT_EQ(bracket.substr(20, 10), "\xC0\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(DOCLINE(18)[24], '\xB3');
  EXPECT_EQ(DOCLINE(19)[24], '\xC0');
  EXPECT_EQ(DOCLINE(19).find("UPDATE"), DOCLINE(20).find("THE LISP"));
  EXPECT_EQ(DOCLINE(20).find("THE LISP"), DOCLINE(21).find("SLASHES"));
}

// 73 steps, one frame each: line r's first k characters end at column 76.
TEST(Viewer, OpeningSlideShowsEachOfItsStepsAsAFrame) {
  testbench::ScriptedConsole console;
  int64_t slide_end_us = 0;
  std::size_t slide_frames = 0;
  console.then([&] {
    slide_end_us = pc::machine().now_us();
    slide_frames = console.frames().size();
  });
  console.key(Esc);
  EXPECT_EQ(run(console), 0);

  // The last step already shows the first page, so the page adds no frame of its own.
  ASSERT_EQ(slide_frames, 73u);
  const std::vector<pc::Frame>& frames = console.frames();
  for (int step = 0; step < 73; ++step) {
    const int shown = step + 1;
    SCOPED_TRACE(step);
    EXPECT_FALSE(frames[step].cursor_visible);
    for (int row = 1; row <= 24; ++row) {
      const std::string expected = DOCLINE(static_cast<int16_t>(row)).substr(0, static_cast<std::size_t>(shown));
      ASSERT_EQ(testbench::frame_text(frames[step], row, 77 - shown, static_cast<int>(expected.size())), expected);
    }
  }
  // First frame: one character a row at column 76 and nothing else.
  for (int row = 1; row <= 25; ++row) {
    const std::string first = row <= 24 ? DOCLINE(static_cast<int16_t>(row)).substr(0, 1) : " ";
    EXPECT_EQ(testbench::frame_text(frames[0], row, 1, 80), blanks(75) + first + blanks(4));
  }
  expect_page(frames[72], 1, 0x07);
  // A frame of the display is 1/70.08 s: 73 of them take about 1.04 s.
  EXPECT_NEAR(static_cast<double>(slide_end_us), 1'040'000.0, 5'000.0);
}

struct MoveCase {
  const char* name;
  std::vector<uint16_t> keys;
  int top;
};

TEST(Viewer, KeysMoveTheTopLineWithinOneAnd48) {
  std::vector<uint16_t> to_40 = {PgDn};
  to_40.insert(to_40.end(), 16, Down);
  std::vector<uint16_t> to_10(9, Down);
  const std::vector<MoveCase> cases = {
      {"Up at 1", {Up}, 1},
      {"PgUp at 1", {PgUp}, 1},
      {"Down", {Down}, 2},
      {"P as Down", {'P'}, 2},
      {"p does nothing", {'p'}, 1},
      {"PgDn", {PgDn}, 24},
      {"Q as PgDn", {'Q'}, 24},
      {"q does nothing", {'q'}, 1},
      {"Up", {PgDn, Up}, 23},
      {"H as Up", {PgDn, 'H'}, 23},
      {"h does nothing", {PgDn, 'h'}, 24},
      {"PgUp", {PgDn, PgUp}, 1},
      {"I as PgUp", {PgDn, 'I'}, 1},
      {"i does nothing", {PgDn, 'i'}, 24},
      {"reaching 40", to_40, 40},
      {"PgDn from 40", [&] { auto k = to_40; k.push_back(PgDn); return k; }(), 48},
      {"PgUp from 10", [&] { auto k = to_10; k.push_back(PgUp); return k; }(), 1},
      {"clamped at 48", {PgDn, PgDn, PgDn}, 48},
      {"Down and PgDn at 48", {PgDn, PgDn, PgDn, Down, PgDn}, 48},
      {"other keys",
       {PgDn, pc::key::F1, 'x', pc::key::Enter, pc::key::Left, pc::key::Home, pc::key::End, pc::key::Del,
        pc::key::AltD},
       24},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    testbench::ScriptedConsole console;
    for (uint16_t k : c.keys) console.key(k);
    console.then([&] {
      expect_page(console.screen(), c.top, 0x07);
      EXPECT_FALSE(console.screen().cursor_visible);
    });
    console.key(Esc);
    EXPECT_EQ(run(console), 0);
  }
}

// Colours run 7, 8, ... 15, 1, 2, ... and never 0; only the text changes colour.
TEST(Viewer, SpaceCyclesTheTextColour) {
  const struct {
    int spaces;
    uint8_t colour;
  } cases[] = {{1, 8}, {8, 15}, {9, 1}, {14, 6}, {15, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spaces);
    testbench::ScriptedConsole console;
    console.key(Down).type(std::string(static_cast<std::size_t>(c.spaces), ' '));
    console.then([&] { expect_page(console.screen(), 2, c.colour); });
    console.key(Esc);
    EXPECT_EQ(run(console), 0);
  }
}

TEST(Viewer, EscLeavesABlankScreenWithTheCursorShown) {
  for (const bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome);
    testbench::ScriptedConsole console;
    console.set_monochrome(monochrome);
    console.key(PgDn).type("  ");
    console.then([&] { expect_page(console.screen(), 24, 9); });
    // Keys typed after Esc are left unread.
    console.together({Esc, Down});
    EXPECT_EQ(run(console), 0);
    const pc::Frame& end = console.screen();
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(testbench::frame_text(end, row, 1, 80), blanks(80));
      for (int column = 1; column <= 80; ++column) ASSERT_EQ(end.attribute(row, column), 0x07);
    }
    EXPECT_TRUE(end.cursor_visible);
    EXPECT_EQ(end.cursor_row, 0);
    EXPECT_EQ(end.cursor_column, 0);
  }
}

// A terminal that goes away (a signal) still gets the screen and cursor back first.
class ClosingConsole : public testbench::ScriptedConsole {
 public:
  void poll(int64_t deadline_us, bool want_input, std::vector<pc::InputEvent>& out) override {
    if (want_input) throw pc::ConsoleClosed{15};
    testbench::ScriptedConsole::poll(deadline_us, want_input, out);
  }
};

TEST(Viewer, ClosedConsoleStillRunsTheWayOut) {
  ClosingConsole console;
  pc::Machine machine(console);
  EXPECT_THROW(TALGUIDE(), pc::ConsoleClosed);
  const pc::Frame end = machine.frame();
  EXPECT_EQ(testbench::frame_text(end, 1, 1, 80), blanks(80));
  EXPECT_EQ(testbench::frame_text(end, 24, 1, 80), blanks(80));
  EXPECT_TRUE(end.cursor_visible);
}

}  // namespace
