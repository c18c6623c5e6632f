// LOADVALUES on arbitrary talvex.dat bytes. What it takes is compared with a plain reading
// of the same bytes: the first 114 lines, a CR before the LF dropped, a last line without
// LF counted when it is not empty; fewer lines or a line over MaxValueLength is refused,
// and a refusal leaves every table as it was.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_targets.h"
#include "talvex/catalogue.h"
#include "talvex/fatal.h"
#include "talvex/values.h"

namespace {

std::optional<std::vector<std::string>> PlainReading(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() < static_cast<std::size_t>(VariableCount) && start < bytes.size()) {
    const std::size_t newline = bytes.find('\n', start);
    std::string line = bytes.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    start = newline == std::string::npos ? bytes.size() : newline + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MaxValueLength) return std::nullopt;
    lines.push_back(std::move(line));
  }
  if (lines.size() < static_cast<std::size_t>(VariableCount)) return std::nullopt;
  return lines;
}

// The edit form of a point as the loader printed it: the outer characters go, blanks
// become commas.
std::string PointEditForm(const std::string& printed) {
  if (printed.size() < 2) return {};
  std::string edit = printed.substr(1, printed.size() - 2);
  std::replace(edit.begin(), edit.end(), ' ', ',');
  return edit;
}

}  // namespace

int FuzzValues(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const InFuzzFolder folder;
  WriteFuzzFile("talvex.dat", bytes);

  // Tables that differ from anything a load leaves, to see that a refusal touches nothing.
  ResetTables();
  for (std::size_t row = 0; row < RowValue.size(); ++row) {
    RowValue[row] = "before " + std::to_string(row);
    RowName[row] = "name " + std::to_string(row);
    RowType[row] = "T";
    RowChanged[row] = static_cast<int16_t>(row % 2);
  }
  const auto values = RowValue;
  const auto names = RowName;
  const auto types = RowType;
  const auto changed = RowChanged;

  const std::optional<std::vector<std::string>> expected = PlainReading(bytes);
  bool refused = false;
  std::string message;
  try {
    LOADVALUES();
  } catch (const FatalError& error) {
    refused = true;
    message = error.what();
  }

  FUZZ_CHECK(refused == !expected.has_value(),
            refused ? "LOADVALUES refused a file of 114 good lines: " + message
                    : "LOADVALUES took a file it must refuse");
  if (refused) {
    FUZZ_CHECK(message.rfind("talvex.dat: ", 0) == 0 && message.find('\n') == std::string::npos,
              "the refusal is not one line naming talvex.dat: " + message);
    FUZZ_CHECK(RowValue == values && RowName == names && RowType == types && RowChanged == changed,
              "a refused talvex.dat changed the tables");
    return 0;
  }
  for (int16_t row = 1; row <= MenuRowCount; ++row) {
    FUZZ_CHECK(RowName[row] == MenuText[static_cast<std::size_t>(row - 1)] &&
                  RowValue[row] == values[static_cast<std::size_t>(row)],
              "menu row " + std::to_string(row) + " is not the menu's");
  }
  for (int16_t k = 1; k <= VariableCount; ++k) {
    const int16_t row = k + MenuRowCount;
    const CatalogueEntry& entry = Catalogue[static_cast<std::size_t>(k - 1)];
    const std::string& line = (*expected)[static_cast<std::size_t>(k - 1)];
    const std::string want = entry.type_code == "P" ? PointEditForm(line) : line;
    FUZZ_CHECK(RowName[row] == entry.name && RowType[row] == entry.type_code,
              "row " + std::to_string(row) + " is not catalogue entry " + std::to_string(k));
    FUZZ_CHECK(RowValue[row] == want, "row " + std::to_string(row) + " holds \"" + RowValue[row] +
                                         "\" for line \"" + line + "\"");
    FUZZ_CHECK(RowChanged[row] == changed[static_cast<std::size_t>(row)],
              "LOADVALUES touched a changed flag");
  }
  return 0;
}
