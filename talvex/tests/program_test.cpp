// TALVEX as a whole, driven through the scripted console: the start screen cell for cell,
// picks, the editor, the dialogs and both exits, read off the screen the user saw.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "talvex/dialogs.h"
#include "talvex/layout.h"
#include "talvex/program.h"
#include "talvex/tests/work_folder.h"
#include "testbench/expected_script.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"

namespace {

using layout::ClockField, layout::NameField, layout::ValueField;

namespace fs = std::filesystem;

using namespace pc::key;

class Talvex : public ::testing::Test, protected testbench::ScriptedScreen {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(TALVEN_SOURCE_DIR) / "autocad" / "talvex.dat", folder_.path() / "talvex.dat");
    ResetTalvex();
  }

  // Runs the program until it ends or waits for input the script does not have.
  void Run() {
    pc::Machine machine(console);
    try {
      code = RunTalvex(message);
      ended = true;
      machine.present();
    } catch (const testbench::ScriptExhausted&) {
      ended = false;
    }
    vector_after = machine.get_vector(0x1C);
  }

  // From the start, the bar on row 1: moves it to `row`.
  void GoToRow(int row) {
    console.key(Home);
    for (int r = 1; r < row; ++r) console.key(Down);
  }
  void Pick(int row) {
    GoToRow(row);
    console.key(Enter);
  }
  // cmdecho (on `row`) edited to 0, then END and Okay.
  void EndAfterCmdechoZero(int row) {
    GoToRow(row);
    console.key(Enter).key(Enter).type("0").key(Enter);
    Pick(EndRow);
    console.key(Enter);  // Okay
  }

  bool ScriptExists() const { return fs::exists(folder_.path() / "$$$.lsp"); }

  std::string message;
  int code = -1;
  bool ended = false;
  pc::InterruptVector vector_after;
  WorkFolder folder_;
};

// The expected start screen, built from the layout: characters and attributes.
struct Expected {
  std::string chars[25];
  std::string attrs[25];
  void Put(int row, int column, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      chars[row - 1][column - 1 + i] = text[i];
      attrs[row - 1][column - 1 + i] = static_cast<char>(attr);
    }
  }
  Expected() {
    for (auto& c : chars) c = std::string(80, ' ');
    for (auto& a : attrs) a = std::string(80, '\x07');
  }
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST_F(Talvex, StartScreenCellForCell) {
  // The user waits through the wipe (a quarter second) and the clock's first tick.
  console.wait_ms(400);
  Run();
  ASSERT_FALSE(ended);
  Expected e;
  e.Put(1, 1, Repeat('\xC4', 80), 0x3E);
  e.Put(1, 31, " TALVEN 1.2", 0x30);
  e.Put(25, 1, Repeat('\xC4', 80), 0x3E);
  e.Put(25, 22, BannerText, 0x30);
  e.Put(2, 1, "\xC9" + Repeat('\xCD', 24) + "\xD1" + Repeat('\xCD', 53) + "\xBB", 0x47);
  e.Put(3, 1, "\xBA   Date :               \xB3   Current Variable :                                \xBA", 0x47);
  e.Put(4, 1, "\xBA   Time :               \xB3      Current Value :                                \xBA", 0x47);
  e.Put(5, 1, "\xC8" + Repeat('\xCD', 24) + "\xCF" + Repeat('\xCD', 53) + "\xBC", 0x47);
  e.Put(3, 12, "05-05-1992", 0x0E);
  // The clock's first tick comes after the wipe, 0.28 s past 10:00:00, which the clock's
  // nine half-ticks a second already count as one second.
  e.Put(4, 12, "10:00:01am", 0x0E);
  // Help window: style 102 at row 6, column 1, 64 x 19, attribute 126.
  e.Put(6, 1, "\xC9" + Repeat('\xCD', 62) + "\xBB", 126);
  e.Put(7, 1, "\xBA" + Repeat(' ', 29) + "Help" + Repeat(' ', 29) + "\xBA", 126);
  e.Put(8, 1, "\xCC" + Repeat('\xCD', 62) + "\xB9", 126);
  for (int r = 9; r <= 23; ++r) e.Put(r, 1, "\xBA" + Repeat(' ', 62) + "\xBA", 126);
  e.Put(24, 1, "\xC8" + Repeat('\xCD', 62) + "\xBC", 126);
  // Variables window: style 102 at row 6, column 65, 16 x 19, attribute 31.
  e.Put(6, 65, "\xC9" + Repeat('\xCD', 14) + "\xBB", 31);
  e.Put(7, 65, "\xBA   Variables  \xBA", 31);
  e.Put(8, 65, "\xCC" + Repeat('\xCD', 14) + "\xB9", 31);
  for (int r = 9; r <= 23; ++r) {
    const std::string item = RowName[r - 8];
    const std::string text = " " + item + Repeat(' ', 13 - static_cast<int>(item.size()));
    e.Put(r, 65, "\xBA" + text + "\xBA", 31);
    if (r == 9) e.Put(r, 66, text, 0x71);  // the bar, on the menu's top corner
  }
  e.Put(24, 65, "\xC8" + Repeat('\xCD', 14) + "\xBC", 31);

  const pc::Frame& f = console.screen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(f.character(r, c), static_cast<uint8_t>(e.chars[r - 1][c - 1]))
          << "character at row " << r << ", column " << c;
      ASSERT_EQ(f.attribute(r, c), static_cast<uint8_t>(e.attrs[r - 1][c - 1]))
          << "attribute at row " << r << ", column " << c;
    }
  }
  EXPECT_EQ(RowName[12], "aflags");  // the list shows rows 1-15: the menu and aflags..aperture
  EXPECT_EQ(text(20, 67, 6), "aflags");
}

