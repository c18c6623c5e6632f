// A checked run of the whole of TALVEX in the scripted console: the input comes from a
// source one event at a time, and every time the program waits for input the checker
// looks at what must always hold. Shared by the whole-program fuzz target and the soak
// test.
//
// What is checked at every wait:
// - the machine still has its 80 x 25 text screen (BIOS columns, rows, buffer length,
//   page), a visible cursor lies on it, the clock's timer hook is in place, and the
//   current window is one the program opens (10, 15, 16 or 21), with no window of any
//   other number recorded in the kit's table.
// Back in the main list (window 15 current), with every pop-up closed:
// - windows 10 and 21 are gone from the table: nothing is left open;
// - every cell but those of the status fields (row 3 columns 49-64, row 4 columns 49-78),
//   the clock (row 4 columns 12-21), the help panel's working rows (rows 9-23 columns
//   3-63) and the list's working rows (rows 9-23 columns 66-79) is, character and
//   attribute, what the first wait in the main list showed. Only those four places are
//   ever written outside a pop-up, and a pop-up puts back what it covered, so any other
//   difference is a trace of a window that did not close cleanly;
// - the status fields show the current variable's name and value (cut at 16 and 30
//   characters, yellow on black, the rest of the field blank in the frame's colour), or
//   are as at the start while no variable has been current;
// - the clock, once it has first written, shows a time of day within a few seconds of
//   the console's, in yellow on black;
// - the help panel shows what it showed the first time this variable was current: its
//   page is repainted whole on every pick, so a dialog closed over it must leave it so;
// - the list shows 15 consecutive items and exactly one bar;
// - between two such waits RowName and RowType stay as loaded, no menu row changes, no
//   flag goes back to 0 or beyond 1, and at most one variable's value changes: the
//   current one's, only by an edit whose value passes its type's checks, is trimmed and
//   at most 20 characters long; its flag is then 1, and a flag only becomes 1 when the
//   value differs from the one before that edit. After each such edit the script END
//   would write (ScriptText) passes CheckUpdateScript.
// After the program ends: exit code 0, the clock's hook removed, the screen blank light
// grey on black; after END the update script is well formed and sets exactly the changed
// variables to their values (CheckUpdateScript); after QUIT there is no script and the
// cursor is hidden at the top left corner.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/console.h"
#include "talvex/catalogue.h"
#include "testbench/same_text.h"
#include "testbench/scripted_console.h"
#include "testbench/script_check.h"

namespace testbench {

// Where the program waits, as the window kit's state shows it.
enum class Waiting { MainList, Confirm, TextBox, Index, Editor, Message, Other };
Waiting WaitingIn();

// In a confirmation box: whether it is END's and whether Okay is the chosen button.
struct ConfirmState {
  bool end = false;
  bool okay = false;
};
ConfirmState ConfirmShown(const pc::Frame& frame);

struct CheckedOutcome {
  bool ended = false;         // RunTalvex returned
  bool wrote_script = false;  // $$$.lsp is there afterwards
  std::string script;
  long events = 0;      // events the source supplied
  long main_waits = 0;  // waits checked in the main list
  long closing_keys = 0;
  // After the exit: the variables whose flag was set, in row order, with their values.
  std::vector<std::pair<std::string, std::string>> changed;
};

class CheckedRun {
 public:
  // Pushes the next input onto the console's script and returns true, or returns false
  // when it has no more.
  using Source = std::function<bool(ScriptedConsole&)>;

  // `console` is fresh; the run takes place in the fuzz folder with the sample values.
  explicit CheckedRun(ScriptedConsole& console);

  // Runs TALVEX until it ends or waits for input with nothing left. With
  // `finish_with_end`, once the source has no more the checker releases the mouse, closes
  // whatever is open (the editor left with a value that passes) and chooses END and Okay;
  // the program must then end with its script written.
  CheckedOutcome Run(const Source& source, bool finish_with_end);

 private:
  // The row tables as loaded (names, values, types), or as at the last check that passed
  // (values and flags).
  struct Snapshot {
    std::vector<std::string> names, values, types;
    std::vector<int16_t> flags;
  };
  // The row tables' own bytes at the last check that passed. A string keeps its length
  // and where its characters are in them, and short ones keep the characters too: the
  // tables are as they were then when these bytes are and the characters kept elsewhere
  // are as well (TablesAsPassed).
  struct PassedBytes {
    OwnBytes<decltype(RowName)> names;
    OwnBytes<decltype(RowValue)> values;
    OwnBytes<decltype(RowType)> types;
    OwnBytes<decltype(RowChanged)> flags;
  };

  // The program's run and the checks after it.
  void Check();
  void OnWait();
  void CheckEveryWait(const pc::Frame& frame);
  void CheckMainList(const pc::Frame& frame);
  // The main list's screen: everything but the clock.
  void CheckScreen(const pc::Frame& frame, int16_t current);
  void CheckTables();
  bool TablesAsPassed() const;
  void KeepPassed();
  void CheckExit(const pc::Frame& frame, bool wrote_script, const std::string& script);
  // One step towards END and Okay from where the program waits; false when there is none.
  bool CloseTowardsEnd(const pc::Frame& frame);

  ScriptedConsole& console_;
  const Source* source_ = nullptr;
  bool source_done_ = false;
  bool finish_ = false;
  bool released_ = false;
  CheckedOutcome outcome_;

  std::optional<pc::Frame> start_;
  // What the checker keeps of the tables and the screen. TALVEX's tables are the process's,
  // so one run is checked at a time, and each takes over the storage of the one before:
  // its first check copies into strings and vectors already there.
  struct Kept {
    Snapshot loaded;  // names, values and types as loaded
    Snapshot last;    // values and flags at the last check that passed
    // The help panel each row showed when it was first current, one after another (cells
    // and attributes).
    std::vector<uint8_t> panels;
  };
  static Kept& KeptForRuns();
  Kept& kept_;
  bool loaded_ = false;  // the tables as loaded are in kept_
  // Where in kept_'s panels each row's help panel is kept, plus 1; 0 for none yet.
  std::array<std::size_t, LastRow + 1> panel_of_{};
  PassedBytes passed_{};
  // The strings of the tables whose characters lie outside those bytes, each with the
  // text it had then.
  std::vector<std::pair<const std::string*, const std::string*>> elsewhere_;
  std::optional<ConfirmState> last_confirm_;
  bool clock_seen_ = false;
  // The main list's screen at the last wait there whose checks passed, and the row then
  // current (0 before the first).
  std::array<uint8_t, pc::ScreenBytes> passed_screen_{};
  int16_t passed_current_ = 0;
};

}  // namespace testbench
