// LOADVALUES on arbitrary talvex.dat bytes. What it takes is compared with a plain reading
// of the same bytes: the first 114 lines, a CR before the LF dropped, a last line without
// LF counted when it is not empty; fewer lines or a line over MaxValueLength is refused,
// and a refusal leaves every table as it was.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "talvex/catalogue.h"
#include "talvex/fatal.h"
#include "talvex/values.h"
#include "testbench/fuzz_folder.h"
#include "testbench/same_text.h"

namespace {

// The lines of `bytes` into `lines`, whose room is kept from run to run; false when the
// file must be refused.
bool PlainReading(std::string_view bytes, std::vector<std::string_view>& lines) {
  lines.clear();
  lines.reserve(static_cast<std::size_t>(VariableCount));
  std::size_t start = 0;
  while (lines.size() < static_cast<std::size_t>(VariableCount) && start < bytes.size()) {
    const std::size_t newline = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    start = newline == std::string_view::npos ? bytes.size() : newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > MaxValueLength) return false;
    lines.push_back(line);
  }
  return lines.size() == static_cast<std::size_t>(VariableCount);
}

// The edit form of a point as the loader printed it: the outer characters go, blanks
// become commas.
std::string PointEditForm(std::string_view printed) {
  if (printed.size() < 2) return {};
  std::string edit(printed.substr(1, printed.size() - 2));
  std::replace(edit.begin(), edit.end(), ' ', ',');
  return edit;
}

struct Tables {
  std::array<std::string, LastRow + 1> values, names, types;
  std::array<int16_t, LastRow + 1> changed;
};

// The row tables as they stand before each load; made once.
const Tables& TablesBefore() {
  static const Tables tables = [] {
    Tables t;
    for (std::size_t row = 0; row < t.values.size(); ++row) {
      t.values[row] = "before " + std::to_string(row);
      t.names[row] = "name " + std::to_string(row);
      t.types[row] = "T";
      t.changed[row] = static_cast<int16_t>(row % 2);
    }
    return t;
  }();
  return tables;
}

// `table` made to hold `before` again, writing only the strings that differ or whose
// characters a long value moved out of their own bytes: those are made anew, as short
// strings hold their characters.
template <typename Table>
void Restore(Table& table, const Table& before) {
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (!testbench::SameText(table[row], before[row])) {
      table[row] = before[row];
      if (testbench::HeldElsewhere(table[row])) std::string(before[row]).swap(table[row]);
    }
  }
}

// The string tables' own bytes as they stood when they last held TablesBefore(), taken only
// where every string held its characters in its own bytes: while the bytes are the same,
// so are the tables, and a refused load (the usual run) is seen to have left them with
// three compares of their bytes instead of one per string.
class KeptTables {
 public:
  // The tables made to hold `before` again, and their bytes kept.
  void restore(const Tables& before) {
    Restore(RowValue, before.values);
    Restore(RowName, before.names);
    Restore(RowType, before.types);
    keep();
  }

  // Whether the tables certainly still hold what they held when kept; false may still
  // mean they do.
  bool hold() const {
    return valid_ && testbench::SameBytes(RowValue, values_) && testbench::SameBytes(RowName, names_) &&
           testbench::SameBytes(RowType, types_);
  }

 private:
  void keep() {
    testbench::KeepBytes(RowValue, values_);
    testbench::KeepBytes(RowName, names_);
    testbench::KeepBytes(RowType, types_);
    valid_ = std::none_of(RowValue.begin(), RowValue.end(), testbench::HeldElsewhere) &&
             std::none_of(RowName.begin(), RowName.end(), testbench::HeldElsewhere) &&
             std::none_of(RowType.begin(), RowType.end(), testbench::HeldElsewhere);
  }

  testbench::OwnBytes<decltype(RowValue)> values_{};
  testbench::OwnBytes<decltype(RowName)> names_{};
  testbench::OwnBytes<decltype(RowType)> types_{};
  bool valid_ = false;
};

}  // namespace

int FuzzValues(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const testbench::InFuzzFolder folder;
  testbench::WriteFuzzFile("talvex.dat", bytes);

  // Tables that differ from anything a load leaves, to see that a refusal touches nothing.
  // These four are all a load reads or writes besides the subject index, which it only
  // fills from the catalogue: they are set whole, with no reset before.
  const Tables& before = TablesBefore();
  static KeptTables kept;
  if (!kept.hold()) kept.restore(before);
  RowChanged = before.changed;
  const auto& values = before.values;
  const auto& names = before.names;
  const auto& types = before.types;
  const auto& changed = before.changed;

  static std::vector<std::string_view> expected;
  const bool acceptable = PlainReading(bytes, expected);
  bool refused = false;
  std::string message;
  try {
    LOADVALUES();
  } catch (const FatalError& error) {
    refused = true;
    message = error.what();
  }

  FUZZ_CHECK(refused == !acceptable,
            refused ? "LOADVALUES refused a file of 114 good lines: " + message
                    : "LOADVALUES took a file it must refuse");
  if (refused) {
    FUZZ_CHECK(message.rfind("talvex.dat: ", 0) == 0 && message.find('\n') == std::string::npos,
              "the refusal is not one line naming talvex.dat: " + message);
    FUZZ_CHECK((kept.hold() || (testbench::SameTexts(RowValue, values) && testbench::SameTexts(RowName, names) &&
                                testbench::SameTexts(RowType, types))) &&
                   RowChanged == changed,
               "a refused talvex.dat changed the tables");
    return 0;
  }
  for (int16_t row = 1; row <= MenuRowCount; ++row) {
    FUZZ_CHECK(testbench::SameText(RowName[row], MenuText[static_cast<std::size_t>(row - 1)]) &&
                   testbench::SameText(RowValue[row], values[static_cast<std::size_t>(row)]),
               "menu row " + std::to_string(row) + " is not the menu's");
  }
  for (int16_t k = 1; k <= VariableCount; ++k) {
    const int16_t row = k + MenuRowCount;
    const CatalogueEntry& entry = Catalogue[static_cast<std::size_t>(k - 1)];
    const std::string_view line = expected[static_cast<std::size_t>(k - 1)];
    FUZZ_CHECK(testbench::SameText(RowName[row], entry.name) && testbench::SameText(RowType[row], entry.type_code),
               "row " + std::to_string(row) + " is not catalogue entry " + std::to_string(k));
    FUZZ_CHECK(
        entry.type_code == "P" ? testbench::SameText(RowValue[row], PointEditForm(line))
                               : testbench::SameText(RowValue[row], line),
        "row " + std::to_string(row) + " holds \"" + RowValue[row] + "\" for line \"" + std::string(line) + "\"");
    FUZZ_CHECK(RowChanged[row] == changed[static_cast<std::size_t>(row)],
              "LOADVALUES touched a changed flag");
  }
  // Back as before at once, so that the strings this load made are let go in the run that
  // made them: libFuzzer runs again any input whose run keeps more than it lets go, to
  // look for a leak.
  kept.restore(before);
  return 0;
}