TEST_F(Talvex, FirstPickFillsTheStatusSecondOpensTheEditor) {
  Pick(12);
  console.then([this] {
    EXPECT_EQ(text(NameField.row, NameField.column, 16), "aflags          ");
    EXPECT_EQ(attribute(NameField.row, NameField.column), 0x0E);
    EXPECT_EQ(attribute(3, 55), 0x47);  // blanks after the name are the frame's colour
    EXPECT_EQ(text(ValueField.row, ValueField.column, static_cast<int>(RowValue[12].size())), RowValue[12]);
    EXPECT_EQ(attribute(ValueField.row, ValueField.column), 0x0E);
    EXPECT_EQ(CurrentRow, 12);
  });
  console.key(Enter);
  Run();
  ASSERT_FALSE(ended);
  // The input window: rows 11-15, columns 29-52, caption centred on row 12.
  EXPECT_EQ(text(11, 29, 1), "\xC9");
  EXPECT_EQ(text(12, 38, 6), "aflags");
  EXPECT_EQ(text(14, 31, static_cast<int>(RowValue[12].size())), RowValue[12]);
  EXPECT_EQ(attribute(14, 31), 117);
}

TEST_F(Talvex, EndWithOkayWritesTheChangedValue) {
  const int16_t cmdecho = 26;  // catalogue 15
  EndAfterCmdechoZero(cmdecho);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RowChanged[cmdecho], 1);
  EXPECT_EQ(WorkFolder::Read("$$$.lsp"), testbench::CmdechoScript().whole);
  // The exit: clock removed, screen wiped to light grey on black.
  EXPECT_EQ(vector_after, pc::InterruptVector{});
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(text(r, 1, 80), Repeat(' ', 80));
  EXPECT_EQ(attribute(ClockField.row, ClockField.column), 0x07);
}

TEST_F(Talvex, QuitWritesNothingAndCancelChangesNothing) {
  GoToRow(26);
  console.key(Enter).key(Enter).type("0").key(Enter);
  Pick(6);
  console.key(Right).key(Enter);  // Cancel
  Pick(8);
  console.key(Right).key(Enter);  // Cancel
  console.then([this] {
    EXPECT_EQ(RowValue[26], "0");
    EXPECT_EQ(RowChanged[26], 1);
    EXPECT_EQ(CurrentRow, 26);
    EXPECT_FALSE(ScriptExists());
  });
  Pick(6);
  console.key(Enter);  // Okay
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ScriptExists());
  EXPECT_FALSE(console.screen().cursor_visible);
  EXPECT_EQ(console.screen().cursor_row, 0);
  EXPECT_EQ(console.screen().cursor_column, 0);
}

