// The checked run of TALVEX: the run itself, the checks at every wait and after the exit,
// and the closing walk to END. The main list's screen is checked in screen_checks.cpp, the
// row tables in table_checks.cpp, the update script in script_check.cpp.
#include "testbench/checked_run.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <stdexcept>
#include <string_view>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/video.h"
#include "services/windraw.h"
#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/palette.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "testbench/finding.h"
#include "testbench/fuzz_folder.h"
#include "testbench/same_text.h"
#include "testbench/screen_checks.h"
#include "textwindows/wind_rez.h"

namespace testbench {

namespace {

// A walk to END takes a few dozen keys from anywhere; this many means it cannot get there.
constexpr long MaxClosingKeys = 400;

using namespace pc::key;

}  // namespace

CheckedRun::Kept& CheckedRun::KeptForRuns() {
  static Kept kept;
  return kept;
}

CheckedRun::CheckedRun(ScriptedConsole& console) : console_(console), kept_(KeptForRuns()) { kept_.panels.clear(); }

CheckedOutcome CheckedRun::Run(const Source& source, bool finish_with_end) {
  source_ = &source;
  finish_ = finish_with_end;
  const InFuzzFolder folder;
  WriteFuzzFile("talvex.dat", SampleValues());
  ResetTalvex();
  console_.then([this] { OnWait(); });
  try {
    Check();
  } catch (...) {
    // The next run in the folder must find no script of this one's.
    std::remove("$$$.lsp");
    throw;
  }
  ResetTalvex();
  return outcome_;
}

void CheckedRun::Check() {
  std::string message;
  int code = -1;
  pc::InterruptVector clock_after;
  {
    pc::Machine machine(console_);
    try {
      code = RunTalvex(message);
      outcome_.ended = true;
      machine.present();
    } catch (const ScriptExhausted&) {
    }
    clock_after = machine.get_vector(0x1C);
  }
  // What the folder holds: the values and at most the script. Its listing is opened once
  // and read again for each run, which shows the folder as it is then.
  static DIR* const listing = ::opendir(FuzzFolder().c_str());
  if (listing == nullptr) throw std::runtime_error("talven fuzz: cannot list " + FuzzFolder());
  ::rewinddir(listing);
  bool script_left = false;
  bool values_kept = false;
  std::string stray;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name == "$$$.lsp") {
      script_left = true;
    } else if (name == "talvex.dat") {
      values_kept = true;
    } else if (stray.empty()) {
      stray = name;
    }
  }
  if (outcome_.ended) {
    FUZZ_CHECK(code == 0, "TALVEX ended with code " + std::to_string(code) + ": " + message);
    FUZZ_CHECK(clock_after == pc::InterruptVector{}, "the clock's timer hook outlived the program");
    outcome_.wrote_script = script_left && ReadFuzzFile("$$$.lsp", outcome_.script);
    for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
      const auto r = static_cast<std::size_t>(row);
      if (RowChanged[r] == 1) outcome_.changed.emplace_back(RowName[r], RowValue[r]);
    }
    // The program's last frame, presented as it ended.
    CheckExit(console_.screen(), outcome_.wrote_script, outcome_.script);
  } else {
    FUZZ_CHECK(!finish_, "the walk to END did not end the program");
  }
  FUZZ_CHECK(stray.empty(), "the run left " + stray + " behind");
  // The next run would make it anew, and its loss would go unseen.
  FUZZ_CHECK(values_kept, "the run removed talvex.dat");
  if (script_left) std::remove("$$$.lsp");
}

void CheckedRun::OnWait() {
  // The machine has just presented what it shows: the console's last frame is the screen
  // as it stands, read where it is kept.
  const pc::Frame& frame = console_.screen();
  CheckEveryWait(frame);
  const Waiting where = WaitingIn();
  if (where == Waiting::MainList) CheckMainList(frame);
  if (where == Waiting::Confirm) last_confirm_ = ConfirmShown(frame);

  if (!source_done_) {
    if ((*source_)(console_)) {
      ++outcome_.events;
      console_.then([this] { OnWait(); });
      return;
    }
    source_done_ = true;
  }
  if (finish_ && CloseTowardsEnd(frame)) console_.then([this] { OnWait(); });
}

