// The new values' bytes in the file's own form: the checks of a value against the file, and
// the prefix with only the changed values replaced and the added variables put in.
#include <algorithm>
#include <cstdlib>

#include "talvex/dxf.h"
#include "talvex/dxf_releases.h"
#include "talvex/dxf_tags.h"
#include "talvex/dxf_text.h"
#include "talvex/numbers.h"

namespace {

using Kind = DxfKind;
using Place = DxfPlace;
using State = DxfValue::State;
using Span = DxfValue::Span;

constexpr long ViewModeUcsFollow = 8;
constexpr std::size_t MaxTextBytes = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Gives one part more than there are commas, empty parts included: "1,2" gives two, "1," gives "1"
// and "", and an empty value gives one empty part. DxfValueFits relies on this count to check
// points.
std::vector<std::string> Split(const std::string& value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    parts.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// A real as DXF wants it: a digit on both sides of its period, as AutoLISP wants it too.
// The value has passed its checks, so it reads as one.
std::string RealText(const std::string& value) { return AutoLispReal(value, true).value_or(value); }

// Drops leading zeros but keeps the last digit: "-007" becomes "-7" and "000" becomes "0".
std::string IntegerText(const std::string& value) {
  std::string_view digits = value;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // Appended piece by piece, which GCC's Release build does not mistake for an overlapping copy.
  std::string text;
  // A negative zero loses its sign, so "-0" is written as "0".
  if (negative && digits != "0") text += '-';
  return text.append(digits);
}

// `text` in the width of the line it replaces when that line was padded with leading blanks.
std::string Padded(const std::string& text, std::string_view old) {
  // With the old line "     7", six wide, the new text "12" becomes "    12". A text as wide as
  // the old line or wider is never cut, and a line without leading blanks gets none.
  if (old.empty() || !IsBlank(old.front()) || text.size() >= old.size()) return text;
  return std::string(old.size() - text.size(), ' ') + text;
}

// The old value of a group as text, whatever the form.
std::string OldText(const DxfDrawing& drawing, const Span& line) {
  const std::string_view raw = std::string_view(drawing.prefix).substr(line.offset, line.length);
  return drawing.form == DxfForm::Binary ? DxfBinaryText(line.code, raw) : std::string(DxfTrimmed(raw));
}

// A text in the file's encoding, or nothing with why.
std::optional<std::string> StoredText(const DxfDrawing& drawing, const std::string& value, std::string& why) {
  // Checked before the conversion, on the editor's bytes: in an ASCII file a line break inside a
  // value would end its line early and shift every group after it.
  if (std::any_of(value.begin(), value.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code < 32 || code == 127;
      })) {
    why = "a text of a drawing holds no control characters";
    return std::nullopt;
  }
  std::optional<std::string> stored = DxfTextFromEditor(drawing.version, drawing.encoding, value, why);
  // Counts the bytes as stored, not the characters typed: one written as \U+XXXX takes seven of
  // the 255.
  if (stored && stored->size() > MaxTextBytes) {
    why = "longer than the " + std::to_string(MaxTextBytes) + " bytes a drawing's text holds";
    return std::nullopt;
  }
  return stored;
}

// The new text of each value group of a variable: ASCII lines, or binary values' texts.
std::vector<std::string> ValueTexts(const DxfDrawing& drawing, Kind kind, const std::string& value,
                                    const std::vector<std::string>& old) {
  std::vector<std::string> texts;
  switch (kind) {
    case Kind::Integer: texts.push_back(IntegerText(value)); break;
    case Kind::ViewBit: {
      // The variable is a single bit of a stored number, so the old number is read first and its
      // other bits are kept. An added variable has no old number and starts from 0.
      long mode = old.empty() ? 0 : std::strtol(old[0].c_str(), nullptr, 10);
      // With an old number of 9, "0" gives 1 and "1" gives 9 again. Any value other than exactly
      // "0" sets the bit.
      mode = value == "0" ? (mode & ~ViewModeUcsFollow) : (mode | ViewModeUcsFollow);
      texts.push_back(std::to_string(mode));
      break;
    }
    case Kind::Text: {
      std::string why;
      const std::optional<std::string> stored = StoredText(drawing, value, why);
      // EditedPrefix has already passed the value through DxfValueFits, which makes this same
      // conversion, so a refusal normally surfaces there, with the variable's name.
      if (!stored) throw FatalError(drawing.path + ": " + why);
      texts.push_back(*stored);
      break;
    }
    case Kind::Real:
    case Kind::Angle: texts.push_back(RealText(value)); break;
    case Kind::Point2:
    case Kind::Point3:
      // One text for each coordinate, in the order of the value; EditedPrefix pairs them by
      // position with the stored lines or the group codes.
      for (const std::string& part : Split(value)) texts.push_back(RealText(part));
      break;
    case Kind::None: break;
  }
  return texts;
}

// A group code line as the file writes its 9 of $ACADVER: the digits end in the same column.
std::string CodeLine(const DxfDrawing& drawing, int code) {
  const std::string& sample = drawing.code_sample;
  // For the sample "  9 " one blank trails and the digits end at column 3, so code 70 gives " 70
  // ". If the sample holds only blanks or nothing, find_last_not_of returns npos, which plus one
  // wraps to 0, and all of it counts as trailing.
  const std::size_t trailing = sample.size() - std::min(sample.size(), sample.find_last_not_of(" \t") + 1);
  const std::size_t digits_end = sample.size() - trailing;
  const std::string digits = std::to_string(code);
  std::string line = digits.size() < digits_end ? std::string(digits_end - digits.size(), ' ') + digits : digits;
  return line + std::string(trailing, ' ');
}

// One whole group in the file's form.
std::string Group(const DxfDrawing& drawing, int code, const std::string& text) {
  if (drawing.form == DxfForm::Binary) {
    const bool string = DxfBinaryTypeOf(code) == DxfBinaryType::String;
    // DxfBinaryValue leaves the closing NUL of a string to its caller, and it is added here;
    // values of other types get none.
    return DxfBinaryCode(code, drawing.code_bytes) + DxfBinaryValue(code, text) + (string ? std::string(1, '\0') : "");
  }
  return CodeLine(drawing, code) + drawing.line_end + text + drawing.line_end;
}

}  // namespace

