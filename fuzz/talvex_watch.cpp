// The watched run of TALVEX: the checks made at every wait for input and after the exit,
// the update script's well-formedness, and the closing walk to END.
#include "fuzz/talvex_watch.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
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
#include "talvex/palette.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "tests/expected_script.h"
#include "windows/wind_rez.h"

namespace {

constexpr int16_t ConfirmWindow = DialogWindow;
constexpr int16_t HelpOrIndexWindow = HelpWindow;

// The list's working rows and columns, 1-based.
constexpr int ListTop = 9;
constexpr int ListRows = 15;
constexpr int ListLeft = 66;
constexpr int ListWidth = 14;

// Seconds the clock may be off the console's time of day.
constexpr double ClockTolerance = 4.0;

// A walk to END takes a few dozen keys from anywhere; this many means it cannot get there.
constexpr long MaxClosingKeys = 400;

using namespace pc::key;

std::string Row(int row) { return "row " + std::to_string(row); }

// The cells the main screen itself keeps writing: the status fields, the clock, the help
// panel's and the list's working rows (1-based).
bool Live(int row, int column) {
  if (row == 3 && column >= 49 && column <= 64) return true;
  if (row == 4 && column >= 49 && column <= 78) return true;
  if (row == 4 && column >= 12 && column <= 21) return true;
  if (row >= 9 && row <= 23 && column >= 3 && column <= 63) return true;
  if (row >= ListTop && row < ListTop + ListRows && column >= ListLeft && column < ListLeft + ListWidth) return true;
  return false;
}

std::string CellText(const pc::Frame& frame, int row, int column) {
  return "(" + std::to_string(row) + "," + std::to_string(column) + ") holds " +
         std::to_string(frame.character(row - 1, column - 1)) + "/" +
         std::to_string(frame.attribute(row - 1, column - 1));
}

// A status field: the first `width` characters of `text` in yellow on black, then blanks
// in the frame's colour. Nothing is copied unless the field is wrong: this runs at every
// wait in the main list.
void CheckField(const pc::Frame& frame, int row, int column, int width, std::string_view text, const char* what) {
  text = text.substr(0, static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    const bool in_text = static_cast<std::size_t>(i) < text.size();
    const auto want_char = static_cast<uint8_t>(in_text ? text[static_cast<std::size_t>(i)] : ' ');
    const uint8_t want_attr = in_text ? Palette.status_text : Palette.status_frame;
    FUZZ_CHECK(frame.character(row - 1, column - 1 + i) == want_char &&
                  frame.attribute(row - 1, column - 1 + i) == want_attr,
              std::string(what) + " does not show \"" + std::string(text) + "\": " + CellText(frame, row, column + i));
  }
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
  const uint8_t* cell = frame.cells.data() + (3 * pc::ScreenColumns + 11) * 2;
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
constexpr std::size_t PanelRowBytes = (63 - 3 + 1) * 2;
constexpr int PanelTop = 9;
constexpr int PanelRows = 15;

const uint8_t* PanelRow(const pc::Frame& frame, int row) {
  return frame.cells.data() + ((row - 1) * pc::ScreenColumns + 2) * 2;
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

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The text an AutoLISP string literal stands for, when `literal` is exactly one: quotes,
// printable characters and the escapes \\ \" \e \n \r \t \nnn.
std::optional<std::string> StringValue(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  std::string text;
  const std::size_t close = literal.size() - 1;
  for (std::size_t i = 1; i < close; ++i) {
    const char c = literal[i];
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || code < 32 || code == 127) return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (i + 1 >= close) return std::nullopt;
    const char e = literal[++i];
    switch (e) {
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case 'e': text += '\x1B'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      default:
        if (i + 2 >= close || !IsOctal(e) || !IsOctal(literal[i + 1]) || !IsOctal(literal[i + 2])) return std::nullopt;
        text += static_cast<char>((e - '0') * 64 + (literal[i + 1] - '0') * 8 + (literal[i + 2] - '0'));
        i += 2;
    }
  }
  return text;
}

// Parentheses nest and close, every string ends on its own line, and no ';' (AutoLISP's
// comment) stands outside a string. `what()` names the text in a finding: it is only made
// for one, since the script is checked after every edit.
template <typename What>
void CheckBalanced(std::string_view text, const What& what) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      FUZZ_CHECK(c != '\r' && c != '\n', what() + ": a string runs over a line end");
      if (c == '\\') {
        FUZZ_CHECK(i + 1 < text.size() && text[i + 1] != '\r' && text[i + 1] != '\n', what() + ": a lone backslash");
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    FUZZ_CHECK(c != ';', what() + ": a comment outside a string");
    if (c == '"') in_string = true;
    if (c == '(') ++depth;
    if (c == ')') FUZZ_CHECK(--depth >= 0, what() + ": a ')' closes nothing");
  }
  FUZZ_CHECK(!in_string, what() + ": a string is not closed");
  FUZZ_CHECK(depth == 0, what() + ": " + std::to_string(depth) + " parentheses are not closed");
}

// The number a value's text stands for (".5", "5." and "007" as they read), or nothing.
std::optional<double> NumberOf(std::string_view text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// AutoLISP reads an integer as digits without leading zeros and a real only with a digit
// on both sides of its period; the script writes its numbers so, equal to the values.
bool WrittenAs(std::string_view written, std::string_view value, bool real) {
  const std::size_t digits_from = !written.empty() && written[0] == '-' ? 1 : 0;
  const std::string_view digits = written.substr(digits_from);
  const std::size_t period = digits.find('.');
  if (real) {
    if (period == std::string_view::npos || period == 0 || period + 1 == digits.size()) return false;
  } else if (period != std::string_view::npos || digits_from != 0) {
    return false;
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != period && (digits[i] < '0' || digits[i] > '9')) return false;
  }
  if (digits.size() > 1 && digits[0] == '0' && digits[1] != '.') return false;
  const auto number = NumberOf(written);
  return number && number == NumberOf(value);
}

void CheckSetvar(std::string_view line, int16_t row) {
  const std::string& name = RowName[static_cast<std::size_t>(row)];
  const std::string& type = RowType[static_cast<std::size_t>(row)];
  const std::string& value = RowValue[static_cast<std::size_t>(row)];
  const auto what = [&] { return "the setvar line of " + name + " (" + std::string(line) + ")"; };
  // The line opens with (setvar "name" and closes the call.
  constexpr std::string_view setvar = "(setvar \"";
  const std::size_t head = setvar.size() + name.size() + 2;
  FUZZ_CHECK(line.size() > head && line.substr(0, setvar.size()) == setvar && line.substr(setvar.size(), name.size()) == name &&
                 line.substr(setvar.size() + name.size(), 2) == "\" " && line.back() == ')',
             what() + " is not a setvar of it");
  CheckBalanced(line, what);
  FUZZ_CHECK(ValuePasses(type, value), what() + ": its value \"" + value + "\" does not pass as " + type);
  const std::string_view argument = line.substr(head, line.size() - head - 1);
  if (type == "S") {
    const std::optional<std::string> text = StringValue(argument);
    FUZZ_CHECK(text.has_value(), what() + ": the argument is not one string");
    FUZZ_CHECK(StringValue(value).has_value() ? argument == value : *text == value,
               what() + ": the string is not the value \"" + value + "\"");
    return;
  }
  if (type == "P") {
    FUZZ_CHECK(argument.size() > 3 && argument.substr(0, 2) == "'(" && argument.back() == ')',
               what() + ": the argument is not a quoted list");
    const std::string_view list = argument.substr(2, argument.size() - 3);
    std::size_t at = 0;
    std::size_t value_at = 0;
    int coordinates = 0;
    for (;;) {
      const std::size_t blank = list.find(' ', at);
      const std::size_t comma = value.find(',', value_at);
      FUZZ_CHECK((blank == std::string_view::npos) == (comma == std::string::npos),
                 what() + ": the list has not the value's coordinates");
      FUZZ_CHECK(WrittenAs(list.substr(at, blank - at), std::string_view(value).substr(value_at, comma - value_at), true),
                 what() + ": a coordinate is not the value's as a real");
      ++coordinates;
      if (blank == std::string_view::npos) break;
      at = blank + 1;
      value_at = comma + 1;
    }
    FUZZ_CHECK(coordinates == 2 || coordinates == 3, what() + ": not two or three coordinates");
    return;
  }
  const bool real = type == "R" || type == "RP";
  std::string_view number = argument;
  if (IsAngleVariable(name)) {
    constexpr std::string_view open = "(* ";
    constexpr std::string_view close = " 0.017453292519943295)";
    FUZZ_CHECK(argument.size() > open.size() + close.size() && argument.substr(0, open.size()) == open &&
                   argument.substr(argument.size() - close.size()) == close,
               what() + ": the angle is not turned into radians");
    number = argument.substr(open.size(), argument.size() - open.size() - close.size());
  }
  FUZZ_CHECK(WrittenAs(number, value, real), what() + ": the argument is not the value as " +
                                                 (real ? "an AutoLISP real" : "an AutoLISP integer"));
}

// The lines of a script, each without its CR LF, into `lines`; every line must have one,
// and no other CR or LF may occur.
void ScriptLines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const bool line_end = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    if (!line_end) {
      // A CR or LF of its own, or none: inside a line when a CR LF follows.
      FUZZ_CHECK(end < text.size() && text.find("\r\n", end) != std::string_view::npos, "the script's last line has no CR LF");
      FUZZ_CHECK(false, "a CR or LF inside line " + std::to_string(lines.size() + 1));
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
}

std::vector<std::string_view> ScriptLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ScriptLines(text, lines);
  return lines;
}

}  // namespace

