// The drawing file reader on arbitrary bytes, ASCII or binary, handed in pieces of varying
// size. A file it takes must hold what it says: the prefix is the file's start, every value
// line lies in it, no change gives the prefix back, and with every variable it can set
// changed, the new prefix and the rest of the file read again to exactly the new values, the
// others as they were.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "talvex/catalogue.h"
#include "talvex/dxf.h"

namespace {

// The value given to each kind, and what a reading of it gives back.
struct Probe {
  const char* value;
  const char* read_back;
};

Probe ProbeOf(DxfKind kind) {
  switch (kind) {
    case DxfKind::Integer:
    case DxfKind::ViewBit: return {"1", "1"};
    case DxfKind::Real: return {".5", "0.5"};
    case DxfKind::Angle: return {"90", "90.0"};
    case DxfKind::Point2: return {"1,-2", "1.0,-2.0"};
    case DxfKind::Point3: return {"1,2,3", "1.0,2.0,3.0"};
    case DxfKind::Text: return {"x", "x"};
    case DxfKind::None: break;
  }
  return {nullptr, nullptr};
}

// The bytes in pieces of 1 to 64, their sizes taken from the bytes themselves, so that a
// line or a pair runs across the pieces' ends.
DxfDrawing Parse(std::string_view bytes) {
  std::size_t given = 0;
  return ParseDxf("fuzz.dxf", [&](std::string& into, std::size_t room) -> std::size_t {
    if (given >= bytes.size()) return 0;
    std::size_t piece = 1 + static_cast<unsigned char>(bytes[given]) % 64;
    piece = std::min({piece, room, bytes.size() - given});
    into.append(bytes.substr(given, piece));
    given += piece;
    return piece;
  });
}

}  // namespace

int FuzzDxf(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DxfDrawing drawing;
  try {
    drawing = Parse(bytes);
  } catch (const FatalError&) {
    return 0;
  }
  FUZZ_CHECK(bytes.substr(0, drawing.prefix.size()) == drawing.prefix, "the prefix is not the file's start");
  FUZZ_CHECK(drawing.header_end <= drawing.prefix.size(), "the header ends after the prefix");
  for (const DxfValue& value : drawing.values) {
    for (const DxfValue::Span& line : value.lines) {
      FUZZ_CHECK(line.offset + line.length <= drawing.prefix.size(), "a value line outside the prefix");
      if (drawing.form == DxfForm::Ascii) {
        FUZZ_CHECK(drawing.prefix.find('\n', line.offset) >= line.offset + line.length, "a value line across a line end");
      }
    }
  }
  FUZZ_CHECK(EditedPrefix(drawing, {}) == drawing.prefix, "no change changed the prefix");

  std::vector<DxfChange> changes;
  for (std::size_t k = 0; k < drawing.values.size(); ++k) {
    const DxfValue& value = drawing.values[k];
    if (!value.Settable() || ProbeOf(value.kind).value == nullptr) continue;
    const std::string probe = ProbeOf(value.kind).value;
    FUZZ_CHECK(DxfValueFits(drawing, k, probe), "a probe value does not fit " + std::string(DxfTable[k].name));
    changes.push_back({k, probe});
  }
  const std::string edited = EditedPrefix(drawing, changes) + std::string(bytes.substr(drawing.prefix.size()));
  DxfDrawing again;
  try {
    again = Parse(edited);
  } catch (const FatalError& error) {
    throw testbench::FuzzFinding(std::string("the written file is refused: ") + error.what());
  }
  std::size_t next_change = 0;
  for (std::size_t k = 0; k < drawing.values.size(); ++k) {
    const bool changed = next_change < changes.size() && changes[next_change].index == k;
    const std::string name(DxfTable[k].name);
    if (changed) {
      ++next_change;
      FUZZ_CHECK(again.values[k].state == DxfValue::State::Present, name + " is not in the written file");
      FUZZ_CHECK(again.values[k].text == ProbeOf(drawing.values[k].kind).read_back,
                 name + " reads back as " + again.values[k].text);
    } else {
      FUZZ_CHECK(again.values[k].state == drawing.values[k].state && again.values[k].text == drawing.values[k].text,
                 name + " changed without an edit");
    }
  }
  return 0;
}
