// The update script and the loader run in a real Lisp: SBCL under the AutoLISP stand-in
// of tests/lisp/. The script must set every changed variable once, in order, skip the
// ones AutoCAD refuses and go on with the rest, and never do anything else; TAL.LSP must
// write talvex.dat as TALVEX reads it, run TALVEX and load what it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/script.h"
#include "talvex/tests/edited_tables.h"
#include "talvex/tests/work_folder.h"
#include "testbench/expected_script.h"
#include "tests/lisp_check.h"

namespace {

using Setvars = std::vector<std::pair<std::string, std::string>>;

const std::string SourceDir = TALVEN_SOURCE_DIR;

class UpdateScriptInLisp : public EditedTablesTest {
 protected:
  // WRITESCRIPT's file, loaded by the stand-in.
  static LispRun Run(const std::vector<std::string>& refused = {}) {
    WRITESCRIPT();
    return RunUpdateScript("$$$.lsp", refused);
  }
  // Changes of every kind, in row order, and what setvar receives for each.
  static Setvars ChangeOneOfEachKind() {
    Change("angbase", "90");
    Change("blipmode", "0");
    Change("dimapost", "mm");
    Change("dimscale", ".5");
    Change("gridunit", ".5,.5");
    Change("insbase", "1.5,2.25,0");
    Change("ucsicon", "2");
    return {{"angbase", "1.5708"},  {"blipmode", "0"},         {"dimapost", "\"mm\""},
            {"dimscale", "0.5"},    {"gridunit", "(0.5 0.5)"}, {"insbase", "(1.5 2.25 0.0)"},
            {"ucsicon", "2"}};
  }

  WorkFolder folder_;
};

TEST_F(UpdateScriptInLisp, SetsEveryChangedVariableOnceInOrder) {
  const Setvars expected = ChangeOneOfEachKind();
  const LispRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.setvars, expected);
  EXPECT_EQ(run.Events("command"), std::vector<std::string>{"\"shell\" \"del $$$.lsp\""});
  EXPECT_EQ(run.Events("error"), std::vector<std::string>{});
  ASSERT_GE(run.events.size(), 3u);
  EXPECT_EQ(run.events[1], "graphscr");
  EXPECT_EQ(run.events[2], "prompt \"\\nSetting Variables ... Just a Second\"");
  EXPECT_EQ(run.events.back(),
            "prompt \"\\rSetting Variables ... DONE !!" + std::string(13, ' ') + "\"");
}

TEST_F(UpdateScriptInLisp, NothingChangedSetsNothing) {
  const LispRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_TRUE(run.setvars.empty());
  EXPECT_EQ(run.Events("prompt").size(), 2u);
  EXPECT_TRUE(run.Events("error").empty());
}

TEST_F(UpdateScriptInLisp, RefusedValuesAreSkippedAndTheRestStillRun) {
  const Setvars all = ChangeOneOfEachKind();
  WRITESCRIPT();
  const std::vector<std::vector<std::string>> refusals = {
      {"angbase"},                       // the first block
      {"dimapost"},                      // one in the middle
      {"ucsicon"},                       // the last
      {"dimscale", "gridunit"},          // two in a row
      {"angbase", "insbase", "ucsicon"}, // scattered, first and last among them
      {"angbase", "blipmode", "dimapost", "dimscale", "gridunit", "insbase", "ucsicon"},
  };
  for (const std::vector<std::string>& refused : refusals) {
    Setvars expected;
    for (const auto& setvar : all) {
      if (std::find(refused.begin(), refused.end(), setvar.first) == refused.end()) {
        expected.push_back(setvar);
      }
    }
    const LispRun run = RunUpdateScript("$$$.lsp", refused);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.setvars, expected) << refused.front();
    EXPECT_EQ(run.Events("refused").size(), refused.size()) << "each refused value tried once";
    EXPECT_EQ(run.Events("error").size(), refused.size());
    // The DONE prompt comes once, at the very end, however often the script restarted.
    const std::string done = "prompt \"\\rSetting Variables ... DONE !!" + std::string(13, ' ') + "\"";
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), done), 1);
    EXPECT_EQ(run.events.back(), done);
  }
}

