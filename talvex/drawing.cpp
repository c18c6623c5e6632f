// The open drawing, its rows and its END.
#include "talvex/drawing.h"

#include <optional>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/dxf.h"
#include "talvex/editvalue.h"

namespace {

std::optional<DxfDrawing> Drawing;

constexpr const char* NotInFile = "not in this file";
constexpr const char* NotStored = "not stored in a drawing";
constexpr const char* Dropped = "not in this release's drawings";

std::size_t Index(int16_t row) { return static_cast<std::size_t>(row - FirstVariableRow); }

// A variable the file lacks starts empty, not from "not in this file"; any other from the
// value as it now stands, an earlier edit's included.
std::string EditText(int16_t row) {
  const bool absent = Drawing->values[Index(row)].state == DxfValue::State::Absent;
  return absent && RowChanged[row] == 0 ? std::string() : RowValue[row];
}

// A text the file's encoding cannot hold says why before the window reopens.
bool Fits(int16_t row, const std::string& value) {
  std::string why;
  if (DxfValueFits(*Drawing, Index(row), value, &why)) return true;
  if (Drawing->values[Index(row)].kind == DxfKind::Text) ShowMessage(why.substr(0, 70));
  return false;
}

constexpr StoredForm DrawingForm{EditText, Fits};

// The file's name without its folder, shortened to `room` characters around a "~".
std::string ShortName(std::size_t room) {
  const std::string& path = Drawing->path;
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() <= room) return name;
  const std::size_t tail = room / 2;
  return name.substr(0, room - tail - 1) + "~" + name.substr(name.size() - tail);
}

}  // namespace

std::string OpenDrawing(const std::string& path) {
  CloseDrawing();
  try {
    Drawing = ReadDxf(path);
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

bool DrawingIsOpen() { return Drawing.has_value(); }

void LOADDRAWING() {
  FillCatalogueTables();
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    const DxfValue& value = Drawing->values[Index(row)];
    switch (value.state) {
      case DxfValue::State::NotStored: RowValue[row] = NotStored; break;
      case DxfValue::State::Dropped: RowValue[row] = Dropped; break;
      case DxfValue::State::Missing:
      case DxfValue::State::Absent: RowValue[row] = NotInFile; break;
      case DxfValue::State::Present:
        // A text the editor cannot show says why, in its place.
        RowValue[row] = value.note.empty() ? value.text : value.note;
        break;
    }
    if (!value.Settable()) RowType[row] = "RO";
  }
  StoredValueForm = &DrawingForm;
}

std::string SaveQuestion() {
  // The box holds 28 characters: "Save to " and " ?" leave 18 for the name.
  return "Save to " + ShortName(18) + " ?";
}

std::string DrawingHelpNote(int16_t row) {
  if (!Drawing || row < FirstVariableRow || row > LastRow) return "";
  if (Drawing->values[Index(row)].state != DxfValue::State::Dropped) return "";
  const std::string_view until = DxfTable[Index(row)].until;
  return std::string("Not stored in ") + (until < "AC1012" ? "R13" : "2000") + " and later drawings such as this one.";
}

bool DrawingIsReadOnly() { return Drawing.has_value() && !Drawing->read_only.empty(); }

void SHOWDRAWINGNOTE() {
  if (DrawingIsReadOnly()) ShowMessage((ShortName(20) + " is read-only: " + Drawing->read_only).substr(0, 70));
}

void NOTHINGTOSAVE() { ShowMessage((ShortName(20) + " is read-only: nothing can be written").substr(0, 70)); }

std::vector<DxfChange> ChangedDrawingRows() {
  std::vector<DxfChange> changes;
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    if (RowChanged[row] == 1 && IsWritableType(RowType[row])) changes.push_back({Index(row), RowValue[row]});
  }
  return changes;
}

bool SAVEDRAWING() {
  try {
    SaveDxf(*Drawing, ChangedDrawingRows());
  } catch (const FatalError& error) {
    std::string reason = error.what();
    if (reason.compare(0, Drawing->path.size() + 2, Drawing->path + ": ") == 0) reason.erase(0, Drawing->path.size() + 2);
    ShowMessage((ShortName(20) + ": " + reason).substr(0, 70));
    return false;
  }
  return true;
}

void CloseDrawing() {
  Drawing.reset();
  StoredValueForm = nullptr;
}