TEST_F(Talvex, ReadOnlyVariableGetsItsMessage) {
  const int16_t dimstyle = 57;  // catalogue 46
  GoToRow(dimstyle);
  const std::string notice = "dimstyle is a read-only variable.";
  // A box of the text's width + 4 by 3 rows, centred (rows 12-14): the text on its middle
  // row from the box's third column.
  const int width = static_cast<int>(notice.size()) + 4;
  const int left = (80 - width) / 2 + 1;
  std::string value_before;
  console.key(Enter).key(Enter).then([&] {
    EXPECT_EQ(text(13, left + 2, static_cast<int>(notice.size())), notice);
    EXPECT_EQ(attribute(13, left + 2), 87);
    value_before = RowValue[dimstyle];
  });
  console.key('x');
  Run();
  ASSERT_FALSE(ended);
  EXPECT_EQ(RowValue[dimstyle], value_before);
  EXPECT_EQ(RowChanged[dimstyle], 0);
  EXPECT_NE(text(13, left + 2, static_cast<int>(notice.size())), notice);
}

TEST_F(Talvex, IndexSubject47LeadsToAngbase) {
  Pick(2);
  console.key(End);
  for (int i = 0; i < 6; ++i) console.key(Up);
  console.key(Enter).then([this] {
    EXPECT_EQ(IndexChoice, 47);
    EXPECT_EQ(CurrentRow, 13);
    EXPECT_EQ(text(NameField.row, NameField.column, 7), "angbase");
  });
  // Opened again, the index starts on the subject chosen last.
  Pick(2);
  Run();
  ASSERT_FALSE(ended);
  EXPECT_EQ(text(6, 11, 13), " TALVEN INDEX");
  bool bar_found = false;
  for (int r = 8; r <= 18; ++r) {
    if (attribute(r, 12) == 0x71 && text(r, 12, 16) == "setting directio") bar_found = true;
  }
  EXPECT_TRUE(bar_found);
}

