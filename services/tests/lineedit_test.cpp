// EDITFIELD against the PC model: the field's cells, attributes and the cursor read from
// the machine after keys and mouse events from the scripted console.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/keys.h"
#include "services/lineedit.h"
#include "services/winparams.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"

namespace {

constexpr int Row = 10;
constexpr int Column = 20;
constexpr int Length = 20;
using namespace pc::key;

class LineEdit : public ::testing::Test, protected testbench::ScreenRig {
 protected:
  void SetUp() override {
    ResetKeys();
    ResetWindowParams();
    ResetFieldParams();
    MOUSEMODE(1);
    FieldParams.FldLen = Length;
    FIELDFORMAT("A");
    FieldParams.FldRow = Row;
    FieldParams.FldCol = Column;
    FieldParams.FldAttr = 0x70;
    FieldParams.FldDirect = 1;
  }

  // Edits `initial` with the keys scripted so far; returns the buffer.
  std::string edit(const std::string& initial, const std::string& allowed = "") {
    std::string buffer(Length + 10, ' ');
    EDITFIELD(initial, buffer, allowed);
    return buffer;
  }
  std::string field() const { return testbench::frame_text(machine.frame(), Row, Column, Length); }
  std::string text() const { return field().substr(0, static_cast<size_t>(FieldParams.TextLen)); }
  int cursor_cell() const { return machine.frame().cursor_column - (Column - 1); }
};

struct Case {
  const char* name;
  std::string initial;
  std::string allowed;
  std::vector<uint16_t> keys;
  std::string expected;
};

TEST_F(LineEdit, EditingCases) {
  const std::string full = "abcdefghijklmnopqrst";
  const std::vector<Case> cases = {
      {"first key replaces", "abc", "", {'x'}, "x"},
      {"End then x appends", "abc", "", {pc::key::End, 'x'}, "abcx"},
      {"Right then x inserts", "abc", "", {pc::key::Right, 'x'}, "axbc"},
      {"Home keeps no first-key rule once cleared", "abc", "", {pc::key::Right, pc::key::Home, 'x'}, "xabc"},
      {"Home alone keeps the first-key rule", "abc", "", {pc::key::Home, 'x'}, "x"},
      {"Space first empties", "abc", "", {' '}, ""},
      {"second Space is a character", "abc", "", {' ', ' ', 'y'}, " y"},
      {"second Space refused when not allowed", "abc", "01", {' ', ' ', '1'}, "1"},
      {"refused character changes nothing", "abc", "01", {'2'}, "abc"},
      {"refused character keeps the first-key rule", "abc", "01", {'2', '1', '0'}, "10"},
      {"full field refuses in insert mode", full, "", {pc::key::End, 'x'}, full},
      {"full field refuses after Right", full, "", {pc::key::Right, 'x'}, full},
      {"overwrite replaces at the cursor", full, "", {pc::key::Ins, 'x', pc::key::Right, 'y'}, "xbydefghijklmnopqrst"},
      {"overwrite refuses at the end of the field", full, "", {pc::key::End, pc::key::Ins, 'x'}, full},
      {"overwrite past the text lengthens it", "abc", "", {pc::key::End, pc::key::Ins, 'x', 'y'}, "abcxy"},
      {"Ins then a character overwrites", "abc", "", {pc::key::Ins, 'x'}, "xbc"},
      {"Backspace at 0 does nothing", "abc", "", {Backspace}, "abc"},
      {"Backspace deletes left", "abc", "", {pc::key::End, pc::key::Left, Backspace}, "ac"},
      {"Del at the end does nothing", "abc", "", {pc::key::End, pc::key::Del}, "abc"},
      {"Del deletes at the cursor", "abc", "", {pc::key::Right, pc::key::Del}, "ac"},
      {"Del clears the first-key rule", "abc", "", {pc::key::Del, 'x'}, "xbc"},
      {"Left at 0 does nothing", "abc", "", {pc::key::Left, pc::key::End, 'x'}, "abcx"},
      {"Ctrl+E empties", "abc", "", {pc::key::End, CtrlE}, ""},
      {"Ctrl+E back in insert mode", "abc", "", {pc::key::Ins, CtrlE, 'x', 'y', pc::key::Home, 'z'}, "zxy"},
      {"ignored keys", "abc", "",
       {pc::key::Up, pc::key::Down, Tab, pc::key::PgUp, pc::key::PgDn, F1, pc::key::CtrlBackspace, 1, 0x0000}, "abc"},
      {"ignored keys keep the first-key rule", "abc", "", {pc::key::Up, Tab, F1, 'x'}, "x"},
      {"CP437 characters above 127 are entered", "abc", "", {0x81, 0xE1}, "\x81\xE1"},
      {"initial text cut to the field", full + "uvw", "", {}, full},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) console.key(k);
    console.key(Enter);
    const std::string buffer = edit(c.initial, c.allowed);
    EXPECT_EQ(text(), c.expected) << c.name;
    EXPECT_EQ(FieldParams.TextLen, static_cast<int16_t>(c.expected.size())) << c.name;
    EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected) << c.name;
    // Cells beyond the text are blanks: deleting leaves nothing behind.
    EXPECT_EQ(field().substr(c.expected.size()), std::string(Length - c.expected.size(), ' ')) << c.name;
    EXPECT_EQ(FieldParams.ExitCode, 0) << c.name;
  }
}

