// The checked run catches a table or a list that changed behind the program's back at the
// very next wait, wherever the change lies: in a long string's characters, which the
// tables' own bytes do not hold, in a short one's, in a name, a type or a flag, or on a
// list row below an intact top row.
#include <gtest/gtest.h>

#include <cstring>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "testbench/finding.h"
#include "testbench/fuzz_folder.h"
#include "testbench/checked_run.h"

namespace {

using namespace pc::key;
using Step = std::function<void(testbench::ScriptedConsole&)>;

// The finding of a run whose source takes one step at each wait, or "" when there is none.
// A step that gives no input has the checker look again at the same wait.
std::string FindingOf(const std::vector<Step>& steps) {
  testbench::ScriptedConsole console;
  console.keep_frames(1);
  testbench::CheckedRun run(console);
  std::size_t next = 0;
  try {
    run.Run(
        [&](testbench::ScriptedConsole& c) {
          if (next == steps.size()) return false;
          steps[next++](c);
          return true;
        },
        false);
  } catch (const testbench::FuzzFinding& finding) {
    return finding.what();
  }
  return "";
}

// `finding` is none when `want` is "", else a message that starts with `want`.
void ExpectFinding(const std::string& finding, const std::string& want) {
  if (want.empty()) {
    EXPECT_EQ(finding, "");
  } else {
    EXPECT_EQ(finding.substr(0, want.size()), want);
  }
}

// limmax edited to a value too long to be kept inside its string, then the next row picked.
const std::string LongValue = "1234567.25,1234567.5";
std::vector<Step> EditLimmaxLongThenPickTheNext() {
  return {
      [](testbench::ScriptedConsole& c) {
        c.key(Home);
        for (int row = 1; row < FindRow("limmax"); ++row) c.key(Down);
        c.key(Enter).key(Enter).type(LongValue).key(Enter);
      },
      [](testbench::ScriptedConsole& c) {
        EXPECT_EQ(RowValue[static_cast<std::size_t>(FindRow("limmax"))], LongValue);
        c.key(Down).key(Enter);
      },
  };
}

// limmax picked: its name and value in the status fields.
std::vector<Step> PickLimmax() {
  return {[](testbench::ScriptedConsole& c) {
    c.key(Home);
    for (int row = 1; row < FindRow("limmax"); ++row) c.key(Down);
    c.key(Enter);
  }};
}

// The list's cell on a working row (0-based) and its first column of text, in video memory.
uint8_t& ListCell(int row) { return pc::machine().video()[(row * pc::ScreenColumns + 66) * 2]; }

TEST(WatchedRun, CatchesAChangeBehindTheProgramAtTheNextWait) {
  FillCatalogueTables();
  const std::string limmax = "row " + std::to_string(FindRow("limmax"));
  struct Case {
    const char* what;
    std::vector<Step> (*first)();  // the steps before the change, if any
    Step change;
    std::string finding;  // the start of its message; "" for none
  };
  const Case cases[] = {
      {"nothing changed", EditLimmaxLongThenPickTheNext, [](testbench::ScriptedConsole& c) { c.key(Up); }, ""},
      {"a long value's characters", EditLimmaxLongThenPickTheNext,
       [](testbench::ScriptedConsole&) {
         std::string& value = RowValue[static_cast<std::size_t>(FindRow("limmax"))];
         const char* kept = value.data();
         value[0] = '7';
         ASSERT_EQ(value.data(), kept);
         ASSERT_GT(value.size(), sizeof(std::string) / 2);
       },
       limmax + " changed, not the current one"},
      // The screen is as at the last wait, whose checks passed: not the tables.
      {"the current value's characters", PickLimmax,
       [](testbench::ScriptedConsole&) {
         std::string& value = RowValue[static_cast<std::size_t>(FindRow("limmax"))];
         value[0] = value[0] == '7' ? '8' : '7';
       },
       "the value field does not show"},
      {"a short value's characters", nullptr,
       [](testbench::ScriptedConsole&) { RowValue[20][0] = RowValue[20][0] == '1' ? '2' : '1'; },
       "row 20 changed, not the current one"},
      {"a name", nullptr, [](testbench::ScriptedConsole&) { RowName[30][0] = 'X'; }, "RowName or RowType changed"},
      {"a type", nullptr, [](testbench::ScriptedConsole&) { RowType[40] = RowType[40] == "S" ? "R" : "S"; },
       "RowName or RowType changed"},
      {"a flag", nullptr, [](testbench::ScriptedConsole&) { RowChanged[40] = 2; }, "row 40 has the flag 2"},
      // The run takes place in the fuzz folder: a file made there is left behind.
      {"a file in the folder", nullptr, [](testbench::ScriptedConsole&) { std::ofstream("stray.tmp") << "x"; },
       "the run left stray.tmp behind"},
      {"the values file gone", nullptr, [](testbench::ScriptedConsole&) { std::remove("talvex.dat"); },
       "the run removed talvex.dat"},
      // Video memory is shown at the next wait: a key only the enhanced keyboard has is
      // thrown away before the program sees it.
      {"the list's top row", nullptr,
       [](testbench::ScriptedConsole& c) {
         ListCell(8) = 'x';
         c.key(CtrlUp);
       },
       "the list does not show 15 consecutive items"},
      {"a list row below the top", nullptr,
       [](testbench::ScriptedConsole& c) {
         ListCell(14) = 'x';
         c.key(CtrlUp);
       },
       "the list does not show 15 consecutive items"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<Step> steps;
    if (test.first != nullptr) steps = test.first();
    steps.push_back(test.change);
    const std::string finding = FindingOf(steps);
    std::remove((testbench::FuzzFolder() + "/stray.tmp").c_str());
    ExpectFinding(finding, test.finding);
  }
  ResetTalvex();
}

// The script check finds each way a script can be cut wrong: a line without its CR LF, a
// CR or LF of its own inside a line, a setvar of another name.
TEST(CheckUpdateScript, FindsLineEndsAndSetvarsThatAreWrong) {
  ResetTalvex();
  FillCatalogueTables();
  const auto cmdecho = static_cast<std::size_t>(FindRow("cmdecho"));
  RowValue[cmdecho] = "0";
  RowChanged[cmdecho] = 1;
  const std::string good = ScriptText();
  const std::size_t setvar = good.find("(setvar \"cmdecho\"");
  ASSERT_NE(setvar, std::string::npos);
  const struct {
    const char* what;
    std::string script;
    std::string finding;  // the start of its message; "" for none
  } cases[] = {
      {"as written", good, ""},
      {"no CR LF at the end", good.substr(0, good.size() - 2), "the script's last line has no CR LF"},
      {"a lone CR at the end", good.substr(0, good.size() - 1), "the script's last line has no CR LF"},
      {"a LF inside the first line", std::string(good).insert(3, "\n"), "a CR or LF inside line 1"},
      {"a CR inside the setvar line", std::string(good).insert(setvar + 2, "\r"), "a CR or LF inside line"},
      {"another name", std::string(good).replace(setvar + 9, 7, "cmdechx"), "the setvar line of cmdecho"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    std::string finding;
    try {
      testbench::CheckUpdateScript(test.script);
    } catch (const testbench::FuzzFinding& f) {
      finding = f.what();
    }
    ExpectFinding(finding, test.finding);
  }
  ResetTalvex();
}

// The script check reads a setvar's number back: the program's own arguments pass; one
// AutoLISP would not read as the variable's kind of number, or that reads as another
// number, does not.
TEST(CheckUpdateScript, ReadsTheNumbersBackAsAutoLispDoes) {
  const struct {
    const char* name;
    const char* value;
    const char* written;  // the argument the program writes, as the case expects it
    const char* instead;  // what the case puts there; nullptr: as written
    const char* finding;
  } cases[] = {
      {"ltscale", ".5", "0.5", nullptr, ""},
      {"ltscale", "2.", "2.0", nullptr, ""},
      {"limmin", "-.5,12", "'(-0.5 12.0)", nullptr, ""},
      {"angbase", "90", "(* 90.0 0.017453292519943295)", nullptr, ""},
      {"cmdecho", "1", "1", nullptr, ""},
      {"ltscale", ".5", "0.5", ".5", "the setvar line of ltscale"},
      {"ltscale", "2.", "2.0", "2.", "the setvar line of ltscale"},
      {"ltscale", ".5", "0.5", "0.25", "the setvar line of ltscale"},
      {"limmin", "-.5,12", "'(-0.5 12.0)", "'(-0.5 12.0 0.0)", "the setvar line of limmin"},
      {"limmin", "-.5,12", "'(-0.5 12.0)", "'(-0.5,12.0)", "the setvar line of limmin"},
      {"angbase", "90", "(* 90.0 0.017453292519943295)", "90.0", "the setvar line of angbase"},
      {"cmdecho", "1", "1", "1.0", "the setvar line of cmdecho"},
      {"cmdecho", "1", "1", "01", "the setvar line of cmdecho"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.name) + " " + test.value + " " + (test.instead ? test.instead : ""));
    ResetTalvex();
    FillCatalogueTables();
    const auto row = static_cast<std::size_t>(FindRow(test.name));
    RowValue[row] = test.value;
    RowChanged[row] = 1;
    std::string script = ScriptText();
    const std::string written = std::string("(setvar \"") + test.name + "\" " + test.written + ")";
    const std::size_t at = script.find(written);
    ASSERT_NE(at, std::string::npos) << script;
    if (test.instead != nullptr) script.replace(at + written.size() - 1 - std::strlen(test.written), std::strlen(test.written), test.instead);
    std::string finding;
    try {
      testbench::CheckUpdateScript(script);
    } catch (const testbench::FuzzFinding& f) {
      finding = f.what();
    }
    ExpectFinding(finding, test.finding);
  }
  ResetTalvex();
}

}  // namespace
