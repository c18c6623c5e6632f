// The value editor and the checks of each type code. A value is only let through when
// AutoCAD will read it as the right kind, so no change is lost when the script runs.
#include "talvex/editvalue.h"

#include <algorithm>

#include "talvex/catalogue.h"
#include "windows/inptwind.h"
#include "windows/wind_rez.h"

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of any length, leading zeros allowed, compared without overflow.
bool WholeNumberAtMost(const std::string& value, char limit) {
  if (!AllDigits(value)) return false;
  const size_t first = value.find_first_not_of('0');
  if (first == std::string::npos) return true;
  return value.size() - first == 1 && value[first] <= limit;
}

// One decimal number: an optional minus, digits with at most one period, one digit at least.
bool DecimalNumber(const std::string& s, bool minus_allowed) {
  size_t i = 0;
  if (minus_allowed && i < s.size() && s[i] == '-') ++i;
  int digits = 0;
  int periods = 0;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.') {
      if (++periods > 1) return false;
    } else {
      return false;
    }
  }
  return digits > 0;
}

bool Point(const std::string& s) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    const std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!DecimalNumber(part, true)) return false;
    ++parts;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts == 2 || parts == 3;
}

}  // namespace

const StoredForm* StoredValueForm = nullptr;

bool ValuePasses(const std::string& type_code, const std::string& value) {
  if (value.empty()) return false;
  const std::string& allowed = AllowedCharacters(type_code);
  if (!allowed.empty() && value.find_first_not_of(allowed) != std::string::npos) return false;
  if (type_code.size() == 2 && type_code[0] == 'I' && type_code[1] >= '1' && type_code[1] <= '8') {
    return WholeNumberAtMost(value, type_code[1]);
  }
  if (type_code == "IP") return AllDigits(value);
  if (type_code == "R") return DecimalNumber(value, true);
  if (type_code == "RP") return DecimalNumber(value, false);
  if (type_code == "P") return Point(value);
  return true;
}

bool EDITVALUE(int16_t row) {
  const std::string caption = "@" + RowName[row];
  const std::string& type_code = RowType[row];
  if (type_code == "RO") {
    std::string answer;
    int16_t message_row = 100;
    int16_t message_column = 100;
    MessageBox(RowName[row] + " is a read-only variable.", "", answer, message_row, message_column, 87, 22);
    return false;
  }
  // Esc is always a way out: it leaves the variable as it was before this edit, whatever
  // was typed or refused meanwhile and whatever the window's trimming and cut to its
  // width would make of the old value. Only Enter with a failing value opens the window
  // again, on the failed text.
  std::string value = StoredValueForm != nullptr ? StoredValueForm->edit_text(row) : RowValue[row];
  for (;;) {
    int16_t accepted = 0;
    InputWindow(caption, "a", 100, 100, 20, 87, AllowedCharacters(type_code), value, accepted, 122);
    if (accepted == 0) return true;
    if (ValuePasses(type_code, value) && (StoredValueForm == nullptr || StoredValueForm->fits(row, value))) break;
  }
  if (value != RowValue[row]) RowChanged[row] = 1;
  RowValue[row] = value;
  return true;
}