TEST_F(UpdateScriptInLisp, TheScriptDeletesItself) {
  Change("cmdecho", "0");
  WRITESCRIPT();
  const LispRun run = RunAutoLisp(folder_.path(), {"--load", "$$$.lsp"});
  EXPECT_EQ(run.setvars, (Setvars{{"cmdecho", "0"}}));
  EXPECT_FALSE(std::filesystem::exists("$$$.lsp"));
}

// The grid and angle zero must stand where the user typed them: 90 and 45 degrees arrive
// as pi/2 and pi/4 to a double's precision, not six digits' worth.
TEST_F(UpdateScriptInLisp, AnglesArriveInRadiansToDoublePrecision) {
  Change("angbase", "90");
  Change("snapang", "45");
  WRITESCRIPT();
  WorkFolder::Write("check.lsp",
                    "(prin1 (list (< (abs (- (getvar \"angbase\") (/ pi 2))) 1e-12)\n"
                    "             (< (abs (- (getvar \"snapang\") (/ pi 4))) 1e-12)))\n");
  const LispRun run = RunAutoLisp(folder_.path(), {"--load", "$$$.lsp", "--load", "check.lsp"});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.setvars, (Setvars{{"angbase", "1.5708"}, {"snapang", "0.785398"}}));
  EXPECT_EQ(run.Events("print"), std::vector<std::string>{"(T T)"});
}

TEST_F(UpdateScriptInLisp, HostileValuesSetOnlyTheirOwnVariable) {
  // Numeric values outside their characters never reach the script at all.
  Change("cmdecho", "0) (command \"erase\" \"all\" \"\") (setvar \"cmdecho\" 1");
  Change("gridunit", "1,2)) (command \"quit\" \"y\"");
  Change("elevation", "1;(command \"x\")");
  Change("ucsicon", "2");
  struct Case {
    std::string value;
    std::string received;  // dimapost's value as prin1 prints it
  };
  const std::vector<Case> cases = {
      {"abc\") (command \"erase\" \"all\" \"\") (\"",
       R"%("abc\") (command \"erase\" \"all\" \"\") (\"")%"},
      {"\"a\" (command \"quit\" \"y\") \"b\"", R"%("\"a\" (command \"quit\" \"y\") \"b\"")%"},
      {"\"unbalanced", R"%("\"unbalanced")%"},
      {"((((", R"%("((((")%"},
      {"))))", R"%("))))")%"},
      {"x ; (command \"erase\")", R"%("x ; (command \"erase\")")%"},
      {"line\n(command \"erase\" \"all\" \"\")\r\n", R"%("line\n(command \"erase\" \"all\" \"\")\r\n")%"},
      {"ends in a backslash\\", R"%("ends in a backslash\\")%"},
      {"\"well formed \\\"quoted\\\" text\"", R"%("well formed \"quoted\" text")%"},
      {"\"\\\"", R"%("\"\\\"")%"},
  };
  for (const Case& c : cases) {
    Change("dimapost", c.value);
    const LispRun run = Run();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.setvars, (Setvars{{"dimapost", c.received}, {"ucsicon", "2"}})) << c.value;
    EXPECT_EQ(run.Events("command"), std::vector<std::string>{"\"shell\" \"del $$$.lsp\""})
        << c.value;
    EXPECT_TRUE(run.Events("error").empty()) << c.value;
  }
}

class LoaderInLisp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SourceDir + "/autocad/TAL.LSP", "TAL.LSP");
  }
  // TAL.LSP loaded in a drawing with the given variables, TALVEX being the shell command
  // talvex.
  LispRun RunLoader(const std::string& drawing, const std::string& talvex = "true",
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--drawing", drawing, "--external", "TALVEX=" + talvex, "--load", "TAL.LSP"});
    return RunAutoLisp(folder_.path(), arguments);
  }
  static std::string NewDrawing() { return NewR11Drawing(); }
  // TALVEX without its screen, run with these edits on the talvex.dat in the folder.
  static int EditAndEnd(const std::string& edits) {
    return std::system((std::string(TALVEN_BINARY_DIR) + "/tests/edit_and_end " + edits).c_str());
  }

  WorkFolder folder_;
};

