// The value editor and the checks of each type code. A value is only let through when
// AutoCAD will read it as the right kind, so no change is lost when the script runs.
#include "talvex/editvalue.h"

#include "talvex/catalogue.h"
#include "talvex/numbers.h"
#include "windows/inptwind.h"
#include "windows/wind_rez.h"

bool ValuePasses(const std::string& type_code, const std::string& value) {
  if (value.empty()) return false;
  const std::string& allowed = AllowedCharacters(type_code);
  if (!allowed.empty() && value.find_first_not_of(allowed) != std::string::npos) return false;
  const long highest = IntegerTypeHighest(type_code);
  if (highest >= 0) return AutoLispInteger(value, 0, highest).has_value();
  if (type_code == "R") return AutoLispReal(value, true).has_value();
  if (type_code == "RP") return AutoLispReal(value, false).has_value();
  if (type_code == "P") return AutoLispPoint(value).has_value();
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
  std::string value = RowValue[row];
  for (;;) {
    int16_t accepted = 0;
    InputWindow(caption, "a", 100, 100, 20, 87, AllowedCharacters(type_code), value, accepted, 122);
    if (accepted == 0) return true;
    if (ValuePasses(type_code, value)) break;
  }
  if (value != RowValue[row]) RowChanged[row] = 1;
  RowValue[row] = value;
  return true;
}
