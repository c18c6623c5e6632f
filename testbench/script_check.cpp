// The update script check: the script's lines, and each setvar's argument read back as
// AutoLISP reads it.
#include "testbench/script_check.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/script.h"
#include "testbench/expected_script.h"
#include "testbench/finding.h"

namespace testbench {

namespace {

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

}  // namespace testbench