// The loader is copied to the DOS side as it stands, so it is a DOS text file: every line
// ends in CR LF, as an editor there would have saved it.
TEST_F(LoaderInLisp, IsADosTextFile) {
  const std::string text = WorkFolder::Read("TAL.LSP");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line without CR before byte " << at;
  }
}

TEST_F(LoaderInLisp, WritesTheValuesOfANewDrawingAsTheSample) {
  const LispRun run = RunLoader(NewDrawing());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_TRUE(run.Events("error").empty()) << run.events.front();
  EXPECT_EQ(WorkFolder::Read("talvex.dat"), WorkFolder::Read(SourceDir + "/autocad/talvex.dat"));
  EXPECT_EQ(run.Events("command"), std::vector<std::string>{"\"TALVEX\""});
}

TEST_F(LoaderInLisp, WritesTheCatalogueInOrderWithAnglesInDegrees) {
  // Each variable holds its catalogue number k: points as (k.0 2.0), texts as "k", the
  // angles as k degrees, in radians.
  std::string drawing;
  for (int k = 1; k <= VariableCount; ++k) {
    const CatalogueEntry& entry = Catalogue[k - 1];
    std::string value = std::to_string(k);
    if (entry.type_code == "P" || entry.name == "lastpoint") value = "(" + value + ".0 2.0)";
    if (entry.type_code == "S") value = "\"" + value + "\"";
    if (IsAngleVariable(entry.name)) {
      char radians[32];
      std::snprintf(radians, sizeof radians, "%.17g", k * 3.14159265358979323846 / 180.0);
      value = radians;
    }
    drawing += "(\"" + std::string(entry.name) + "\" " + value + ")\n";
  }
  WorkFolder::Write("drawing.lsp", drawing);
  const LispRun run = RunLoader("drawing.lsp");
  EXPECT_EQ(run.exit_code, 0) << run.errors;

  std::vector<std::string> lines;
  std::string text = WorkFolder::Read("talvex.dat");
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 114u);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], "2.0");    // angbase
  EXPECT_EQ(lines[10], "(11.0 2.0)");  // axisunit
  EXPECT_EQ(lines[20], "\"21\"");  // dimapost
  EXPECT_EQ(lines[71], "(72.0 2.0)");  // lastpoint
  EXPECT_EQ(lines[93], "94.0");  // snapang
  EXPECT_EQ(lines[113], "114");
  for (int k = 1; k <= 114; ++k) {
    EXPECT_NE(lines[k - 1].find(std::to_string(k)), std::string::npos) << k;
  }
}

TEST_F(LoaderInLisp, EndLeavesAScriptThatIsLoadedAndGone) {
  // TALVEX here is the program without its screen: it reads the talvex.dat the loader
  // wrote, takes the edits and writes $$$.lsp as END does.
  const std::string talvex = std::string(TALVEN_BINARY_DIR) + "/tests/edit_and_end";
  const LispRun run =
      RunLoader(NewDrawing(), talvex + " snapang=45 limmax=420,297 dimapost='\"mm\"' cmdecho=0");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.setvars, (Setvars{{"cmdecho", "0"},
                                  {"dimapost", "\"mm\""},
                                  {"limmax", "(420.0 297.0)"},
                                  {"snapang", "0.785398"}}));
  EXPECT_EQ(run.Events("command"),
            (std::vector<std::string>{"\"TALVEX\"", "\"shell\" \"del $$$.lsp\""}));
  EXPECT_FALSE(std::filesystem::exists("$$$.lsp"));
  EXPECT_EQ(WorkFolder::Read("talvex.dat"), WorkFolder::Read(SourceDir + "/autocad/talvex.dat"));
}

