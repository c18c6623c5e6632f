// The reading of a drawing's HEADER section and current viewport into the catalogue's
// values, each checked against where its file's release keeps it.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "pc/cp437.h"
#include "talvex/dxf.h"
#include "talvex/dxf_releases.h"
#include "talvex/dxf_tags.h"
#include "talvex/dxf_text.h"
#include "talvex/numbers.h"

namespace {

using Kind = DxfKind;
using Place = DxfPlace;
using Pair = DxfPair;
using State = DxfValue::State;

constexpr int16_t ViewModeUcsFollow = 8;

long IntegerValue(std::string_view s) { return std::strtol(std::string(DxfTrimmed(s)).c_str(), nullptr, 10); }

// A real as DXF writes one: digits with an optional period and exponent, and a sign.
bool IsReal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponent;
    if (exponent == 0 || exponent > 3) return false;
  }
  return i == s.size();
}

// The groups of one variable or table entry: the pairs up to the next 9 or 0.
struct Groups {
  std::vector<Pair> pairs;
  Pair next{};
  bool more = false;  // `next` holds the pair that ended them
};

Groups ReadGroups(DxfTagReader& reader, bool stop_at_9) {
  Groups groups;
  Pair pair{};
  while (reader.Next(pair)) {
    if (pair.code == 0 || (stop_at_9 && pair.code == 9)) {
      groups.next = pair;
      groups.more = true;
      return groups;
    }
    groups.pairs.push_back(pair);
  }
  return groups;
}

// `value` from the groups in `pairs`, checked against its kind; empty `reason` when it
// reads. A text that the editor cannot show is kept read-only, with why.
void TakeValue(const DxfTagReader& reader, const DxfDrawing& drawing, Kind kind, const std::vector<const Pair*>& pairs,
               DxfValue& value, std::string& reason) {
  std::string text;
  for (const Pair* pair : pairs) {
    const std::string number = reader.Value(*pair);
    switch (kind) {
      case Kind::Integer:
      case Kind::ViewBit:
        if (!DxfIsInteger(number)) reason = "not an integer";
        break;
      case Kind::Text: break;
      default:
        if (!IsReal(number)) reason = "not a number";
    }
    if (!text.empty()) text += ',';
    if (kind == Kind::Text) {
      std::string why;
      const std::optional<std::string> shown = DxfTextToEditor(drawing.version, drawing.encoding, reader.Raw(pair->value), why);
      if (!shown) {
        value.read_only = true;
        value.note = why;
      }
      text += shown.value_or("");
    } else if (kind == Kind::ViewBit) {
      text += (IntegerValue(number) & ViewModeUcsFollow) != 0 ? "1" : "0";
    } else {
      // +5 and 007 are DXF's; the editor shows the number itself.
      std::string_view shown = number;
      if (!shown.empty() && shown.front() == '+') shown.remove_prefix(1);
      text += kind == Kind::Integer ? std::to_string(IntegerValue(shown)) : std::string(shown);
    }
  }
  value.text = std::move(text);
  value.state = State::Present;
  value.kind = kind;
  value.lines.clear();
  for (const Pair* pair : pairs) value.lines.push_back(pair->value);
}

// The HEADER variable `name` into its catalogue entry, if it is one that the file's release
// stores there.
void TakeHeaderVariable(const DxfTagReader& reader, DxfDrawing& drawing, const std::string& name,
                        const std::vector<Pair>& pairs) {
  const bool r10 = drawing.version == "AC1006";
  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    const DxfStorage& entry = DxfTable[k];
    Kind kind = entry.kind;
    int code = entry.code;
    if (entry.place == Place::Viewport) {
      if (!r10 || entry.r10_name != name) continue;
      kind = entry.r10_kind;
      code = DxfR10FirstCode(kind);
    } else if (entry.place != Place::Header || DxfHeaderNames()[k] != name) {
      continue;
    }
    // A variable its release dropped means nothing to AutoCAD there, whatever the file holds.
    if (!DxfReleaseStores(entry, drawing.version)) return;
    const std::vector<int> codes = DxfGroupCodes(kind, code);
    bool matches = pairs.size() == codes.size();
    for (std::size_t i = 0; matches && i < codes.size(); ++i) {
      // Text variables are written with 1 or 2 by different programs.
      matches = pairs[i].code == codes[i] || (kind == Kind::Text && (pairs[i].code == 1 || pairs[i].code == 2));
    }
    if (!matches) {
      std::string expected;
      for (int c : codes) expected += (expected.empty() ? "" : ", ") + std::to_string(c);
      reader.Fail(name + " is not stored with group " + expected);
    }
    std::vector<const Pair*> value_pairs;
    for (const Pair& pair : pairs) value_pairs.push_back(&pair);
    std::string reason;
    TakeValue(reader, drawing, kind, value_pairs, drawing.values[k], reason);
    if (!reason.empty()) reader.Fail(name + ": " + reason);
    return;
  }
}

