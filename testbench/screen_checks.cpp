// The checker's checks of the main list's screen: the fixed cells, the status fields, the
// clock, the help panel and the list; and where the program waits, as the screen shows it.
#include "testbench/screen_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "pc/machine.h"
#include "services/listcolours.h"
#include "services/windraw.h"
#include "talvex/catalogue.h"
#include "talvex/palette.h"
#include "testbench/finding.h"
#include "testbench/checked_run.h"
#include "textwindows/wind_rez.h"

namespace testbench {

namespace {

// Seconds the clock may be off the console's time of day.
constexpr double ClockTolerance = 4.0;

// The cells the main screen itself keeps writing: the status fields, the clock, the help
// panel's and the list's working rows.
bool Live(int row, int column) {
  for (const layout::Field& field : {layout::NameField, layout::ValueField, layout::ClockField}) {
    if (row == field.row && column >= field.column && column <= field.last_column()) return true;
  }
  return layout::HelpText.holds(row, column) || layout::ListItems.holds(row, column);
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
    FUZZ_CHECK(frame.character(field.row, field.column + i) == want_char &&
                  frame.attribute(field.row, field.column + i) == want_attr,
              std::string(what) + " does not show \"" + std::string(text) + "\": " + CellText(frame, field.row, field.column + i));
  }
}

// Whether two frames show a field alike, characters and attributes.
bool SameField(const pc::Frame& frame, const pc::Frame& other, const layout::Field& field) {
  const auto at = static_cast<std::ptrdiff_t>(((field.row - 1) * pc::ScreenColumns + field.column - 1) * 2);
  return std::equal(frame.cells.begin() + at, frame.cells.begin() + at + field.width * 2, other.cells.begin() + at);
}

std::string FieldText(const pc::Frame& frame, const layout::Field& field) {
  return frame_text(frame, field.row, field.column, field.width);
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

}  // namespace

std::string CellText(const pc::Frame& frame, int row, int column) {
  return "(" + std::to_string(row) + "," + std::to_string(column) + ") holds " +
         std::to_string(frame.character(row, column)) + "/" +
         std::to_string(frame.attribute(row, column));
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

// The screen row of the list's bar, or 0 when the list does not show exactly one.
int ListBarRow(const pc::Frame& frame) {
  int bar = 0;
  for (int r = ListTop; r < ListTop + ListRows; ++r) {
    const uint8_t attribute = frame.attribute(r, ListLeft + ListWidth - 1);
    if (attribute == static_cast<uint8_t>(ListColours.BarAttr)) {
      if (bar != 0) return 0;
      bar = r;
    } else if (attribute != static_cast<uint8_t>(ListColours.RowAttr)) {
      return 0;
    }
  }
  return bar;
}

Waiting WaitingIn() {
  switch (kit::KitVariables.CurrentWindow) {
    case VariablesWindow:
      return Waiting::MainList;
    case HelpOrIndexWindow:
      return Waiting::Index;
    case ConfirmWindow:
      return ShowsText(pc::machine().video(), layout::OkayButton.row, layout::OkayButton.column, "< Okay >")
                 ? Waiting::Confirm
                 : Waiting::TextBox;
    case kit::PopupWindow:
      if (kit::KitVariables.PopupKind == 3) return Waiting::Editor;
      if (kit::KitVariables.PopupKind == 4) return Waiting::Message;
      return Waiting::Other;
    default:
      return Waiting::Other;
  }
}

ConfirmState ConfirmShown(const pc::Frame& frame) {
  constexpr std::string_view Question = "Okay to save changes ?";
  constexpr int QuestionColumn = layout::ConfirmMessageCentre - static_cast<int>(Question.size() / 2);
  return ConfirmState{ShowsText(frame.cells.data(), layout::ConfirmMessageRow, QuestionColumn, Question),
                      frame.attribute(layout::OkayButton.row, layout::OkayButton.column) == Palette.dialog};
}

void CheckedRun::CheckMainList(const pc::Frame& frame) {
  ++outcome_.main_waits;
  FUZZ_CHECK(kit::KitVariables.PopupKind == 0, "a pop-up kind is left over in the main list");
  FUZZ_CHECK(WindowTable[ConfirmWindow].empty() && WindowTable[kit::PopupWindow].empty(),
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

void CheckedRun::CheckScreen(const pc::Frame& frame, int16_t current) {
  for (const auto& [at, length] : FixedRanges()) {
    if (std::equal(frame.cells.begin() + static_cast<std::ptrdiff_t>(at),
                   frame.cells.begin() + static_cast<std::ptrdiff_t>(at + length),
                   start_->cells.begin() + static_cast<std::ptrdiff_t>(at))) {
      continue;
    }
    for (std::size_t cell = at / 2; cell < (at + length) / 2; ++cell) {
      const int row = static_cast<int>(cell) / pc::ScreenColumns + 1;
      const int column = static_cast<int>(cell) % pc::ScreenColumns + 1;
      FUZZ_CHECK(frame.character(row, column) == start_->character(row, column) &&
                    frame.attribute(row, column) == start_->attribute(row, column),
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

}  // namespace testbench