TEST_F(Talvex, HelpAndInfoBoxesTakeOneKey) {
  Pick(4);
  console.then([this] {
    EXPECT_EQ(text(6, 27, 28), "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 HELP \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    EXPECT_EQ(text(8, 27, 28), "Use the  arrow  keys (\x18\x19) to");
    EXPECT_EQ(text(20, 27, 28), "PRESS  ANY  KEY  TO CONTINUE");
    EXPECT_EQ(attribute(20, 27), 0xCE);
    EXPECT_EQ(attribute(8, 27), 0x20);
  });
  console.key(Down);  // closes the box and is used up: the bar stays on HELP
  console.then([this] {
    EXPECT_EQ(text(6, 27, 1), "\xCD");  // the Help window's frame is back
    // A menu pick leaves the current row as it was (1): Down did not move the bar.
    EXPECT_EQ(attribute(9, 66), 0x71);
    EXPECT_EQ(attribute(10, 66), 0x1F);
  });
  Pick(10);
  Run();
  ASSERT_FALSE(ended);
  EXPECT_EQ(text(8, 27, 28), "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 INFO \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  EXPECT_EQ(text(10, 27, 25), "TALVEN 1.2 is distributed");
  EXPECT_EQ(text(18, 27, 28), "PRESS  ANY  KEY  TO CONTINUE");
  for (const char* line : InfoLines) EXPECT_EQ(std::string(line).size(), 28u);
}

TEST_F(Talvex, MissingValuesFileEndsWithItsMessageAndRestores) {
  fs::remove(folder_.path() / "talvex.dat");
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(message.rfind("talvex.dat: ", 0), 0u) << message;
  EXPECT_EQ(vector_after, pc::InterruptVector{});
  EXPECT_EQ(text(ClockField.row, ClockField.column, ClockField.width), Repeat(' ', 10));
  EXPECT_EQ(attribute(ClockField.row, ClockField.column), 0x07);
}

// Puts `text` in place of line k (catalogue entry k) of the values file at `path`.
void ReplaceValueLine(const fs::path& path, int k, const std::string& text) {
  std::istringstream in(WorkFolder::Read(path.string()));
  std::ostringstream out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) out << (n == k ? text : line) << "\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out.str();
}

TEST_F(Talvex, LongValueIsCutAtColumn78) {
  // lastpoint (catalogue 72, row 83) is shown as the loader wrote it, however long.
  ReplaceValueLine(folder_.path() / "talvex.dat", 72, "(" + Repeat('1', 60) + " 2.0 0.0)");
  Pick(83);
  Run();
  ASSERT_FALSE(ended);
  EXPECT_EQ(text(ValueField.row, ValueField.column, 30), "(" + Repeat('1', 29));
  EXPECT_EQ(text(4, 79, 2), " \xBA");
  EXPECT_EQ(attribute(4, 79), 0x47);
}

// The screen but the running clock (row 4, columns 12 to 21), with the cursor.
std::string WithoutClock(const pc::Frame& frame) {
  pc::Frame f = frame;
  for (int c = 11; c <= 20; ++c) f.cells[static_cast<size_t>((3 * pc::ScreenColumns + c) * 2)] = ' ';
  return std::string(f.cells.begin(), f.cells.end()) + std::to_string(f.cursor_row) + "," +
         std::to_string(f.cursor_column);
}

// Alt and the enhanced keyboard's keys in the list, in the input window and in the HELP
// box change nothing: on the PC they were no Esc, no Enter and no arrow, and the BIOS never
// even handed the enhanced ones to the program.
TEST_F(Talvex, AltAndEnhancedKeysChangeNothingAnywhere) {
  FillCatalogueTables();
  const int16_t aflags = FindRow("aflags");
  std::string list_before, list_after, edit_before, edit_after, help_before, help_after;
  GoToRow(aflags);
  console.then([&] { list_before = WithoutClock(console.screen()); });
  for (uint16_t k : {AltD, AltX, CtrlUp, AltDown, Keypad5}) console.key(k);
  console.then([&] { list_after = WithoutClock(console.screen()); });
  // Picked, picked again: the editor, with 7 typed over the old value.
  console.key(Enter).key(Enter).key('7');
  console.then([&] {
    edit_before = WithoutClock(console.screen());
    EXPECT_EQ(text(14, 31, 2), "7 ");
  });
  for (uint16_t k : {AltD, AltX, CtrlUp, AltDown, Keypad5}) console.key(k);
  console.then([&] { edit_after = WithoutClock(console.screen()); });
  console.key(Enter);
  console.then([&] { EXPECT_EQ(RowValue[aflags], "7"); });
  // HELP: its box waits for any key, and the enhanced keyboard's are none.
  Pick(4);
  console.then([&] { help_before = WithoutClock(console.screen()); });
  console.key(CtrlUp).key(AltDown);
  console.then([&] { help_after = WithoutClock(console.screen()); });
  console.key(AltD);  // a key of the 84-key keyboard: it closes the box
  console.then([&] { EXPECT_EQ(text(6, 27, 1), "\xCD"); });
  Run();
  ASSERT_FALSE(ended);
  EXPECT_EQ(list_after, list_before);
  EXPECT_EQ(edit_after, edit_before);
  EXPECT_EQ(help_after, help_before);
  EXPECT_EQ(RowChanged[aflags], 1);
}

// Keys typed ahead of the program are thrown away, as GETKEY always did; a paste is typed
// in whole, one key each time the editor asks.
TEST_F(Talvex, APasteIntoTheEditorIsKeptWholeWhileTypeAheadIsStillFlushed) {
  FillCatalogueTables();
  const int16_t limmax = FindRow("limmax");
  const int16_t elevation = FindRow("elevation");
  GoToRow(limmax);
  console.key(Enter).key(Enter);
  console.together({'7', '5'});
  console.then([&] { EXPECT_EQ(text(14, 31, 2), "7 "); });
  console.key(CtrlE).paste("12.5,7.25");
  console.then([&] { EXPECT_EQ(text(14, 31, 10), "12.5,7.25 "); });
  console.key(Enter);
  console.then([&] { EXPECT_EQ(text(ValueField.row, ValueField.column, 10), "12.5,7.25 "); });
  // A negative number pasted as the first keys: the old value goes, all of the paste stays.
  GoToRow(elevation);
  console.key(Enter).key(Enter).paste("-12.5");
  console.then([&] { EXPECT_EQ(text(14, 31, 6), "-12.5 "); });
  console.key(Enter);
  Run();
  ASSERT_FALSE(ended);
  EXPECT_EQ(RowValue[limmax], "12.5,7.25");
  EXPECT_EQ(RowValue[elevation], "-12.5");
}

}  // namespace

