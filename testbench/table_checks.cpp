// The checker's checks of the row tables between two waits in the main list: names and
// types as loaded, menu rows unchanged, flags and values changed only by an edit that
// passes, and the script END would write for them.
#include <algorithm>
#include <string>

#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "testbench/finding.h"
#include "testbench/checked_run.h"

namespace testbench {

namespace {

std::string Row(int row) { return "row " + std::to_string(row); }

}  // namespace

bool CheckedRun::TablesAsPassed() const {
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

void CheckedRun::KeepPassed() {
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
void CheckedRun::CheckTables() {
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

}  // namespace testbench