// The viewport rows from the groups of the current viewport's entry. From R13 on its handle
// (5), owner (330) and subclass markers (100) come first; they hold none of the rows.
void TakeViewport(const DxfTagReader& reader, DxfDrawing& drawing, const std::vector<Pair>& pairs) {
  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    const DxfStorage& entry = DxfTable[k];
    if (entry.place != Place::Viewport) continue;
    const std::vector<int> codes = DxfGroupCodes(entry.kind == Kind::ViewBit ? Kind::Integer : entry.kind, entry.code);
    std::vector<const Pair*> found;
    for (int code : codes) {
      const Pair* match = nullptr;
      for (const Pair& pair : pairs) {
        if (pair.code != code) continue;
        if (match != nullptr) reader.Fail("group " + std::to_string(code) + " twice in the *ACTIVE viewport");
        match = &pair;
      }
      if (match != nullptr) found.push_back(match);
    }
    if (found.size() != codes.size()) continue;
    std::string reason;
    TakeValue(reader, drawing, entry.kind, found, drawing.values[k], reason);
    if (!reason.empty()) reader.Fail("*ACTIVE viewport group " + std::to_string(entry.code) + ": " + reason);
  }
}

// After HEADER: the TABLES section up to the end of the first *ACTIVE VPORT entry. Returns
// where the prefix ends, or 0 when the viewport was not found.
std::size_t ReadViewport(DxfTagReader& reader, DxfDrawing& drawing) {
  Pair pair{};
  // From R13 on a CLASSES section may come between.
  for (;;) {
    if (!reader.Next(pair) || !reader.Is(pair, 0, "SECTION")) return 0;
    if (!reader.Next(pair) || pair.code != 2) return 0;
    const std::string section = reader.Value(pair);
    if (section == "TABLES") break;
    if (section != "CLASSES") return 0;
    do {
      if (!reader.Next(pair)) return 0;
    } while (!reader.Is(pair, 0, "ENDSEC"));
  }
  bool in_vport = false;
  bool have = reader.Next(pair);
  while (have && !reader.stopped()) {
    if (pair.code != 0) {
      have = reader.Next(pair);
      continue;
    }
    const std::string word = reader.Value(pair);
    if (word == "ENDSEC") return 0;
    if (word == "TABLE") {
      Groups table = ReadGroups(reader, false);
      in_vport = false;
      for (const Pair& p : table.pairs) {
        if (p.code == 2) in_vport = reader.Value(p) == "VPORT";
      }
      pair = table.next;
      have = table.more;
      continue;
    }
    if (word == "ENDTAB" && in_vport) return 0;
    if (word == "VPORT" && in_vport) {
      Groups entry = ReadGroups(reader, false);
      bool active = false;
      for (const Pair& p : entry.pairs) {
        if (p.code == 2) active = pc::upper_case(reader.Value(p)) == "*ACTIVE";
      }
      if (active) {
        if (!entry.more) return 0;  // the file ends inside its tables: the entry may be cut
        TakeViewport(reader, drawing, entry.pairs);
        return entry.next.code_offset;
      }
      pair = entry.next;
      have = entry.more;
      continue;
    }
    have = reader.Next(pair);
  }
  return 0;
}

// The refusal of a $ACADVER that TALVEX does not read.
std::string VersionRefusal(const std::string& version) {
  const std::string range = "; only AC1006 (R10) to AC1032 (2018) are read";
  const bool numbered = version.size() == 6 && version.compare(0, 2, "AC") == 0 &&
                        std::all_of(version.begin() + 2, version.end(), IsDigit);
  if (numbered && version < "AC1006") return "version " + version + " is older than R10" + range;
  if (numbered && version > "AC1032") return "version " + version + " is later than 2018" + range;
  return "version " + version + " is no release of AutoCAD's" + range;
}

}  // namespace

