// The watched run of TALVEX: the checks made at every wait for input and after the exit,
// the update script's well-formedness, and the closing walk to END.
#include "fuzz/talvex_watch.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/same_text.h"
#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/listcolours.h"
#include "services/video.h"
#include "services/windraw.h"
#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/layout.h"
#include "talvex/palette.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "windows/wind_rez.h"

namespace {

constexpr int16_t ConfirmWindow = DialogWindow;
constexpr int16_t HelpOrIndexWindow = HelpWindow;

// The list's working rows and columns.
constexpr int ListTop = layout::ListItems.top;
constexpr int ListRows = layout::ListItems.height;
constexpr int ListLeft = layout::ListItems.left;
constexpr int ListWidth = layout::ListItems.width;

// Seconds the clock may be off the console's time of day.
constexpr double ClockTolerance = 4.0;

// A walk to END takes a few dozen keys from anywhere; this many means it cannot get there.
constexpr long MaxClosingKeys = 400;

using namespace pc::key;

std::string Row(int row) { return "row " + std::to_string(row); }

// The cells the main screen itself keeps writing: the status fields, the clock, the help
// panel's and the list's working rows.
bool Live(int row, int column) {
  for (const layout::Field& field : {layout::NameField, layout::ValueField, layout::ClockField}) {
    if (row == field.row && column >= field.column && column <= field.last_column()) return true;
  }
  return layout::HelpText.holds(row, column) || layout::ListItems.holds(row, column);
}

std::string CellText(const pc::Frame& frame, int row, int column) {
  return "(" + std::to_string(row) + "," + std::to_string(column) + ") holds " +
         std::to_string(frame.character(row - 1, column - 1)) + "/" +
         std::to_string(frame.attribute(row - 1, column - 1));
}

// A status field: the first `field.width` characters of `text` in yellow on black, then
// blanks in the frame's colour. Nothing is copied unless the field is wrong: this runs at
// every wait in the main list.
void CheckField(const pc::Frame& frame, const layout::Field& field, std::string_view text, const char* what) {
  text = text.substr(0, static_cast<std::size_t>(field.width));
  for (int i = 0; i < field.width; ++i) {
    const bool in_text = static_cast<std::size_t>(i) < text.size();
    const auto want_char = static_cast<uint8_t>(in_text ? text[static_cast<std::size_t>(i)] : ' ');
    const uint8_t want_attr = in_text ? Palette.status_text : Palette.status_frame;
    FUZZ_CHECK(frame.character(field.row - 1, field.column - 1 + i) == want_char &&
                  frame.attribute(field.row - 1, field.column - 1 + i) == want_attr,
              std::string(what) + " does not show \"" + std::string(text) + "\": " + CellText(frame, field.row, field.column + i));
  }
}

// Whether two frames show a field alike, characters and attributes.
bool SameField(const pc::Frame& frame, const pc::Frame& other, const layout::Field& field) {
  const auto at = static_cast<std::ptrdiff_t>(((field.row - 1) * pc::ScreenColumns + field.column - 1) * 2);
  return std::equal(frame.cells.begin() + at, frame.cells.begin() + at + field.width * 2, other.cells.begin() + at);
}

std::string FieldText(const pc::Frame& frame, const layout::Field& field) {
  return pc::frame_text(frame, field.row, field.column, field.width);
}

// Whether the frame shows `text` from a 1-based row and column, read in place.
bool ShowsText(const uint8_t* cells, int row, int column, std::string_view text) {
  const uint8_t* cell = cells + ((row - 1) * pc::ScreenColumns + column - 1) * 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (cell[i * 2] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

// The time of day the clock shows, in seconds since midnight: "hh:mm:ssam" or "pm",
// the hour's leading zero blank; nothing when the cells hold no such time.
std::optional<int> ClockTime(const pc::Frame& frame) {
  const uint8_t* cell = frame.cells.data() + ((layout::ClockField.row - 1) * pc::ScreenColumns + layout::ClockField.column - 1) * 2;
  auto at = [cell](int i) { return static_cast<char>(cell[i * 2]); };
  auto digit = [&at](int i) { return at(i) >= '0' && at(i) <= '9'; };
  if (!(digit(1) && digit(3) && digit(4) && digit(6) && digit(7) && at(2) == ':' && at(5) == ':' &&
        (at(0) == ' ' || at(0) == '1') && (at(8) == 'a' || at(8) == 'p') && at(9) == 'm')) {
    return std::nullopt;
  }
  for (int i = 0; i < 10; ++i) {
    if (cell[i * 2 + 1] != Palette.status_text) return std::nullopt;
  }
  const int hour = (at(0) == '1' ? 10 : 0) + (at(1) - '0');
  const int minute = (at(3) - '0') * 10 + (at(4) - '0');
  const int second = (at(6) - '0') * 10 + (at(7) - '0');
  if (hour < 1 || hour > 12 || minute > 59 || second > 59) return std::nullopt;
  return ((hour % 12) + (at(8) == 'p' ? 12 : 0)) * 3600 + minute * 60 + second;
}

// The help panel's working rows, cells and attributes, row after row.
constexpr auto PanelRowBytes = static_cast<std::size_t>(layout::HelpText.width) * 2;
constexpr int PanelTop = layout::HelpText.top;
constexpr int PanelRows = layout::HelpText.height;

const uint8_t* PanelRow(const pc::Frame& frame, int row) {
  return frame.cells.data() + ((row - 1) * pc::ScreenColumns + layout::HelpText.left - 1) * 2;
}

constexpr std::size_t PanelBytes = PanelRowBytes * PanelRows;

// Appends the panel as the frame shows it to `panels`.
void KeepPanel(const pc::Frame& frame, std::vector<uint8_t>& panels) {
  // Room for a few at once: a run picks a handful of variables.
  if (panels.capacity() < panels.size() + PanelBytes) panels.reserve(std::max(panels.size() * 2, PanelBytes * 8));
  for (int r = 0; r < PanelRows; ++r) panels.insert(panels.end(), PanelRow(frame, PanelTop + r), PanelRow(frame, PanelTop + r) + PanelRowBytes);
}

// Whether the frame shows `panel` (as KeepPanel keeps it), without making a copy of its own.
bool ShowsPanel(const pc::Frame& frame, const uint8_t* panel) {
  for (int r = 0; r < PanelRows; ++r) {
    if (!std::equal(panel + PanelRowBytes * static_cast<std::size_t>(r), panel + PanelRowBytes * static_cast<std::size_t>(r + 1),
                    PanelRow(frame, PanelTop + r))) {
      return false;
    }
  }
  return true;
}

std::string ListItem(int16_t row) {
  std::string text = " " + RowName[static_cast<std::size_t>(row)];
  text.resize(ListWidth, ' ');
  return text;
}

// ListItem of every row, made when first asked for: the list's items as loaded, since the
// names are the catalogue's and never change.
const std::vector<std::string>& ListItems() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> all;
    for (int16_t row = 0; row <= LastRow; ++row) all.push_back(ListItem(row));
    return all;
  }();
  return items;
}

// The list's working row r (0-based) shows `item`, character for character.
bool ShowsItem(const pc::Frame& frame, int r, const std::string& item) {
  const uint8_t* cell = frame.cells.data() + ((ListTop - 1 + r) * pc::ScreenColumns + ListLeft - 1) * 2;
  for (int i = 0; i < ListWidth; ++i) {
    if (cell[i * 2] != static_cast<uint8_t>(item[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// The rows a view of 15 consecutive items can start from, by the item each shows first,
// in order: the names are unique, the menu's separator lines are not.
const std::unordered_map<std::string, std::vector<int16_t>>& ViewStarts() {
  static const std::unordered_map<std::string, std::vector<int16_t>> starts = [] {
    std::unordered_map<std::string, std::vector<int16_t>> all;
    for (int16_t first = 1; first + ListRows - 1 <= LastRow; ++first) {
      all[ListItems()[static_cast<std::size_t>(first)]].push_back(first);
    }
    return all;
  }();
  return starts;
}

// The first item the list shows on its top row, or 0 when its rows are not 15
// consecutive items.
int16_t ListViewFrom(const pc::Frame& frame) {
  const uint8_t* cell = frame.cells.data() + ((ListTop - 1) * pc::ScreenColumns + ListLeft - 1) * 2;
  std::string top(ListWidth, ' ');
  for (int i = 0; i < ListWidth; ++i) top[static_cast<std::size_t>(i)] = static_cast<char>(cell[i * 2]);
  const auto starts = ViewStarts().find(top);
  if (starts == ViewStarts().end()) return 0;
  const std::vector<std::string>& items = ListItems();
  for (const int16_t first : starts->second) {
    bool all = true;
    for (int r = 1; r < ListRows && all; ++r) all = ShowsItem(frame, r, items[static_cast<std::size_t>(first + r)]);
    if (all) return first;
  }
  return 0;
}

// The byte ranges of a frame's cells that are not Live, in row order: what must stay as at
// the start in the main list.
const std::vector<std::pair<std::size_t, std::size_t>>& FixedRanges() {
  static const std::vector<std::pair<std::size_t, std::size_t>> ranges = [] {
    std::vector<std::pair<std::size_t, std::size_t>> r;
    for (int row = 1; row <= pc::ScreenRows; ++row) {
      for (int column = 1; column <= pc::ScreenColumns; ++column) {
        if (Live(row, column)) continue;
        const auto at = static_cast<std::size_t>(((row - 1) * pc::ScreenColumns + column - 1) * 2);
        if (!r.empty() && r.back().first + r.back().second == at) {
          r.back().second += 2;
        } else {
          r.emplace_back(at, 2);
        }
      }
    }
    return r;
  }();
  return ranges;
}

// The screen row of the list's bar, or 0 when the list does not show exactly one.
int ListBarRow(const pc::Frame& frame) {
  int bar = 0;
  for (int r = ListTop; r < ListTop + ListRows; ++r) {
    const uint8_t attribute = pc::frame_attribute(frame, r, ListLeft + ListWidth - 1);
    if (attribute == static_cast<uint8_t>(ListColours.BarAttr)) {
      if (bar != 0) return 0;
      bar = r;
    } else if (attribute != static_cast<uint8_t>(ListColours.RowAttr)) {
      return 0;
    }
  }
  return bar;
}

}  // namespace

Waiting WaitingIn() {
  switch (KitVariables.CurrentWindow) {
    case VariablesWindow:
      return Waiting::MainList;
    case HelpOrIndexWindow:
      return Waiting::Index;
    case ConfirmWindow:
      return ShowsText(pc::machine().video(), 13, 31, "< Okay >") ? Waiting::Confirm : Waiting::TextBox;
    case PopupWindow:
      if (KitVariables.PopupKind == 3) return Waiting::Editor;
      if (KitVariables.PopupKind == 4) return Waiting::Message;
      return Waiting::Other;
    default:
      return Waiting::Other;
  }
}

ConfirmState ConfirmShown(const pc::Frame& frame) {
  return ConfirmState{ShowsText(frame.cells.data(), 11, 31, "Okay to save changes ?"),
                      pc::frame_attribute(frame, 13, 31) == Palette.dialog};
}

struct WatchedRun::Kept {
  Snapshot loaded;  // names, values and types as loaded
  Snapshot last;    // values and flags at the last check that passed
  // The help panel each row showed when it was first current, one after another (cells
  // and attributes).
  std::vector<uint8_t> panels;
};

WatchedRun::Kept& WatchedRun::KeptForRuns() {
  static Kept kept;
  return kept;
}

WatchedRun::WatchedRun(pc::ScriptedConsole& console) : console_(console), kept_(KeptForRuns()) { kept_.panels.clear(); }

WatchedOutcome WatchedRun::Run(const Source& source, bool finish_with_end) {
  source_ = &source;
  finish_ = finish_with_end;
  const InFuzzFolder folder;
  WriteFuzzFile("talvex.dat", SampleValues());
  ResetTalvex();
  console_.then([this] { OnWait(); });
  try {
    Watch();
  } catch (...) {
    // The next run in the folder must find no script of this one's.
    std::remove("$$$.lsp");
    throw;
  }
  ResetTalvex();
  return outcome_;
}

void WatchedRun::Watch() {
  std::string message;
  int code = -1;
  pc::InterruptVector clock_after;
  {
    pc::Machine machine(console_);
    try {
      code = RunTalvex(message);
      outcome_.ended = true;
      machine.present();
    } catch (const pc::ScriptExhausted&) {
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

void WatchedRun::OnWait() {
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

void WatchedRun::CheckEveryWait(const pc::Frame& frame) {
  pc::Machine& machine = pc::machine();
  const pc::BiosData& bios = machine.bios();
  FUZZ_CHECK(bios.columns == 80 && bios.rows_minus_one == 24 && bios.regen_length == 4000 && bios.page_offset == 0,
            "the text screen is no longer 80 x 25");
  FUZZ_CHECK(!frame.cursor_visible || (frame.cursor_row < pc::ScreenRows && frame.cursor_column < pc::ScreenColumns),
            "a visible cursor off the screen");
  FUZZ_CHECK(machine.get_vector(0x1C) != pc::InterruptVector{}, "the clock's timer hook is gone while the program runs");
  const int16_t current = KitVariables.CurrentWindow;
  FUZZ_CHECK(current == ConfirmWindow || current == VariablesWindow || current == HelpOrIndexWindow ||
                current == PopupWindow,
            "window " + std::to_string(current) + " is current");
  for (int16_t w = 0; w < WindowCount; ++w) {
    if (w == ConfirmWindow || w == VariablesWindow || w == HelpOrIndexWindow || w == PopupWindow) continue;
    FUZZ_CHECK(WindowTable[static_cast<std::size_t>(w)].empty(), "window " + std::to_string(w) + " is recorded");
  }
}

void WatchedRun::CheckMainList(const pc::Frame& frame) {
  ++outcome_.main_waits;
  FUZZ_CHECK(KitVariables.PopupKind == 0, "a pop-up kind is left over in the main list");
  FUZZ_CHECK(WindowTable[ConfirmWindow].empty() && WindowTable[PopupWindow].empty(),
            "a dialog's window is still recorded in the main list");
  if (!start_) start_ = frame;
  // A screen as at the last wait here whose checks passed, with the same row current and
  // the tables as then, passes them again: only the clock's, which depends on the time as
  // well, and the tables' are made anew.
  const int16_t current = CurrentRow;
  const bool tables_as_passed = TablesAsPassed();
  const bool screen_as_passed = tables_as_passed && current == passed_current_ && frame.cells == passed_screen_;
  if (!screen_as_passed) CheckScreen(frame, current);

  // The clock, once it has first written: a time of day within a few seconds of the
  // console's, as its half-tick arithmetic and its redraw once a second lag or lead.
  const std::optional<int> shown = ClockTime(frame);
  if (shown || clock_seen_) {
    FUZZ_CHECK(shown.has_value(), "the clock shows no time: \"" + FieldText(frame, layout::ClockField) + "\"");
    clock_seen_ = true;
    const double now = console_.local_time().seconds_since_midnight;
    const double lag = std::remainder(now - *shown, 86400.0);
    FUZZ_CHECK(std::fabs(lag) <= ClockTolerance, "the clock shows " + FieldText(frame, layout::ClockField) + " at " +
                                                     std::to_string(now) + " s past midnight");
  } else {
    FUZZ_CHECK(SameField(frame, *start_, layout::ClockField), "the clock's cells changed before its first time");
  }

  if (!tables_as_passed) CheckTables();
  if (!screen_as_passed) passed_screen_ = frame.cells;
  passed_current_ = current;
}

void WatchedRun::CheckScreen(const pc::Frame& frame, int16_t current) {
  for (const auto& [at, length] : FixedRanges()) {
    if (std::equal(frame.cells.begin() + static_cast<std::ptrdiff_t>(at),
                   frame.cells.begin() + static_cast<std::ptrdiff_t>(at + length),
                   start_->cells.begin() + static_cast<std::ptrdiff_t>(at))) {
      continue;
    }
    for (std::size_t cell = at / 2; cell < (at + length) / 2; ++cell) {
      const int row = static_cast<int>(cell) / pc::ScreenColumns + 1;
      const int column = static_cast<int>(cell) % pc::ScreenColumns + 1;
      FUZZ_CHECK(frame.character(row - 1, column - 1) == start_->character(row - 1, column - 1) &&
                    frame.attribute(row - 1, column - 1) == start_->attribute(row - 1, column - 1),
                "a trace on the main screen: " + CellText(frame, row, column) + ", at the start " +
                    CellText(*start_, row, column));
    }
  }

  FUZZ_CHECK(current == 1 || (current >= FirstVariableRow && current <= LastRow),
            "the current row between passes is " + std::to_string(current));
  if (current == 1) {
    FUZZ_CHECK(SameField(frame, *start_, layout::NameField), "the variable field changed before any pick");
    FUZZ_CHECK(SameField(frame, *start_, layout::ValueField), "the value field changed before any pick");
  } else {
    CheckField(frame, layout::NameField, RowName[static_cast<std::size_t>(current)], "the variable field");
    CheckField(frame, layout::ValueField, RowValue[static_cast<std::size_t>(current)], "the value field");
  }

  std::size_t& panel = panel_of_[static_cast<std::size_t>(current)];
  const bool seen = panel != 0;
  if (!seen) {
    panel = kept_.panels.size() / PanelBytes + 1;
    KeepPanel(frame, kept_.panels);
  }
  FUZZ_CHECK(!seen || ShowsPanel(frame, kept_.panels.data() + (panel - 1) * PanelBytes),
            "the help panel of " + RowName[static_cast<std::size_t>(current)] + " is not as it was shown before");

  FUZZ_CHECK(ListViewFrom(frame) != 0, "the list does not show 15 consecutive items");
  FUZZ_CHECK(ListBarRow(frame) != 0, "the list does not show exactly one bar");
}

bool WatchedRun::TablesAsPassed() const {
  if (!loaded_ || !SameBytes(RowValue, passed_.values) || !SameBytes(RowChanged, passed_.flags) ||
      !SameBytes(RowName, passed_.names) || !SameBytes(RowType, passed_.types)) {
    return false;
  }
  // The same bytes hold the same places: the strings kept elsewhere then are so now.
  for (const auto& [live, kept] : elsewhere_) {
    if (!SameText(*live, *kept)) return false;
  }
  return true;
}

void WatchedRun::KeepPassed() {
  KeepBytes(RowName, passed_.names);
  KeepBytes(RowValue, passed_.values);
  KeepBytes(RowType, passed_.types);
  KeepBytes(RowChanged, passed_.flags);
  elsewhere_.clear();
  for (std::size_t row = 0; row < RowName.size(); ++row) {
    if (HeldElsewhere(RowName[row])) elsewhere_.emplace_back(&RowName[row], &kept_.loaded.names[row]);
    if (HeldElsewhere(RowValue[row])) elsewhere_.emplace_back(&RowValue[row], &kept_.last.values[row]);
    if (HeldElsewhere(RowType[row])) elsewhere_.emplace_back(&RowType[row], &kept_.loaded.types[row]);
  }
}

// Called when the tables are not as at the last check, which passed (TablesAsPassed): as
// they were, they would pass again.
void WatchedRun::CheckTables() {
  Snapshot& loaded = kept_.loaded;
  Snapshot& last = kept_.last;
  if (!loaded_) {
    loaded_ = true;
    loaded.names.assign(RowName.begin(), RowName.end());
    loaded.values.assign(RowValue.begin(), RowValue.end());
    loaded.types.assign(RowType.begin(), RowType.end());
    last.values.assign(RowValue.begin(), RowValue.end());
    last.flags.assign(RowChanged.begin(), RowChanged.end());
  }
  FUZZ_CHECK(std::equal(RowName.begin(), RowName.end(), loaded.names.begin(), loaded.names.end()) &&
                 std::equal(RowType.begin(), RowType.end(), loaded.types.begin(), loaded.types.end()),
             "RowName or RowType changed");
  int changes = 0;
  std::size_t changed_row = 0;
  for (std::size_t row = 0; row < RowValue.size(); ++row) {
    const std::string& value = RowValue[row];
    const int16_t flag = RowChanged[row];
    const bool variable = row >= static_cast<std::size_t>(FirstVariableRow);
    FUZZ_CHECK(variable || (value == loaded.values[row] && flag == 0), Row(static_cast<int>(row)) + " of the menu changed");
    FUZZ_CHECK(flag == 0 || flag == 1, Row(static_cast<int>(row)) + " has the flag " + std::to_string(flag));
    FUZZ_CHECK(flag >= last.flags[row], Row(static_cast<int>(row)) + ": its flag went back to 0");
    if (value != last.values[row]) {
      ++changes;
      changed_row = row;
      FUZZ_CHECK(static_cast<int16_t>(row) == CurrentRow, Row(static_cast<int>(row)) + " changed, not the current one");
      FUZZ_CHECK(ValuePasses(RowType[row], value), Row(static_cast<int>(row)) + " took \"" + value +
                                                       "\", which does not pass as " + RowType[row]);
      FUZZ_CHECK(value.size() <= 20 && value.front() != ' ' && value.back() != ' ',
                Row(static_cast<int>(row)) + " took \"" + value + "\", which the input window cannot give");
      FUZZ_CHECK(flag == 1, Row(static_cast<int>(row)) + " changed without its flag");
    } else {
      FUZZ_CHECK(flag == last.flags[row], Row(static_cast<int>(row)) + ": its flag was set by an edit that changed nothing");
    }
  }
  FUZZ_CHECK(changes <= 1, std::to_string(changes) + " values changed in one pass");
  // The script END would write now: checked after every edit, not only the last.
  if (changes != 0) {
    CheckUpdateScript(ScriptText());
    last.values[changed_row] = RowValue[changed_row];  // every other value is as it was
  }
  last.flags.assign(RowChanged.begin(), RowChanged.end());
  KeepPassed();
}

void WatchedRun::CheckExit(const pc::Frame& frame, bool wrote_script, const std::string& script) {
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
      FUZZ_CHECK(frame.character(row - 1, column - 1) == ' ' && frame.attribute(row - 1, column - 1) == cleared,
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

bool WatchedRun::CloseTowardsEnd(const pc::Frame& frame) {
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
