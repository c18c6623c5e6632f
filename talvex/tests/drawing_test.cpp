// TALVEX on a drawing file, driven through the scripted console: the rows a drawing fills,
// edits checked against the file's forms, END naming the file and writing only the changed
// value lines, a file changed meanwhile refused with the edits kept, QUIT writing nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "talvex/drawing.h"
#include "talvex/program.h"
#include "talvex/tests/work_folder.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::key;

constexpr int16_t Aperture = 15;  // catalogue 4
constexpr int16_t Axismode = 21;  // catalogue 10
constexpr int16_t Blipmode = 23;  // catalogue 12
constexpr int16_t Dimapost = 32;  // catalogue 21
constexpr int16_t Dimpost = 49;   // catalogue 38
constexpr int16_t Dimscale = 52;  // catalogue 41
constexpr int16_t Limmax = 85;    // catalogue 74

class OnDrawing : public ::testing::Test, protected testbench::ScriptedScreen {
 protected:
  void SetUp() override { ResetTalvex(); }
  void TearDown() override { ResetTalvex(); }

  // Where a one-line message box shows `notice`, and whether it does.
  void ExpectMessage(const std::string& notice) {
    const int left = (80 - static_cast<int>(notice.size()) - 4) / 2 + 1;
    EXPECT_EQ(text(13, left + 2, static_cast<int>(notice.size())), notice);
  }
  void Open(const std::string& fixture) {
    original = testbench::ReadFileBytes(fs::path(TALVEN_SOURCE_DIR) / "talvex/tests/dxf" / fixture);
    WorkFolder::Write("drawing.dxf", original);
    ASSERT_EQ(OpenDrawing("drawing.dxf"), "");
  }
  void Run() {
    pc::Machine machine(console);
    try {
      code = RunTalvex(message);
      ended = true;
    } catch (const testbench::ScriptExhausted&) {
      ended = false;
    }
  }
  void GoToRow(int row) {
    console.key(Home);
    for (int r = 1; r < row; ++r) console.key(Down);
  }
  // Picked twice, the old text cleared and `value` typed in.
  void Edit(int row, const std::string& value) {
    GoToRow(row);
    console.key(Enter).key(Enter);
    for (int i = 0; i < 24; ++i) console.key(Backspace);
    console.type(value).key(Enter);
  }
  std::string original;
  std::string message;
  int code = -1;
  bool ended = false;
  WorkFolder folder_;
};

TEST_F(OnDrawing, RowsShowTheFilesValuesAndWhatNoDrawingHolds) {
  Open("no_limmax.dxf");
  GoToRow(Dimscale);
  console.key(Enter).then([this] { EXPECT_EQ(text(4, 49, 30), "1.0" + std::string(27, ' ')); });
  GoToRow(Limmax);
  console.key(Enter).then([this] { EXPECT_EQ(text(4, 49, 16), "not in this file"); });
  GoToRow(Aperture);
  console.key(Enter).then([this] { EXPECT_EQ(text(4, 49, 23), "not stored in a drawing"); });
  const std::string notice = "aperture is a read-only variable.";
  console.key(Enter).then([&] {
    const int left = (80 - static_cast<int>(notice.size()) - 4) / 2 + 1;
    EXPECT_EQ(text(13, left + 2, static_cast<int>(notice.size())), notice);
  });
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(RowType[Aperture], "RO");
}

TEST_F(OnDrawing, EndWritesOnlyTheChangedValueLinesAndNoScript) {
  Open("lf.dxf");
  Edit(Limmax, "24,18");
  Edit(Dimscale, "2.5");
  GoToRow(EndRow);
  console.key(Enter).then([this] { EXPECT_EQ(text(11, 32, 21), "Save to drawing.dxf ?"); });
  console.key(Enter);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0);
  std::string expected = original;
  expected.replace(expected.find("$LIMMAX\n 10\n12.0\n 20\n9.0"), 24, "$LIMMAX\n 10\n24.0\n 20\n18.0");
  expected.replace(expected.find("$DIMSCALE\n 40\n1.0"), 17, "$DIMSCALE\n 40\n2.5");
  EXPECT_EQ(WorkFolder::Read("drawing.dxf"), expected);
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"drawing.dxf"});
}

TEST_F(OnDrawing, EditOfAMissingVariableStartsEmptyAndAddsIt) {
  Open("no_limmax.dxf");
  GoToRow(Limmax);
  console.key(Enter).key(Enter).type("12,9").key(Enter);
  GoToRow(EndRow);
  console.key(Enter).key(Enter);
  Run();
  ASSERT_TRUE(ended);
  std::string expected = original;
  expected.insert(expected.find("  0\nENDSEC"), "  9\n$LIMMAX\n 10\n12.0\n 20\n9.0\n");
  EXPECT_EQ(WorkFolder::Read("drawing.dxf"), expected);
}