DxfDrawing ParseDxf(const std::string& name, const std::function<std::size_t(std::string&, std::size_t)>& more) {
  DxfDrawing drawing;
  drawing.path = name;
  std::string& bytes = drawing.prefix;
  // The sentinel and the first group's code, which tells a binary file's code size.
  const std::size_t start = DxfBinarySentinel.size() + 2;
  while (bytes.size() < start && more(bytes, start - bytes.size()) > 0) {
  }
  const auto fail = [&](const std::string& reason) { throw FatalError(name + ": " + reason); };
  if (bytes.size() >= 6 && bytes.compare(0, 2, "AC") == 0 && IsDigit(bytes[2]) && (IsDigit(bytes[3]) || bytes[3] == '.')) {
    fail("a DWG drawing, not a DXF file; only DXF files are read");
  }
  if (bytes.compare(0, DxfBinarySentinel.size(), DxfBinarySentinel) == 0) {
    drawing.form = DxfForm::Binary;
    // The first group is 0 SECTION: its code in one byte before R13, in two from R13 on.
    if (bytes.size() < start || bytes[start - 2] != '\0') fail("a binary DXF file without its first group");
    drawing.code_bytes = bytes[start - 1] == '\0' ? 2 : 1;
  }
  DxfTagReader reader(name, bytes, more, drawing.code_bytes);

  Pair pair{};
  if (!reader.Next(pair) || !reader.Is(pair, 0, "SECTION") || !reader.Next(pair) || !reader.Is(pair, 2, "HEADER")) {
    reader.Fail("no HEADER section at its start");
  }

  // The header's variables, their groups checked once the version is known.
  struct Variable {
    std::string name;
    std::vector<Pair> pairs;
  };
  std::vector<Variable> variables;
  std::set<std::string> names;
  bool have = reader.Next(pair);
  for (;;) {
    if (!have) reader.Fail("ends inside the HEADER section");
    if (pair.code == 0) {
      if (reader.Value(pair) != "ENDSEC") reader.FailHere("the HEADER section is not closed by ENDSEC");
      drawing.header_end = pair.code_offset;
      // New lines end as the line before them does.
      const bool cr_lf = !reader.binary() && drawing.header_end >= 2 && bytes[drawing.header_end - 2] == '\r';
      drawing.line_end = cr_lf ? "\r\n" : "\n";
      break;
    }
    if (pair.code != 9) reader.FailHere("group " + std::to_string(pair.code) + " before any $NAME in HEADER");
    if (variables.empty() && !reader.binary()) {
      drawing.code_sample = std::string(reader.Raw({pair.code_offset, pair.value.offset - pair.code_offset, 0}));
      while (!drawing.code_sample.empty() && (drawing.code_sample.back() == '\n' || drawing.code_sample.back() == '\r')) {
        drawing.code_sample.pop_back();
      }
    }
    Variable variable{reader.Value(pair), {}};
    if (!names.insert(variable.name).second) reader.Fail(variable.name + " is in the HEADER twice");
    Groups groups = ReadGroups(reader, true);
    variable.pairs = std::move(groups.pairs);
    pair = groups.next;
    have = groups.more;
    variables.push_back(std::move(variable));
  }
  const std::size_t after_header = reader.position();

  for (const Variable& variable : variables) {
    const bool version = variable.name == "$ACADVER";
    if (!version && variable.name != "$DWGCODEPAGE") continue;
    if (variable.pairs.size() != 1 || variable.pairs[0].code != (version ? 1 : 3)) {
      reader.Fail(variable.name + " is not stored with group " + (version ? "1" : "3"));
    }
    (version ? drawing.version : drawing.code_page) = reader.Value(variable.pairs[0]);
  }
  if (drawing.version.empty()) reader.Fail("no $ACADVER in its HEADER, so its release is not known");
  if (FindDxfRelease(drawing.version) == nullptr) reader.Fail(VersionRefusal(drawing.version));
  if (reader.binary() && (drawing.code_bytes == 1) != (drawing.version <= "AC1009")) {
    reader.Fail("binary group codes in " + std::to_string(drawing.code_bytes) + " bytes, which " + drawing.version +
                " does not write");
  }
  drawing.encoding = DxfEncoding(drawing.version, drawing.code_page);
  const bool r10 = drawing.version == "AC1006";
  for (const Variable& variable : variables) TakeHeaderVariable(reader, drawing, variable.name, variable.pairs);
  for (const Variable& variable : variables) {
    for (const Pair& p : variable.pairs) {
      if (reader.binary() || p.code != 70 || drawing.integer_width != 0) continue;
      const std::string_view raw = reader.Raw(p.value);
      if (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) drawing.integer_width = p.value.length;
    }
  }

  std::size_t prefix_end = after_header;
  bool viewport_known = r10;
  if (!r10) {
    reader.AllowStop();
    const std::size_t viewport_end = ReadViewport(reader, drawing);
    if (viewport_end != 0) {
      prefix_end = viewport_end;
      viewport_known = true;
    }
  }
  // In paper space (TILEMODE 0) the current viewport is a paper-space one, which the VPORT
  // table does not describe.
  const std::size_t tilemode = static_cast<std::size_t>(
      std::find_if(DxfTable.begin(), DxfTable.end(), [](const DxfStorage& e) { return e.name == "tilemode"; }) -
      DxfTable.begin());
  const bool paper_space = drawing.values[tilemode].state == State::Present && drawing.values[tilemode].text == "0";

  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    const DxfStorage& entry = DxfTable[k];
    DxfValue& value = drawing.values[k];
    if (entry.place == Place::Configuration || entry.place == Place::Session) {
      value.state = State::NotStored;
    } else if (!DxfReleaseStores(entry, drawing.version)) {
      value.state = State::Dropped;
      value.kind = entry.kind;
    } else if (value.state != State::Present) {
      const bool header_row = entry.place == Place::Header || (r10 && !entry.r10_name.empty());
      value.state = header_row ? State::Absent : State::Missing;
      value.kind = r10 && entry.place == Place::Viewport ? entry.r10_kind : entry.kind;
    } else if (entry.place == Place::Viewport && !r10 && (paper_space || !viewport_known)) {
      value.read_only = true;
    }
  }
  for (DxfValue& value : drawing.values) {
    for (const DxfValue::Span& line : value.lines) {
      if (line.offset + line.length > prefix_end) value.state = State::Missing;
    }
  }
  drawing.prefix.resize(prefix_end);
  drawing.prefix.shrink_to_fit();
  return drawing;
}
