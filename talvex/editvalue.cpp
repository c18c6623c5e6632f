// The value editor and the checks of each type code. A value is only let through when
// AutoCAD will read it as the right kind, so no change is lost when the script runs.
#include "talvex/editvalue.h"

#include "talvex/catalogue.h"
#include "talvex/numbers.h"
#include "textwindows/inptwind.h"
#include "textwindows/wind_rez.h"

const StoredForm* StoredValueForm = nullptr;

bool ValuePasses(const std::string& type_code, const std::string& value) {
  if (value.empty()) return false;
  const std::string& allowed = AllowedCharacters(type_code);
  if (!allowed.empty() && value.find_first_not_of(allowed) != std::string::npos) return false;
  const long highest = IntegerTypeHighest(type_code);
  if (highest >= 0) return AutoLispInteger(value, highest).has_value();
  if (type_code == "R") return AutoLispReal(value, true).has_value();
  if (type_code == "RP") return AutoLispReal(value, false).has_value();
  if (type_code == "P") return AutoLispPoint(value).has_value();
  return true;
}

bool RowTakes(int16_t row, const std::string& value) {
  const std::string& type_code = RowType[row];
  return IsWritableType(type_code) && ValuePasses(type_code, value) &&
         (StoredValueForm == nullptr || StoredValueForm->fits(row, value));
}

void TakeRowValue(int16_t row, const std::string& value) {
  if (value != RowValue[row]) RowChanged[row] = 1;
  RowValue[row] = value;
}

namespace {

// A value longer than the field can only be replaced whole: editing it in the field would
// drop what the field cannot show.
constexpr const char* LongerValueMessage = "The value is longer than the field: type a new one to replace it whole.";

}  // namespace

void ShowMessage(const std::string& text) {
  std::string answer;
  int16_t message_row = 100;
  int16_t message_column = 100;
  kit::MessageBox(text, "", answer, message_row, message_column, 87, 22);
}

bool EDITVALUE(int16_t row) {
  const std::string caption = "@" + RowName[row];
  const std::string& type_code = RowType[row];
  if (type_code == "RO") {
    ShowMessage(RowName[row] + " is a read-only variable.");
    return false;
  }
  // Esc is always a way out, and so is Enter on a field the user has not changed: they
  // leave the variable as it was before this edit, whatever was typed or refused meanwhile.
  // Only Enter with a changed value that fails opens the window again, on the failed text.
  std::string value = StoredValueForm != nullptr ? StoredValueForm->edit_text(row) : RowValue[row];
  for (;;) {
    int16_t accepted = kit::InputLeft;
    kit::InputWindow(caption, "a", 100, 100, 20, 87, AllowedCharacters(type_code), value, accepted, 122);
    if (accepted == kit::InputLeft) return true;
    if (accepted == kit::InputLongerValue) {
      ShowMessage(LongerValueMessage);
      continue;
    }
    if (RowTakes(row, value)) break;
  }
  TakeRowValue(row, value);
  return true;
}