// Esc ends an edit and leaves the variable as it was before it: after refused values, on a
// value from the file that the checks refuse, and on a text too long for the window,
// which Esc must not cut. None of them reaches the script; the one real change does.
TEST_F(Talvex, EscAlwaysLeavesTheVariableAsItWas) {
  const int16_t cmdecho = 26, dimapost = 32, limmax = 85, sketchinc = 103;
  const std::string long_text = "\"a suffix of 25 letters\"";
  ReplaceValueLine(folder_.path() / "talvex.dat", 21, long_text);
  ReplaceValueLine(folder_.path() / "talvex.dat", 92, "1.0e-05");
  auto unchanged = [this](int16_t row, const std::string& value, const std::string& shown) {
    console.then([this, row, value, shown] {
      EXPECT_EQ(RowValue[row], value) << RowName[row];
      EXPECT_EQ(RowChanged[row], 0) << RowName[row];
      EXPECT_EQ(text(ValueField.row, ValueField.column, static_cast<int>(shown.size())), shown) << RowName[row];
      EXPECT_NE(text(11, 29, 1), "\xC9") << "the input window is still open";
    });
  };

  // limmax: one refusal (the window reopens on it), then Esc.
  GoToRow(limmax);
  console.key(Enter).key(Enter).type("1").key(Enter).then([this] {
    EXPECT_EQ(text(14, 31, 20), "1" + Repeat(' ', 19));
  });
  console.key(Esc);
  unchanged(limmax, "12.0,9.0", "12.0,9.0");
  // Two refusals, then Esc.
  console.key(Enter).type("1").key(Enter).type("1.2.3").key(Enter);
  console.then([this] { EXPECT_EQ(text(14, 31, 5), "1.2.3"); });
  console.key(Esc);
  unchanged(limmax, "12.0,9.0", "12.0,9.0");

  // sketchinc as AutoCAD prints a small real: Esc leaves it.
  GoToRow(sketchinc);
  console.key(Enter).key(Enter).then([this] { EXPECT_EQ(text(14, 31, 7), "1.0e-05"); });
  console.key(Esc);
  unchanged(sketchinc, "1.0e-05", "1.0e-05");

  // dimapost, 25 characters: the window shows 20, Esc keeps all 25 and the closing quote.
  GoToRow(dimapost);
  console.key(Enter).key(Enter).then([&] { EXPECT_EQ(text(14, 31, 20), long_text.substr(0, 20)); });
  console.key(Esc);
  unchanged(dimapost, long_text, long_text);

  EndAfterCmdechoZero(cmdecho);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0);
  const std::string script = WorkFolder::Read("$$$.lsp");
  EXPECT_NE(script.find("(setvar \"cmdecho\" 0)"), std::string::npos) << script;
  EXPECT_EQ(script.find("(if (= el  1 )"), std::string::npos) << script;
}

// Values longer than the field, as AutoCAD gives them: a point of six-digit reals and a
// 26-character dimapost. Enter on them untouched, or a key that would edit them in part,
// changes nothing, and END writes no setvar for them.
TEST_F(Talvex, EnterOnAnUntouchedValueChangesNothing) {
  const int16_t dimapost = 32, insbase = 82;
  const std::string point = "-1234.57,-1234.57,-12.5";
  const std::string text26 = "\"abcdefghijklmnopqrstuvwx\"";
  ReplaceValueLine(folder_.path() / "talvex.dat", 71, "(-1234.57 -1234.57 -12.5)");
  ReplaceValueLine(folder_.path() / "talvex.dat", 21, text26);

  GoToRow(insbase);
  console.key(Enter).key(Enter).then([this, point] {
    EXPECT_EQ(text(14, 31, 21), point.substr(0, 20) + "\x1A") << "the start, and an arrow: more follows";
  });
  console.key(Enter);
  // Del would edit the shown start in part: the message says how to change it, and the
  // window comes again. End before it does nothing.
  console.key(Enter).key(End).key(Del).then([this] {
    EXPECT_NE(text(13, 1, 80).find("The value is longer than the field: type a new one to replace it whole."),
              std::string::npos)
        << text(13, 1, 80);
  });
  console.key(Space).then([this, point] { EXPECT_EQ(text(14, 31, 20), point.substr(0, 20)); });
  console.key(Enter);
  GoToRow(dimapost);
  console.key(Enter).key(Enter).key(Enter);
  console.then([point, text26] {
    EXPECT_EQ(RowValue[insbase], point);
    EXPECT_EQ(RowValue[dimapost], text26);
    EXPECT_EQ(RowChanged[insbase] + RowChanged[dimapost], 0);
  });
  Pick(EndRow);
  console.key(Enter);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(WorkFolder::Read("$$$.lsp"), testbench::CmdechoScript().head + testbench::CmdechoScript().tail);
}