void CheckUpdateScript(const std::string& text) {
  static const std::vector<std::string_view> head = ScriptLines(CmdechoScript().head);
  static const std::vector<std::string_view> tail = ScriptLines(CmdechoScript().tail);
  const std::size_t head_lines = head.size();
  const std::size_t tail_lines = tail.size();

  // Kept from one call to the next: the script is checked after every edit.
  static std::vector<std::string_view> lines;
  static std::vector<int16_t> changed;
  ScriptLines(text, lines);
  CheckBalanced(text, [] { return std::string("the script"); });

  changed.clear();
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    if (RowChanged[static_cast<std::size_t>(row)] == 1) changed.push_back(row);
  }
  FUZZ_CHECK(lines.size() == head_lines + tail_lines + 6 * changed.size(),
            "the script has " + std::to_string(lines.size()) + " lines for " + std::to_string(changed.size()) +
                " changed variables");
  for (std::size_t i = 0; i < head_lines; ++i) FUZZ_CHECK(lines[i] == head[i], "head line " + std::to_string(i + 1) + " is " + std::string(lines[i]));
  for (std::size_t i = 0; i < tail_lines; ++i) {
    const std::string_view line = lines[lines.size() - tail_lines + i];
    FUZZ_CHECK(line == tail[i], "tail line " + std::to_string(i + 1) + " is " + std::string(line));
  }
  for (std::size_t b = 0; b < changed.size(); ++b) {
    const std::size_t first = head_lines + 6 * b;
    const auto block = [b] { return "block " + std::to_string(b); };
    FUZZ_CHECK(lines[first] == "(if (= el  " + std::to_string(b) + " )", block() + " opens with " + std::string(lines[first]));
    FUZZ_CHECK(lines[first + 1] == "(progn", block() + ": no (progn");
    CheckSetvar(lines[first + 2], changed[b]);
    FUZZ_CHECK(lines[first + 3] == "(setq el (1+ el))", block() + ": no count");
    FUZZ_CHECK(lines[first + 4] == ")" && lines[first + 5] == ")", block() + ": not closed");
  }
}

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
    FUZZ_CHECK(shown.has_value(), "the clock shows no time: \"" + pc::frame_text(frame, 4, 12, 10) + "\"");
    clock_seen_ = true;
    const double now = console_.local_time().seconds_since_midnight;
    const double lag = std::remainder(now - *shown, 86400.0);
    FUZZ_CHECK(std::fabs(lag) <= ClockTolerance, "the clock shows " + pc::frame_text(frame, 4, 12, 10) + " at " +
                                                     std::to_string(now) + " s past midnight");
  } else {
    for (int column = 12; column <= 21; ++column) {
      FUZZ_CHECK(frame.character(3, column - 1) == start_->character(3, column - 1) &&
                     frame.attribute(3, column - 1) == start_->attribute(3, column - 1),
                 "the clock's cells changed before its first time");
    }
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
    for (int column = 49; column <= 78; ++column) {
      FUZZ_CHECK(column > 64 || (frame.character(2, column - 1) == start_->character(2, column - 1) &&
                                frame.attribute(2, column - 1) == start_->attribute(2, column - 1)),
                "the variable field changed before any pick");
      FUZZ_CHECK(frame.character(3, column - 1) == start_->character(3, column - 1) &&
                    frame.attribute(3, column - 1) == start_->attribute(3, column - 1),
                "the value field changed before any pick");
    }
  } else {
    CheckField(frame, 3, 49, 16, RowName[static_cast<std::size_t>(current)], "the variable field");
    CheckField(frame, 4, 49, 30, RowValue[static_cast<std::size_t>(current)], "the value field");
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
