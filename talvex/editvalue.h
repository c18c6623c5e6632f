// The value editor: a variable picked a second time gets an input window, reopened until
// its value is one AutoCAD reads as the variable's kind; a read-only variable gets a message.
#pragma once

#include <cstdint>
#include <string>

// Edits the value of row `row` (12-125). Enter with a value that fails its checks opens the
// window again on that text; Esc ends the edit with the row's value and changed flag as
// they were before it. Returns false for a read-only variable, whose message was shown
// instead: the main loop then begins its next pass at once.
bool EDITVALUE(int16_t row);

// While a drawing file is open, its own rules on top of the type codes': the text an edit
// of a row starts from, and whether a value that passes its type code's checks can be
// stored there. Null, the default: talvex.dat's rules alone.
struct StoredForm {
  std::string (*edit_text)(int16_t row);
  bool (*fits)(int16_t row, const std::string& value);
};
extern const StoredForm* StoredValueForm;

// Whether `value` passes the checks of its type code.
bool ValuePasses(const std::string& type_code, const std::string& value);

// Whether the editing window takes `value` for row `row`: its type code's checks, and where
// a drawing is open, whether the file can store it. A read-only row takes none.
bool RowTakes(int16_t row, const std::string& value);

// Stores a value the row takes, as the editing window's Enter does: the row is marked
// changed when the value differs from the one it had.
void TakeRowValue(int16_t row, const std::string& value);

// A one-line message in the value editor's colours; any key closes it.
void ShowMessage(const std::string& text);
