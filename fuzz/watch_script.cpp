// The update script check: the script's lines, and each setvar's argument read back as
// AutoLISP reads it.
#include "fuzz/watch_script.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/script.h"
#include "tests/expected_script.h"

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

// A number as AutoLISP reads it: a sign or none, digits, then a period and digits or
// none, then an exponent or none; a period with no digit before it is no number to it.
// Its value, and whether it is an integer (no period, no exponent).
struct LispNumber {
  double value = 0;
  bool integer = true;
};

std::optional<LispNumber> ReadLispNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (!digits()) return std::nullopt;
  LispNumber number;
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits();
    number.integer = false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (!digits()) return std::nullopt;
    number.integer = false;
  }
  if (i != text.size()) return std::nullopt;
  number.value = std::strtod(std::string(text).c_str(), nullptr);
  return number;
}

// The numbers of a value as the program takes them: one, or a point's coordinates
// between commas.
std::vector<double> ValueNumbers(const std::string& value) {
  std::vector<double> numbers;
  for (std::size_t at = 0;;) {
    const std::size_t comma = std::min(value.find(',', at), value.size());
    numbers.push_back(std::strtod(value.substr(at, comma - at).c_str(), nullptr));
    if (comma == value.size()) return numbers;
    at = comma + 1;
  }
}

// The numbers an argument passes to setvar, read back as AutoLISP reads them: a number,
// a quoted list of numbers for a point, (* number factor) for an angle in degrees; none
// when it is not one of those. `integer` is false when one of them is not an integer.
std::optional<std::vector<double>> ReadArgument(std::string_view argument, bool point, bool angle, bool& integer) {
  constexpr std::string_view ToRadians = " 0.017453292519943295)";
  if (point) {
    if (argument.size() < 3 || argument.substr(0, 2) != "'(" || argument.back() != ')') return std::nullopt;
    argument = argument.substr(2, argument.size() - 3);
  } else if (angle) {
    if (argument.substr(0, 3) != "(* " || argument.size() < 3 + ToRadians.size() ||
        argument.substr(argument.size() - ToRadians.size()) != ToRadians) {
      return std::nullopt;
    }
    argument = argument.substr(3, argument.size() - 3 - ToRadians.size());
  }
  std::vector<double> numbers;
  integer = true;
  for (std::size_t at = 0;;) {
    const std::size_t space = std::min(argument.find(' ', at), argument.size());
    const std::optional<LispNumber> number = ReadLispNumber(argument.substr(at, space - at));
    if (!number || (!point && space != argument.size())) return std::nullopt;
    numbers.push_back(number->value);
    integer = integer && number->integer;
    if (space == argument.size()) return numbers;
    at = space + 1;
  }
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
  // A number is read back, not written again: what AutoLISP reads must be the value's.
  bool integer = true;
  const std::optional<std::vector<double>> numbers = ReadArgument(argument, type == "P", IsAngleVariable(name), integer);
  FUZZ_CHECK(numbers.has_value(), what() + ": the argument is not a number AutoLISP reads");
  FUZZ_CHECK(*numbers == ValueNumbers(value), what() + ": the argument does not read as \"" + value + "\"");
  FUZZ_CHECK(integer || type[0] != 'I', what() + ": an integer variable is given a real");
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