TEST_F(OnDrawing, SecondEditStartsFromTheFirstOnesValue) {
  Open("no_limmax.dxf");
  Edit(Dimscale, "2.5");
  Edit(Limmax, "12,9");
  GoToRow(Dimscale);
  console.key(Enter).key(Enter).then([this] { EXPECT_EQ(text(14, 31, 4), "2.5 "); });
  console.key(Esc);
  GoToRow(Limmax);
  console.key(Enter).key(Enter).then([this] { EXPECT_EQ(text(14, 31, 5), "12,9 "); });
  Run();
  EXPECT_FALSE(ended);
}

TEST_F(OnDrawing, ValueTheFileCannotHoldReopensTheWindow) {
  Open("lf.dxf");
  Edit(Limmax, "1,2,3");
  console.then([] { EXPECT_EQ(RowValue[Limmax], "12.0,9.0"); });
  for (int i = 0; i < 24; ++i) console.key(Backspace);
  console.type("1,2").key(Enter).then([] { EXPECT_EQ(RowValue[Limmax], "1,2"); });
  Run();
  EXPECT_FALSE(ended);
}

TEST_F(OnDrawing, FileChangedMeanwhileIsRefusedAndTheEditsStay) {
  Open("lf.dxf");
  Edit(Dimscale, "3");
  const std::string other = original + "999\nsaved by another program\n";
  GoToRow(EndRow);
  console.key(Enter).then([&] { WorkFolder::Write("drawing.dxf", other); });
  const std::string notice = "drawing.dxf: changed since it was read; nothing written";
  console.key(Enter).then([&] {
    const int left = (80 - static_cast<int>(notice.size()) - 4) / 2 + 1;
    EXPECT_EQ(text(13, left + 2, static_cast<int>(notice.size())), notice);
  });
  console.key('x').then([] {
    EXPECT_EQ(RowValue[Dimscale], "3");
    EXPECT_EQ(RowChanged[Dimscale], 1);
  });
  GoToRow(QuitRow);
  console.key(Enter).key(Enter);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(WorkFolder::Read("drawing.dxf"), other);
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"drawing.dxf"});
}


TEST_F(OnDrawing, DrawingThatMayNotBeWrittenSaysSoAndEndWritesNothing) {
  original = testbench::ReadFileBytes(fs::path(TALVEN_SOURCE_DIR) / "talvex/tests/dxf/lf.dxf");
  WorkFolder::Write("drawing.dxf", original);
  ASSERT_EQ(::link("drawing.dxf", "plan.dxf"), 0);
  ASSERT_EQ(OpenDrawing("drawing.dxf"), "");
  console.then([this] { ExpectMessage("drawing.dxf is read-only: it has 2 hard links"); });
  console.key(Enter);
  Edit(Dimscale, "3");
  GoToRow(EndRow);
  console.key(Enter).then([this] { ExpectMessage("drawing.dxf is read-only: nothing can be written"); });
  console.key(Enter);
  GoToRow(QuitRow);
  console.key(Enter).key(Enter);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(WorkFolder::Read("drawing.dxf"), original);
  EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"drawing.dxf", "plan.dxf"}));
}

TEST_F(OnDrawing, TextsShowTheFilesCharactersAndWhatItCannotHoldIsRefused) {
  Open("releases/ac1015_degree.dxf");
  GoToRow(Dimpost);
  console.key(Enter).then([this] { EXPECT_EQ(text(4, 49, 4), "<>\xF8 "); });
  Run();
  EXPECT_FALSE(ended);
  ResetTalvex();

  Open("releases/ac1009.dxf");
  Edit(Dimapost, "\xF0");
  console.then([this] { ExpectMessage("the file's code page CP1252 has no such character"); });
  console.key(Enter).then([] { EXPECT_EQ(RowValue[Dimapost], ""); });
  Run();
  EXPECT_FALSE(ended);
}

TEST_F(OnDrawing, WhatTheReleaseDroppedIsReadOnlyAndItsHelpSaysSo) {
  Open("releases/ac1032.dxf");
  GoToRow(Blipmode);
  console.key(Enter).then([this] {
    EXPECT_EQ(text(4, 49, 30), "not in this release's drawings");
    EXPECT_EQ(text(14, 3, 45), "Set it with the BLIPMODE command. Saved in th");
    EXPECT_EQ(text(17, 3, 56), "Not stored in 2000 and later drawings such as this one. ");
  });
  GoToRow(Axismode);
  console.key(Enter).then([this] {
    bool noted = false;
    for (int row = 9; row <= 23; ++row) noted = noted || text(row, 3, 54) == "Not stored in R13 and later drawings such as this one.";
    EXPECT_TRUE(noted);
  });
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(RowType[Blipmode], "RO");
}

TEST_F(OnDrawing, QuitWritesNothing) {
  Open("crlf.dxf");
  Edit(Dimscale, "4");
  GoToRow(QuitRow);
  console.key(Enter).key(Enter);
  Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(WorkFolder::Read("drawing.dxf"), original);
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"drawing.dxf"});
}

}  // namespace