TEST_F(LoaderInLisp, QuitLoadsNoScriptNotEvenAnOldOne) {
  WorkFolder::Write("$$$.lsp", "(setvar \"cmdecho\" 0)\r\n");
  const LispRun run = RunLoader(NewDrawing(), "true");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_TRUE(run.setvars.empty());
  EXPECT_EQ(run.Events("command"),
            (std::vector<std::string>{"\"shell\" \"del $$$.lsp\"", "\"TALVEX\""}));
  EXPECT_FALSE(std::filesystem::exists("$$$.lsp"));
}

// TALH writes talvex.dat, then its placeholder over a stale script, and waits at its
// prompt while TALVEX runs on the host; Return then loads what is there: TALVEX's script
// after END, the placeholder, which says so and deletes itself, after QUIT; and with no
// $$$.lsp at all it says that there is nothing.
TEST_F(LoaderInLisp, TalhWaitsForReturnThenLoadsTalvexsScriptOrItsPlaceholder) {
  enum class Then { End, Quit, ScriptRemoved };
  for (const Then then : {Then::End, Then::Quit, Then::ScriptRemoved}) {
    SCOPED_TRACE(static_cast<int>(then));
    WorkFolder::Write("$$$.lsp", "(setvar \"cmdecho\" 0)\r\n");
    std::filesystem::remove("talvex.dat");
    LispSession talh = StartTalh(folder_.path());
    ASSERT_TRUE(talh.WaitFor(TalhPrompt()));
    EXPECT_EQ(WorkFolder::Read("$$$.lsp"), testbench::TalhPlaceholder()) << "the stale script is replaced";
    EXPECT_EQ(WorkFolder::Read("talvex.dat"), WorkFolder::Read(SourceDir + "/autocad/talvex.dat"));
    EXPECT_LE(std::filesystem::last_write_time("talvex.dat"), std::filesystem::last_write_time("$$$.lsp"))
        << "the placeholder comes after talvex.dat";
    EXPECT_TRUE(testbench::process::eventually([&] { return talh.WaitsForAnswer(); })) << "TALH waits for Return";
    EXPECT_TRUE(talh.Running());
    if (then == Then::End) {
      ASSERT_EQ(EditAndEnd("snapang=45 ucsicon=2"), 0);
    }
    if (then == Then::ScriptRemoved) std::filesystem::remove("$$$.lsp");
    ASSERT_TRUE(talh.Answer(""));
    const LispRun run = talh.Finish();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(run.Events("error").empty());
    EXPECT_FALSE(std::filesystem::exists("$$$.lsp"));
    const std::vector<std::string> deleted{"\"shell\" \"del $$$.lsp\""};
    switch (then) {
      case Then::End:
        EXPECT_EQ(run.setvars, (Setvars{{"snapang", "0.785398"}, {"ucsicon", "2"}}));
        EXPECT_EQ(run.Events("command"), deleted);
        break;
      case Then::Quit:
        EXPECT_TRUE(run.setvars.empty());
        EXPECT_EQ(run.Events("prompt"), std::vector<std::string>{"\"\\nTALH: TALVEX saved no changes.\""});
        EXPECT_EQ(run.Events("command"), deleted);
        break;
      case Then::ScriptRemoved:
        EXPECT_TRUE(run.setvars.empty());
        EXPECT_EQ(run.Events("prompt"),
                  std::vector<std::string>{"\"\\nTALH: no $$$.lsp in the current directory, so no variable was changed.\""});
        EXPECT_TRUE(run.Events("command").empty());
        break;
    }
  }
}

// Each command names itself in its failure line.
TEST_F(LoaderInLisp, NoTalvexWithoutAFreshTalvexDat) {
  std::filesystem::create_directory("talvex.dat");
  const LispRun run = RunLoader(NewDrawing());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_TRUE(run.Events("command").empty());
  EXPECT_EQ(run.Events("prompt"),
            std::vector<std::string>{"\"\\nTAL: cannot write talvex.dat in the current directory.\""});

  const LispRun talh = StartTalh(folder_.path()).Finish();
  EXPECT_EQ(talh.exit_code, 0) << talh.errors;
  EXPECT_TRUE(talh.Events("getstring").empty());
  EXPECT_EQ(talh.Events("prompt"),
            std::vector<std::string>{"\"\\nTALH: cannot write talvex.dat in the current directory.\""});
}

