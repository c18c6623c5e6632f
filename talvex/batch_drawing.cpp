// The batch options' drawings, through the reader and writer of talvex/dxf.h.
#include "talvex/batch_drawing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "talvex/catalogue.h"
#include "talvex/drawing.h"
#include "talvex/dxf.h"
#include "talvex/editvalue.h"

namespace {

using State = DxfValue::State;

// The drawing whose rows were filled last, for RowTakes.
const DxfDrawing* Filled = nullptr;

std::size_t Index(int16_t row) { return static_cast<std::size_t>(row - FirstVariableRow); }

std::string EditText(int16_t row) { return RowValue[row]; }
bool Fits(int16_t row, const std::string& value) { return DxfValueFits(*Filled, Index(row), value); }

constexpr StoredForm BatchForm{EditText, Fits};

}  // namespace

BatchDrawing::BatchDrawing(const std::string& path) : drawing_(std::make_unique<DxfDrawing>(ReadDxf(path))) {}
BatchDrawing::~BatchDrawing() {
  if (Filled == drawing_.get()) {
    Filled = nullptr;
    StoredValueForm = nullptr;
  }
}
BatchDrawing::BatchDrawing(BatchDrawing&&) noexcept = default;
BatchDrawing& BatchDrawing::operator=(BatchDrawing&&) noexcept = default;

const std::string& BatchDrawing::Path() const { return drawing_->path; }

bool BatchDrawing::IsBinary() const { return drawing_->form == DxfForm::Binary; }

void BatchDrawing::FillRows() const {
  ResetTables();
  FillCatalogueTables();
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    const DxfValue& value = drawing_->values[Index(row)];
    if (value.state == State::Present) RowValue[row] = value.text;
    if (!value.Settable()) RowType[row] = "RO";
  }
  Filled = drawing_.get();
  StoredValueForm = &BatchForm;
}

const char* BatchDrawing::Kept(int16_t k) const {
  const DxfValue& value = drawing_->values[static_cast<std::size_t>(k - 1)];
  switch (value.state) {
    case State::NotStored: return "not stored";
    case State::Dropped: return "not in this release's drawings";
    case State::Absent:
    case State::Missing: return "not in this file";
    case State::Present: break;
  }
  // An R10 drawing keeps the viewport's settings in its HEADER.
  return drawing_->version == "AC1006" ? "header" : KeptInDrawings(k);
}

std::string BatchDrawing::StoredRule(int16_t k) const {
  switch (drawing_->values[static_cast<std::size_t>(k - 1)].kind) {
    case DxfKind::Text: return "printable characters that this drawing's encoding holds, at most 255 bytes of them";
    case DxfKind::Point2: return "a point of two coordinates in this drawing";
    case DxfKind::Point3: return "a point of three coordinates in this drawing";
    default: return "";
  }
}

std::string BatchDrawing::WriteRefusal() const {
  struct stat st {};
  if (::stat(drawing_->path.c_str(), &st) != 0) return std::strerror(errno);
  // A file marked read-only stays so for root too, who may write any file.
  if ((st.st_mode & 0222) == 0 || ::access(drawing_->path.c_str(), W_OK) != 0) return "read-only; nothing written";
  // What else the reader found would be lost by a new file: hard links, the owner.
  if (!drawing_->read_only.empty()) return drawing_->read_only + "; nothing written";
  return "";
}

const std::string& BatchDrawing::HeldText() const { return drawing_->prefix; }

std::string BatchDrawing::EditedText() const { return EditedPrefix(*drawing_, ChangedDrawingRows()); }

std::string BatchDrawing::LinesAfter(std::size_t lines) const {
  std::string text;
  const int fd = ::open(drawing_->path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return text;
  // A value line is no longer than DxfMaxLine; what is read beyond is cut off.
  text.resize(lines * (DxfMaxLine + 2));
  const ssize_t got = ::pread(fd, text.data(), text.size(), static_cast<off_t>(drawing_->prefix.size()));
  ::close(fd);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::size_t end = 0;
  for (std::size_t n = 0; n < lines && end < text.size(); ++n) {
    const std::size_t newline = text.find('\n', end);
    end = newline == std::string::npos ? text.size() : newline + 1;
  }
  text.resize(end);
  return text;
}

void BatchDrawing::Write(const std::string& edited) const { WriteDxf(*drawing_, edited); }

const char* KeptInDrawings(int16_t k) {
  switch (DxfTable[static_cast<std::size_t>(k - 1)].place) {
    case DxfPlace::Header: return "header";
    case DxfPlace::Viewport: return "viewport";
    case DxfPlace::Configuration:
    case DxfPlace::Session: break;
  }
  return "not stored";
}