// Decides whether this drawing can store the value, without changing anything. `why` may be null
// and is written only on a refusal; an index past the values or a variable of kind None is refused
// with an empty reason.
bool DxfValueFits(const DxfDrawing& drawing, std::size_t index, const std::string& value, std::string* why) {
  std::string reason;
  const bool fits = [&] {
    if (index >= drawing.values.size()) return false;
    const DxfValue& stored = drawing.values[index];
    if (!stored.Settable()) {
      reason = stored.state == State::Dropped ? "not in this release's drawings"
               : !stored.note.empty()        ? stored.note
                                             : "read-only in this file";
      return false;
    }
    switch (stored.kind) {
      case Kind::Text: return StoredText(drawing, value, reason).has_value();
      case Kind::Integer:
      // The reason is set before the test and reaches the caller only if the test fails.
      case Kind::ViewBit: reason = "not an integer of 16 bits"; return DxfIsInteger(value);
      // Only the number of coordinates is checked here; whether each reads as a number is for
      // ValuePasses.
      case Kind::Point2: reason = "not a point of 2 coordinates"; return Split(value).size() == 2;
      case Kind::Point3: reason = "not a point of 3 coordinates"; return Split(value).size() == 3;
      case Kind::Real:
      case Kind::Angle: return true;
      case Kind::None: return false;
    }
    return false;
  }();
  if (!fits && why != nullptr) *why = reason;
  return fits;
}

