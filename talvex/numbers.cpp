// The number forms of the update script and the ranges the value editor keeps to.
#include "talvex/numbers.h"

#include <charconv>
#include <system_error>

namespace {

// The digits from `first` on without their leading zeros, "0" when nothing else is left.
std::string WithoutLeadingZeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::optional<std::string> AutoLispInteger(const std::string& text, long highest) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
  }
  const std::string digits = WithoutLeadingZeros(text);
  // Six digits hold every 16-bit value; more can only be out of range, and need no
  // arithmetic that could overflow.
  if (digits.size() > 6 || std::stol(digits) > highest) return std::nullopt;
  return digits;
}

std::optional<std::string> AutoLispReal(const std::string& text, bool minus_allowed) {
  std::size_t i = 0;
  const bool negative = minus_allowed && !text.empty() && text[0] == '-';
  if (negative) i = 1;
  const std::size_t period = text.find('.', i);
  const std::string whole = text.substr(i, period == std::string::npos ? std::string::npos : period - i);
  const std::string fraction = period == std::string::npos ? "" : text.substr(period + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (const std::string* part : {&whole, &fraction}) {
    for (char c : *part) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  std::string form = negative ? "-" : "";
  form.append(WithoutLeadingZeros(whole)).append(".").append(fraction.empty() ? "0" : fraction);
  // from_chars, unlike strtod, reads a period whatever the locale, and says when the
  // number is beyond a double.
  double value = 0;
  const auto [end, error] = std::from_chars(form.data(), form.data() + form.size(), value);
  if (error != std::errc() || end != form.data() + form.size()) return std::nullopt;
  return form;
}

std::optional<std::string> AutoLispPoint(const std::string& text) {
  std::string list = "(";
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const auto coordinate =
        AutoLispReal(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), true);
    if (!coordinate || ++parts > 3) return std::nullopt;
    if (parts > 1) list += ' ';
    list += *coordinate;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts < 2) return std::nullopt;
  return list + ")";
}

long IntegerTypeHighest(const std::string& type_code) {
  if (type_code == "IP") return LargestInteger;
  if (type_code.size() == 2 && type_code[0] == 'I' && type_code[1] >= '1' && type_code[1] <= '8') {
    return type_code[1] - '0';
  }
  return -1;
}