TEST_F(LineEdit, PaintsTheFieldOnlyAndKeepsAttributesWhileCharactersMove) {
  console.key(pc::key::Right).key('x').key(pc::key::Del).key(Enter);
  edit("abc");
  const pc::Frame f = machine.frame();
  for (int c = 0; c < Length; ++c) EXPECT_EQ(f.attribute(Row, Column + c), 0x70) << c;
  EXPECT_EQ(f.attribute(Row, Column - 1), 0x07);
  EXPECT_EQ(f.attribute(Row, Column + Length), 0x07);
  EXPECT_EQ(text(), "axc");
}

TEST_F(LineEdit, CursorFollowsThePositionWithTheShapeOfTheMode) {
  console.key(pc::key::End).key(Enter);
  edit("abc");
  EXPECT_EQ(machine.frame().cursor_row, Row - 1);
  EXPECT_EQ(cursor_cell(), 3);
  EXPECT_EQ(machine.frame().cursor_start, 6);
  EXPECT_EQ(machine.frame().cursor_end, 7);

  console.key(pc::key::Right).key(pc::key::Ins).key(Enter);
  edit("abc");
  EXPECT_EQ(cursor_cell(), 1);
  EXPECT_EQ(machine.frame().cursor_start, 1);
  EXPECT_EQ(machine.frame().cursor_end, 7);

  // Every call starts afresh in insert mode at the start of the field.
  console.key(Enter);
  edit("abc");
  EXPECT_EQ(cursor_cell(), 0);
  EXPECT_EQ(machine.frame().cursor_start, 6);

  console.key(pc::key::Ins).key(pc::key::End).key(CtrlE).key(Enter);
  edit("abc");
  EXPECT_EQ(cursor_cell(), 0);
  EXPECT_EQ(machine.frame().cursor_start, 6);
}

TEST_F(LineEdit, EnterAndEscBothHandBackTheTextShownAndLeaveTheRestOfTheBuffer) {
  for (const uint16_t exit_key : {Enter, Esc}) {
    console.key(pc::key::End).key('x').key(exit_key);
    std::string buffer(30, '#');
    EDITFIELD("abc", buffer, "");
    EXPECT_EQ(FieldParams.ExitCode, exit_key == Esc ? 27 : 0);
    EXPECT_EQ(FieldParams.TextLen, 4);
    EXPECT_EQ(buffer, "abcx" + std::string(26, '#'));
  }
}

TEST_F(LineEdit, AShortBufferIsLengthenedNotOverrun) {
  console.key(pc::key::End).type("defg").key(Enter);
  std::string buffer = "..";
  EDITFIELD("abc", buffer, "");
  EXPECT_EQ(buffer, "abcdefg");
}

TEST_F(LineEdit, MouseButtonsEndAndHorizontalMotionMovesTheCursor) {
  console.mickeys(35, 0).key('x').click(1);
  edit("abc");
  EXPECT_EQ(text(), "axbc");
  EXPECT_EQ(FieldParams.ExitCode, 0);

  // The text reaches no further than its end; vertical motion does nothing.
  console.key(pc::key::End).mickeys(35, 0).mickeys(0, 18).mickeys(-35, 0).key('x').click(2);
  edit("abc");
  EXPECT_EQ(text(), "abxc");
  EXPECT_EQ(FieldParams.ExitCode, 27);
}

TEST_F(LineEdit, RetracePacedWritesGiveTheSameFieldAndTakeTheirTime) {
  FieldParams.FldDirect = 0;
  console.key(pc::key::Right).key('x').key(Enter);
  const int64_t start = machine.now_us();
  edit("abc");
  EXPECT_EQ(text(), "axbc");
  EXPECT_TRUE(machine.interrupts_enabled());
  // 40 bytes to set the field up, 5 to insert, 4 to copy out: each waits for the start of
  // a retrace, at least the 25 microseconds of a scan line's visible part.
  EXPECT_GE(machine.now_us() - start, 49 * 25);
}

TEST(LineEditMonochrome, WritesTheMonochromeSegmentWithoutPacing) {
  ResetKeys();
  ResetWindowParams();
  ResetFieldParams();
  testbench::ScriptedConsole console;
  console.set_monochrome(true);
  console.key(pc::key::End).key('x').key(Enter);
  pc::Machine machine(console);
  FieldParams.FldLen = Length;
  FieldParams.FldRow = Row;
  FieldParams.FldCol = Column;
  FieldParams.FldAttr = 0x70;
  FieldParams.FldDirect = 0;
  std::string buffer(Length, ' ');
  const int64_t start = machine.now_us();
  EDITFIELD("abc", buffer, "");
  EXPECT_EQ(machine.now_us(), start);
  EXPECT_EQ(testbench::frame_text(machine.frame(), Row, Column, 5), "abcx ");
  EXPECT_EQ(buffer.substr(0, 4), "abcx");
}

TEST_F(LineEdit, AFieldOutsideVideoMemoryIsNotEdited) {
  console.key('x').key(Enter);
  FieldParams.FldRow = 300;
  std::string buffer = "keep";
  EDITFIELD("abc", buffer, "");
  EXPECT_EQ(FieldParams.ExitCode, 27);
  EXPECT_EQ(FieldParams.TextLen, 0);
  EXPECT_EQ(buffer, "keep");
  EXPECT_FALSE(console.script_done());
}

TEST_F(LineEdit, FieldFormatAOnly) {
  FieldParams.FldType = 3;
  FieldParams.CaseMode = 1;
  FIELDFORMAT("X");
  EXPECT_EQ(FieldParams.FldType, 3);
  FIELDFORMAT("A");
  EXPECT_EQ(FieldParams.FldType, 0);
  EXPECT_EQ(FieldParams.CaseMode, 0);
}

}  // namespace