// Builds the new prefix from the old one and leaves the drawing as it is. Changed values are
// gathered with their offsets in the old prefix, added groups in one string, and a single forward
// pass then joins them, so a new value may differ in length from the old without moving any other
// offset. A value that does not fit throws before anything is joined. Each variable may be named
// at most once in `changes`, since replacements must not overlap.
std::string EditedPrefix(const DxfDrawing& drawing, const std::vector<DxfChange>& changes) {
  struct Replacement {
    std::size_t offset, length;
    std::string text;
  };
  const bool binary = drawing.form == DxfForm::Binary;
  std::vector<Replacement> replacements;
  std::string added;
  for (const DxfChange& change : changes) {
    std::string why;
    // The checked access stops an index outside the table before the plain indexing further down
    // uses it.
    const std::string& name = DxfHeaderNames().at(change.index);
    if (!DxfValueFits(drawing, change.index, change.value, &why)) throw FatalError(drawing.path + ": " + name + ": " + why);
    const DxfValue& stored = drawing.values[change.index];
    const DxfStorage& entry = DxfTable[change.index];
    if (stored.state == State::Present) {
      std::vector<std::string> old;
      for (const Span& line : stored.lines) old.push_back(OldText(drawing, line));
      const std::vector<std::string> texts = ValueTexts(drawing, stored.kind, change.value, old);
      for (std::size_t i = 0; i < texts.size() && i < stored.lines.size(); ++i) {
        const Span& line = stored.lines[i];
        const std::string_view raw = std::string_view(drawing.prefix).substr(line.offset, line.length);
        std::string text = binary ? DxfBinaryValue(line.code, texts[i]) : texts[i];
        // Only numbers are aligned to the old width; blanks put before a text would be written
        // into the value.
        if (!binary && stored.kind != Kind::Text) text = Padded(text, raw);
        replacements.push_back({line.offset, line.length, std::move(text)});
      }
    } else if (stored.state == State::Absent) {
      // A variable placed in the viewport is added under its R10 name, with codes counted from the
      // first one for its kind, instead of the table's own name and code.
      const bool r10_viewport = entry.place == Place::Viewport;
      const int first = r10_viewport ? DxfR10FirstCode(stored.kind) : entry.code;
      const std::vector<std::string> texts = ValueTexts(drawing, stored.kind, change.value, {});
      const std::vector<int> codes = DxfGroupCodes(stored.kind, first);
      // The group 9 with the name must come first, as the value groups after it belong to the
      // variable it names.
      added += Group(drawing, 9, r10_viewport ? std::string(entry.r10_name) : name);
      for (std::size_t i = 0; i < texts.size() && i < codes.size(); ++i) {
        std::string text = texts[i];
        // With an integer_width of 6, "5" is written as five blanks and the digit. Binary values
        // have no width to match.
        if (!binary && stored.kind == Kind::Integer && text.size() < drawing.integer_width) {
          text = std::string(drawing.integer_width - text.size(), ' ') + text;
        }
        added += Group(drawing, codes[i], text);
      }
    }
  }
  // The changes may come in any order, but the pass below only moves forward: an offset smaller
  // than `at` would make the unsigned length r.offset - at wrap to a huge number.
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.offset < b.offset; });
  std::string edited;
  edited.reserve(drawing.prefix.size() + added.size() + 256);
  std::size_t at = 0;
  bool inserted = false;
  // Copies the old bytes up to the header's end and puts the added groups there. The flag keeps a
  // second call from adding them again.
  const auto insert_added = [&] {
    if (!inserted && at <= drawing.header_end) {
      edited.append(drawing.prefix, at, drawing.header_end - at);
      edited += added;
      at = drawing.header_end;
      inserted = true;
    }
  };
  for (const Replacement& r : replacements) {
    // Some replaced values can lie behind the header, so the added groups must go in before the
    // first of these is copied.
    if (r.offset >= drawing.header_end) insert_added();
    edited.append(drawing.prefix, at, r.offset - at);
    edited += r.text;
    // Skips the old value by its old length, whatever the length of the new one: after a value of
    // 3 bytes at offset 40, copying goes on at 43.
    at = r.offset + r.length;
  }
  // Does the insertion if no replacement lay at or past the header's end, even when there were no
  // replacements at all.
  insert_added();
  edited.append(drawing.prefix, at, std::string::npos);
  return edited;
}