// R11 lacks some variables of later releases' catalogue (FILEDIA, MAXSORT), where getvar
// gives nil: TAL and TALH write nil for them, angles included, TALVEX shows it and writes
// the typed value, and the rest of the round trip is as ever.
TEST_F(LoaderInLisp, TalAndTalhWriteNilForVariablesAutoCadLacks) {
  const std::vector<std::string> lacking = {"filedia", "maxsort", "snapang"};
  std::string drawing;
  std::istringstream sample(WorkFolder::Read(NewDrawing()));
  for (std::string line; std::getline(sample, line);) {
    bool lacks = false;
    for (const std::string& name : lacking) lacks = lacks || line.rfind("(\"" + name + "\" ", 0) == 0;
    if (!lacks) drawing += line + "\n";
  }
  WorkFolder::Write("drawing.lsp", drawing);
  std::string expected = WorkFolder::Read(SourceDir + "/autocad/talvex.dat");
  for (const std::string& name : lacking) {
    int line = 0;
    while (Catalogue[line].name != name) ++line;
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) start = expected.find("\r\n", start) + 2;
    expected.replace(start, expected.find("\r\n", start) - start, "nil");
  }
  const std::string edits = "filedia=0 maxsort=300 cmdecho=0";
  const Setvars typed{{"cmdecho", "0"}, {"filedia", "0"}, {"maxsort", "300"}};

  const LispRun tal = RunLoader("drawing.lsp", std::string(TALVEN_BINARY_DIR) + "/tests/edit_and_end " + edits);
  EXPECT_EQ(tal.exit_code, 0) << tal.errors;
  EXPECT_TRUE(tal.Events("error").empty()) << tal.errors;
  EXPECT_EQ(WorkFolder::Read("talvex.dat"), expected);
  EXPECT_EQ(tal.setvars, typed);

  std::filesystem::remove("talvex.dat");
  LispSession talh = StartTalh(folder_.path(), "drawing.lsp");
  ASSERT_TRUE(talh.WaitFor(TalhPrompt()));
  EXPECT_EQ(WorkFolder::Read("talvex.dat"), expected);
  ASSERT_EQ(EditAndEnd(edits), 0);
  ASSERT_TRUE(talh.Answer(""));
  const LispRun run = talh.Finish();
  EXPECT_TRUE(run.Events("error").empty()) << run.errors;
  EXPECT_EQ(run.setvars, typed);
}

// A $$$.lsp in one of AutoCAD's support folders (left there by a failed SHELL) is on the
// library path that findfile and load search, but it is not TALVEX's: TAL looks in the
// current directory only, after QUIT and after END.
TEST_F(LoaderInLisp, TalLeavesAStaleScriptInASupportFolderAlone) {
  std::filesystem::create_directory("support");
  const std::string stale = "(setvar \"cmdecho\" 0)\r\n";
  WorkFolder::Write("support/$$$.lsp", stale);
  const std::vector<std::string> support = {"--support", (folder_.path() / "support").string()};

  const LispRun quit = RunLoader(NewDrawing(), "true", support);
  EXPECT_EQ(quit.exit_code, 0) << quit.errors;
  EXPECT_TRUE(quit.setvars.empty());
  EXPECT_EQ(quit.Events("command"), std::vector<std::string>{"\"TALVEX\""});

  const LispRun end =
      RunLoader(NewDrawing(), std::string(TALVEN_BINARY_DIR) + "/tests/edit_and_end ucsicon=2", support);
  EXPECT_EQ(end.exit_code, 0) << end.errors;
  EXPECT_EQ(end.setvars, (Setvars{{"ucsicon", "2"}}));
  EXPECT_FALSE(std::filesystem::exists("$$$.lsp"));
  EXPECT_EQ(WorkFolder::Read("support/$$$.lsp"), stale);
}

}  // namespace