// The same values replaced whole, and numbers AutoCAD cannot take as its integers refused:
// the window opens again on them until the value is one it takes.
TEST_F(Talvex, LongValuesAreReplacedWholeAndRefusedNumbersReopenTheWindow) {
  const int16_t aflags = 12, dimapost = 32, elevation = 74, insbase = 82, pdsize = 97;
  ReplaceValueLine(folder_.path() / "talvex.dat", 71, "(-1234.57 -1234.57 -12.5)");
  ReplaceValueLine(folder_.path() / "talvex.dat", 21, "\"abcdefghijklmnopqrstuvwx\"");
  int reopened = 0;
  // Each refused text comes back in the window, as the user typed it.
  auto refused = [&](const std::string& typed) {
    console.type(typed).key(Enter).then([this, &reopened, typed] {
      ++reopened;
      EXPECT_EQ(text(14, 31, 20), typed + std::string(20 - typed.size(), ' ')) << typed;
    });
  };
  // The window opened on `row`, with the refused texts typed in turn before `typed`.
  auto edit = [&](int row, const std::vector<std::string>& refusals, const std::string& typed) {
    GoToRow(row);
    console.key(Enter).key(Enter);
    for (const std::string& text : refusals) refused(text);
    console.type(typed).key(Enter);
  };
  edit(aflags, {"70000", "99999999999999999999", "32768"}, "32767");
  edit(dimapost, {}, "\"mm\"");
  edit(elevation, {"1.2.3", "-"}, "-9999999999999999999");
  edit(insbase, {}, "-1234.57,-1234.57,-5");
  edit(pdsize, {}, "5");
  Pick(EndRow);
  console.key(Enter);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(reopened, 5);
  std::vector<std::string> setvars;
  std::istringstream script(WorkFolder::Read("$$$.lsp"));
  for (std::string line; std::getline(script, line);) {
    if (line.rfind("(setvar ", 0) == 0) setvars.push_back(line);
  }
  EXPECT_EQ(setvars, (std::vector<std::string>{
                         "(setvar \"aflags\" 32767)\r",
                         "(setvar \"dimapost\" \"mm\")\r",
                         "(setvar \"elevation\" -9999999999999999999.0)\r",
                         "(setvar \"insbase\" '(-1234.57 -1234.57 -5.0))\r",
                         "(setvar \"pdsize\" 5.0)\r",
                     }));
}