void CheckedRun::CheckEveryWait(const pc::Frame& frame) {
  pc::Machine& machine = pc::machine();
  const pc::BiosData& bios = machine.bios();
  FUZZ_CHECK(bios.columns == 80 && bios.rows_minus_one == 24 && bios.regen_length == 4000 && bios.page_offset == 0,
            "the text screen is no longer 80 x 25");
  FUZZ_CHECK(!frame.cursor_visible || (frame.cursor_row < pc::ScreenRows && frame.cursor_column < pc::ScreenColumns),
            "a visible cursor off the screen");
  FUZZ_CHECK(machine.get_vector(0x1C) != pc::InterruptVector{}, "the clock's timer hook is gone while the program runs");
  const int16_t current = kit::KitVariables.CurrentWindow;
  FUZZ_CHECK(current == ConfirmWindow || current == VariablesWindow || current == HelpOrIndexWindow ||
                 current == kit::PopupWindow,
             "window " + std::to_string(current) + " is current");
  for (int16_t w = 0; w < WindowCount; ++w) {
    if (w == ConfirmWindow || w == VariablesWindow || w == HelpOrIndexWindow || w == kit::PopupWindow) continue;
    FUZZ_CHECK(WindowTable[static_cast<std::size_t>(w)].empty(), "window " + std::to_string(w) + " is recorded");
  }
}

void CheckedRun::CheckExit(const pc::Frame& frame, bool wrote_script, const std::string& script) {
  int16_t cleared = 0;
  MAKEATTR(Palette.cleared.foreground, Palette.cleared.background, cleared);
  // The wiped screen's cells, compared at once; cell by cell only to name the first wrong one.
  static const auto wiped = [cleared] {
    std::array<uint8_t, pc::ScreenBytes> cells{};
    for (std::size_t at = 0; at < cells.size(); at += 2) {
      cells[at] = ' ';
      cells[at + 1] = static_cast<uint8_t>(cleared);
    }
    return cells;
  }();
  for (int row = 1; frame.cells != wiped && row <= pc::ScreenRows; ++row) {
    for (int column = 1; column <= pc::ScreenColumns; ++column) {
      FUZZ_CHECK(frame.character(row, column) == ' ' && frame.attribute(row, column) == cleared,
                "the screen is not wiped after the exit: " + CellText(frame, row, column));
    }
  }
  FUZZ_CHECK(last_confirm_.has_value(), "the program ended without a confirmation");
  if (last_confirm_->end) {
    FUZZ_CHECK(wrote_script, "END and Okay wrote no $$$.lsp");
    CheckUpdateScript(script);
  } else {
    FUZZ_CHECK(!wrote_script, "QUIT wrote $$$.lsp");
    FUZZ_CHECK(!frame.cursor_visible && frame.cursor_row == 0 && frame.cursor_column == 0,
              "QUIT left the cursor shown or away from the top left corner");
  }
}

bool CheckedRun::CloseTowardsEnd(const pc::Frame& frame) {
  FUZZ_CHECK(outcome_.closing_keys < MaxClosingKeys, "no way back to END in " + std::to_string(MaxClosingKeys) + " keys");
  ++outcome_.closing_keys;
  if (!released_) {
    released_ = true;
    console_.release();
    return true;
  }
  switch (WaitingIn()) {
    case Waiting::MainList: {
      const int bar = ListBarRow(frame);
      if (ListViewFrom(frame) != 1) {
        console_.key(Home);
      } else if (bar == ListTop + EndRow - 1) {
        console_.key(Enter);
      } else {
        console_.key(bar < ListTop + EndRow - 1 ? Down : Up);
      }
      return true;
    }
    case Waiting::Confirm: {
      const ConfirmState confirm = ConfirmShown(frame);
      console_.key(confirm.end == confirm.okay ? Enter : Tab);
      return true;
    }
    case Waiting::Editor: {
      const std::string& type = RowType[static_cast<std::size_t>(CurrentRow)];
      console_.key(CtrlE).type(type == "P" ? "0,0" : "0").key(Enter);
      return true;
    }
    default:
      console_.key(Esc);
      return true;
  }
}

}  // namespace testbench