// Every dialog of TALVEX, the input window, its error box, the help of the menu's items,
// the QUIT and END confirmations, leaves the screen's last row as the main screen has it.
TEST_F(Talvex, NoDialogUsesTheLastRow) {
  for (int row : {IndexRow, HelpRow, InfoRow}) {  // their help, then their action
    GoToRow(row);
    console.key(Enter).key(Enter).key(Esc);
  }
  GoToRow(FirstVariableRow);  // aflags, a whole number: a letter is refused
  console.key(Enter).key(Enter).type("x").key(Enter).key(Esc).key(Esc);
  GoToRow(QuitRow);  // not confirmed
  console.key(Enter).key(Esc);
  GoToRow(EndRow);
  console.key(Enter).key(Enter);
  Run();

  const auto last_row = [](const pc::Frame& f) {
    return std::vector<uint8_t>(f.cells.begin() + 24 * 160, f.cells.end());
  };
  const auto& frames = console.frames();
  size_t first = 0;
  while (first < frames.size() &&
         testbench::frame_text(frames[first], 25, 1, 80).find("Pick a variable") == std::string::npos) {
    ++first;
  }
  ASSERT_LT(first, frames.size());
  // Up to the wipe of the exit, which clears every row.
  size_t dialogs = 0;
  for (size_t i = first; i < frames.size(); ++i) {
    if (testbench::frame_text(frames[i], 1, 1, 80).find("TALVEN") == std::string::npos) break;
    EXPECT_EQ(last_row(frames[i]), last_row(frames[first])) << "frame " << i << ":\n"
                                                            << testbench::frame_text(frames[i], 25, 1, 80);
    dialogs += testbench::frame_text(frames[i], 11, 1, 80).find("\xC9") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(dialogs, 0u);
}

// talvex.dat as AutoCAD in a PC emulator leaves it: in capitals, maybe beside a stale one
// of the other case. The newest is read, whichever case it has.
TEST_F(Talvex, ReadsTheNewestTalvexDatOfAnyCase) {
  const int16_t cmdecho = 26;  // catalogue 15: 1 in the sample, 0 in the other file
  std::string other = WorkFolder::Read("talvex.dat");
  const std::size_t line_15 = [&] {
    std::size_t at = 0;
    for (int line = 1; line < 15; ++line) at = other.find('\n', at) + 1;
    return at;
  }();
  other.replace(line_15, other.find('\n', line_15) - line_15, "0");
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char* sample;  // the name the sample values have, "" for none
    const char* other;   // the name the other values have, "" for none
    bool other_newer;
    const char* expected;
  };
  for (const Case& c : {Case{"TALVEX.DAT", "", false, "1"}, Case{"talvex.dat", "TALVEX.DAT", true, "0"},
                        Case{"talvex.dat", "TALVEX.DAT", false, "1"}, Case{"TALVEX.DAT", "talvex.dat", true, "0"},
                        Case{"TALVEX.DAT", "Talvex.Dat", false, "1"}}) {
    SCOPED_TRACE(std::string(c.sample) + " beside " + c.other + (c.other_newer ? ", newer" : ", older"));
    const std::string sample = testbench::ReadFileBytes(fs::path(TALVEN_SOURCE_DIR) / "autocad" / "talvex.dat");
    for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove(entry.path());
    WorkFolder::Write(c.sample, sample);
    fs::last_write_time(c.sample, now - std::chrono::seconds(c.other_newer ? 60 : 0));
    if (*c.other != '\0') {
      WorkFolder::Write(c.other, other);
      fs::last_write_time(c.other, now - std::chrono::seconds(c.other_newer ? 0 : 60));
    }
    ResetTalvex();
    Pick(QuitRow);
    console.key(Enter);
    Run();
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0) << message;
    EXPECT_EQ(RowValue[cmdecho], c.expected);
  }
}

// END writes onto the $$$.lsp DOS already knows, under its name and with its mode, and
// makes $$$.lsp only where there is none: never two scripts side by side.
TEST_F(Talvex, EndWritesOntoTheScriptOfAnyCaseOrMakesOne) {
  struct Case {
    const char* existing;  // "" for none
    const char* expected;
  };
  for (const Case& c : {Case{"$$$.LSP", "$$$.LSP"}, Case{"$$$.Lsp", "$$$.Lsp"}, Case{"", "$$$.lsp"}}) {
    SCOPED_TRACE(*c.existing != '\0' ? c.existing : "none");
    fs::remove("$$$.lsp");
    if (*c.existing != '\0') {
      WorkFolder::Write(c.existing, "(prompt \"TALH: TALVEX saved no changes.\")\r\n");
      fs::permissions(c.existing, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    ResetTalvex();
    EndAfterCmdechoZero(26);
    Run();
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0) << message;
    EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"talvex.dat", c.expected}));
    EXPECT_EQ(WorkFolder::Read(c.expected), testbench::CmdechoScript().whole);
    if (*c.existing != '\0') {
      EXPECT_EQ(fs::status(c.expected).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    fs::remove(c.expected);
  }
}
