// The storage table, the reader of a drawing's header and viewport, and the writer that
// changes only value lines.
#include "talvex/dxf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "talvex/numbers.h"
#include "talvex/safe_write.h"
#include "textwindows/kit_rules.h"

namespace {

using Place = DxfPlace;
using Kind = DxfKind;

constexpr DxfStorage H(std::string_view name, Kind kind, int16_t code) {
  return {name, Place::Header, kind, code, {}, Kind::None};
}
constexpr DxfStorage V(std::string_view name, Kind kind, int16_t code, std::string_view r10_name, Kind r10_kind) {
  return {name, Place::Viewport, kind, code, r10_name, r10_kind};
}
constexpr DxfStorage C(std::string_view name) { return {name, Place::Configuration, Kind::None, 0, {}, Kind::None}; }
constexpr DxfStorage S(std::string_view name) { return {name, Place::Session, Kind::None, 0, {}, Kind::None}; }

constexpr Kind I = Kind::Integer;
constexpr Kind R = Kind::Real;
constexpr Kind A = Kind::Angle;
constexpr Kind T = Kind::Text;
constexpr Kind P2 = Kind::Point2;
constexpr Kind P3 = Kind::Point3;

}  // namespace

// From "Drawing Interchange and File Formats, Release 12" (Autodesk, 1992), chapter 11:
// the table of HEADER variables with their group codes, the VPORT table's group codes
// (the first entry named *ACTIVE is the current viewport), and the "Revised VPORT header
// variables" that R10 kept in HEADER and R11 moved to the VPORT table (its current form:
// AutoCAD DXF Reference, "Revised VPORT Header Variables" and "VPORT (DXF)"). A HEADER
// variable's name is $ and the catalogue name in capitals. The variables that AutoCAD
// keeps in its configuration or only for the session appear in no drawing file.
const std::array<DxfStorage, VariableCount> DxfTable = {{
    S("aflags"),
    H("angbase", A, 50),
    H("angdir", I, 70),
    C("aperture"),
    H("attdia", I, 70),
    H("attmode", I, 70),
    H("attreq", I, 70),
    H("aunits", I, 70),
    H("auprec", I, 70),
    H("axismode", I, 70),
    H("axisunit", P2, 10),
    H("blipmode", I, 70),
    H("chamfera", R, 40),
    H("chamferb", R, 40),
    S("cmdecho"),
    H("coords", I, 70),
    S("cvport"),
    H("dimalt", I, 70),
    H("dimaltd", I, 70),
    H("dimaltf", R, 40),
    H("dimapost", T, 1),
    H("dimaso", I, 70),
    H("dimasz", R, 40),
    H("dimblk", T, 2),
    H("dimblk1", T, 1),
    H("dimblk2", T, 1),
    H("dimcen", R, 40),
    H("dimclrd", I, 70),
    H("dimclre", I, 70),
    H("dimclrt", I, 70),
    H("dimdle", R, 40),
    H("dimdli", R, 40),
    H("dimexe", R, 40),
    H("dimexo", R, 40),
    H("dimgap", R, 40),
    H("dimlfac", R, 40),
    H("dimlim", I, 70),
    H("dimpost", T, 1),
    H("dimrnd", R, 40),
    H("dimsah", I, 70),
    H("dimscale", R, 40),
    H("dimse1", I, 70),
    H("dimse2", I, 70),
    H("dimsho", I, 70),
    H("dimsoxd", I, 70),
    H("dimstyle", T, 2),
    H("dimtad", I, 70),
    H("dimtfac", R, 40),
    H("dimtih", I, 70),
    H("dimtix", I, 70),
    H("dimtm", R, 40),
    H("dimtofl", I, 70),
    H("dimtoh", I, 70),
    H("dimtol", I, 70),
    H("dimtp", R, 40),
    H("dimtsz", R, 40),
    H("dimtvp", R, 40),
    H("dimtxt", R, 40),
    H("dimzin", I, 70),
    H("dragmode", I, 70),
    C("dragp1"),
    C("dragp2"),
    H("elevation", R, 40),
    S("expert"),
    C("filedia"),
    H("filletrad", R, 40),
    H("fillmode", I, 70),
    V("gridmode", I, 76, "$GRIDMODE", I),
    V("gridunit", P2, 15, "$GRIDUNIT", P2),
    S("highlight"),
    H("insbase", P3, 10),
    S("lastpoint"),
    H("limcheck", I, 70),
    H("limmax", P2, 10),
    H("limmin", P2, 10),
    H("ltscale", R, 40),
    H("lunits", I, 70),
    H("luprec", I, 70),
    H("maxactvp", I, 70),
    C("maxsort"),
    S("menuecho"),
    H("mirrtext", I, 70),
    H("orthomode", I, 70),
    H("osmode", I, 70),
    H("pdmode", I, 70),
    H("pdsize", R, 40),
    C("pickbox"),
    H("qtextmode", I, 70),
    H("regenmode", I, 70),
    H("shadedge", I, 70),
    H("shadedif", I, 70),
    H("sketchinc", R, 40),
    H("skpoly", I, 70),
    V("snapang", A, 50, "$SNAPANG", A),
    V("snapbase", P2, 13, "$SNAPBASE", P2),
    V("snapisopair", I, 78, "$SNAPISOPAIR", I),
    V("snapmode", I, 75, "$SNAPMODE", I),
    V("snapstyl", I, 77, "$SNAPSTYLE", I),
    V("snapunit", P2, 14, "$SNAPUNIT", P2),
    H("splframe", I, 70),
    H("splinesegs", I, 70),
    H("splinetype", I, 70),
    H("surftab1", I, 70),
    H("surftab2", I, 70),
    H("surftype", I, 70),
    H("surfu", I, 70),
    H("surfv", I, 70),
    S("texteval"),
    H("textsize", R, 40),
    H("thickness", R, 40),
    H("tilemode", I, 70),
    H("tracewid", R, 40),
    V("ucsfollow", Kind::ViewBit, 71, {}, Kind::None),
    V("ucsicon", I, 74, {}, Kind::None),
}};

namespace {

using State = DxfValue::State;
using Span = DxfValue::Span;

constexpr std::string_view BinarySentinel = "AutoCAD Binary DXF";
constexpr int16_t ViewModeUcsFollow = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// An integer as DXF writes one: an optional sign and digits, within 16 bits.
bool IsInteger(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), IsDigit)) return false;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  if (s.size() > 5) return false;
  const long value = std::strtol(std::string(s).c_str(), nullptr, 10);
  return value <= (negative ? 32768 : 32767);
}

long IntegerValue(std::string_view s) { return std::strtol(std::string(Trimmed(s)).c_str(), nullptr, 10); }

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

// The value groups of a kind, first code given.
std::vector<int16_t> GroupCodes(Kind kind, int16_t code) {
  switch (kind) {
    case Kind::Point2: return {code, static_cast<int16_t>(code + 10)};
    case Kind::Point3: return {code, static_cast<int16_t>(code + 10), static_cast<int16_t>(code + 20)};
    case Kind::None: return {};
    default: return {code};
  }
}

// The HEADER name of each catalogue entry: $ and the name in capitals. Made once, since
// every variable of a file's header is looked for among them.
const std::array<std::string, VariableCount>& HeaderNames() {
  static const std::array<std::string, VariableCount> names = [] {
    std::array<std::string, VariableCount> made;
    for (std::size_t k = 0; k < DxfTable.size(); ++k) made[k].append("$").append(kit::upper_case(std::string(DxfTable[k].name)));
    return made;
  }();
  return names;
}

// The first value group of a viewport variable that R10 keeps in its HEADER.
int16_t R10FirstCode(Kind kind) { return kind == Kind::Angle ? 50 : kind == Kind::Point2 ? 10 : 70; }

struct Pair {
  int16_t code;
  std::size_t code_offset;  // the start of the code line
  Span value;
};

// The file's lines and group pairs, read as they are needed.
class PairReader {
 public:
  PairReader(const std::string& name, std::string& bytes,
             const std::function<std::size_t(std::string&, std::size_t)>& more)
      : name_(name), bytes_(bytes), more_(more) {}

  [[noreturn]] void Fail(const std::string& reason) const { throw FatalError(name_ + ": " + reason); }
  [[noreturn]] void FailAt(std::size_t line, const std::string& reason) const {
    Fail("line " + std::to_string(line) + ": " + reason);
  }

  std::size_t line_number() const { return line_; }
  std::size_t position() const { return next_; }

  // The next pair that is not a 999 comment; false at the end of the file.
  bool Next(Pair& pair) {
    for (;;) {
      Span code_line{};
      pair.code_offset = next_;
      if (!Line(code_line)) return false;
      const std::string_view code_text = Trimmed(View(code_line));
      if (code_text.empty() || code_text.size() > 4 ||
          !std::all_of(code_text.begin(), code_text.end(), IsDigit)) {
        if (!stop_allowed_) FailAt(line_, "not a group code");
        // Past the header a damaged file only hides the viewport, and is copied on as it is.
        stopped_ = true;
        return false;
      }
      pair.code = static_cast<int16_t>(std::atoi(std::string(code_text).c_str()));
      if (!Line(pair.value)) {
        // After the header, a file cut short only hides the viewport.
        if (stop_allowed_) return false;
        Fail("ends inside the HEADER section");
      }
      if (pair.code != 999) return true;
    }
  }

  std::string_view View(Span span) const { return std::string_view(bytes_).substr(span.offset, span.length); }
  std::string_view Value(const Pair& pair) const { return Trimmed(View(pair.value)); }
  bool Is(const Pair& pair, int16_t code, std::string_view value) const {
    return pair.code == code && Value(pair) == value;
  }

  // Set once the header is read: from then on the reading may stop where it stands.
  void AllowStop() { stop_allowed_ = true; }
  bool stopped() const { return stopped_; }

 private:
  bool Line(Span& span) {
    for (;;) {
      const std::size_t newline = bytes_.find('\n', scan_);
      if (newline != std::string::npos) {
        std::size_t end = newline;
        if (end > next_ && bytes_[end - 1] == '\r') --end;
        if (end - next_ > DxfMaxLine) return TooLong();
        span = {next_, end - next_};
        next_ = scan_ = newline + 1;
        ++line_;
        return true;
      }
      scan_ = bytes_.size();
      if (scan_ - next_ > DxfMaxLine + 1) return TooLong();
      if (!at_end_ && !Fill()) at_end_ = true;
      if (at_end_) {
        // Where the reading stopped, a line may go on in the file.
        if (next_ == bytes_.size() || stopped_) return false;
        // A last line without a line end.
        span = {next_, bytes_.size() - next_};
        next_ = scan_ = bytes_.size();
        ++line_;
        return true;
      }
    }
  }

  // In the header a refusal; after it, where the reading stops.
  bool TooLong() {
    if (!stop_allowed_) FailAt(line_ + 1, "longer than " + std::to_string(DxfMaxLine) + " characters");
    stopped_ = true;
    return false;
  }

  bool Fill() {
    if (bytes_.size() >= DxfMaxHeader) {
      if (stop_allowed_) {
        stopped_ = true;
        return false;
      }
      Fail("no end of the HEADER section in its first " + std::to_string(DxfMaxHeader / (1024 * 1024)) + " MB");
    }
    return more_(bytes_, std::min<std::size_t>(65536, DxfMaxHeader - bytes_.size())) > 0;
  }

  const std::string& name_;
  std::string& bytes_;
  const std::function<std::size_t(std::string&, std::size_t)>& more_;
  std::size_t next_ = 0;  // the start of the next line
  std::size_t scan_ = 0;  // where the search for its end goes on
  std::size_t line_ = 0;
  bool at_end_ = false;
  bool stop_allowed_ = false;
  bool stopped_ = false;
};

// The groups of one variable or table entry: the pairs up to the next 9 or 0.
struct Groups {
  std::vector<Pair> pairs;
  Pair next{};
  bool more = false;  // `next` holds the pair that ended them
};

Groups ReadGroups(PairReader& reader, bool stop_at_9) {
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

// The editor's form of a value held in `pairs`, checked against its kind; empty `reason`
// when it reads.
std::string EditForm(const PairReader& reader, Kind kind, const std::vector<const Pair*>& pairs, std::string& reason) {
  std::string text;
  for (const Pair* pair : pairs) {
    const std::string_view value = reader.Value(*pair);
    switch (kind) {
      case Kind::Integer:
      case Kind::ViewBit:
        if (!IsInteger(value)) reason = "not an integer";
        break;
      case Kind::Text: break;
      default:
        if (!IsReal(value)) reason = "not a number";
    }
    if (!text.empty()) text += ',';
    if (kind == Kind::Text) {
      text += reader.View(pair->value);
    } else if (kind == Kind::ViewBit) {
      text += (IntegerValue(value) & ViewModeUcsFollow) != 0 ? "1" : "0";
    } else {
      // +5 and 007 are DXF's; the editor shows the number itself.
      std::string_view number = value;
      if (!number.empty() && number.front() == '+') number.remove_prefix(1);
      text += kind == Kind::Integer ? std::to_string(IntegerValue(number)) : std::string(number);
    }
  }
  return text;
}

// The HEADER variable `name` into its catalogue entry, if it is one.
void TakeHeaderVariable(const PairReader& reader, DxfDrawing& drawing, const std::string& name,
                        const std::vector<Pair>& pairs, bool r10) {
  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    const DxfStorage& entry = DxfTable[k];
    Kind kind = entry.kind;
    int16_t code = entry.code;
    if (entry.place == Place::Viewport) {
      if (!r10 || entry.r10_name != name) continue;
      kind = entry.r10_kind;
      code = R10FirstCode(kind);
    } else if (entry.place != Place::Header || HeaderNames()[k] != name) {
      continue;
    }
    const std::vector<int16_t> codes = GroupCodes(kind, code);
    bool matches = pairs.size() == codes.size();
    for (std::size_t i = 0; matches && i < codes.size(); ++i) {
      // Text variables are written with 1 or 2 by different programs.
      matches = pairs[i].code == codes[i] || (kind == Kind::Text && (pairs[i].code == 1 || pairs[i].code == 2));
    }
    if (!matches) {
      std::string expected;
      for (int16_t c : codes) expected += (expected.empty() ? "" : ", ") + std::to_string(c);
      reader.Fail(name + " is not stored with group " + expected);
    }
    std::vector<const Pair*> value_pairs;
    for (const Pair& pair : pairs) value_pairs.push_back(&pair);
    std::string reason;
    DxfValue& value = drawing.values[k];
    value.text = EditForm(reader, kind, value_pairs, reason);
    if (!reason.empty()) reader.Fail(name + ": " + reason);
    value.state = State::Present;
    value.kind = kind;
    for (const Pair& pair : pairs) value.lines.push_back(pair.value);
    return;
  }
}

// The viewport rows from the groups of the current viewport's entry.
void TakeViewport(const PairReader& reader, DxfDrawing& drawing, const std::vector<Pair>& pairs) {
  for (std::size_t k = 0; k < DxfTable.size(); ++k) {
    const DxfStorage& entry = DxfTable[k];
    if (entry.place != Place::Viewport) continue;
    const std::vector<int16_t> codes = GroupCodes(entry.kind == Kind::ViewBit ? Kind::Integer : entry.kind, entry.code);
    std::vector<const Pair*> found;
    for (int16_t code : codes) {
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
    DxfValue& value = drawing.values[k];
    value.text = EditForm(reader, entry.kind, found, reason);
    if (!reason.empty()) reader.Fail("*ACTIVE viewport group " + std::to_string(entry.code) + ": " + reason);
    value.state = State::Present;
    value.kind = entry.kind;
    value.lines.clear();
    for (const Pair* pair : found) value.lines.push_back(pair->value);
  }
}

// After HEADER: the TABLES section up to the end of the first *ACTIVE VPORT entry. Returns
// where the prefix ends, or 0 when the viewport was not found.
std::size_t ReadViewport(PairReader& reader, DxfDrawing& drawing) {
  Pair pair{};
  if (!reader.Next(pair) || !reader.Is(pair, 0, "SECTION")) return 0;
  if (!reader.Next(pair) || !reader.Is(pair, 2, "TABLES")) return 0;
  bool in_vport = false;
  bool have = reader.Next(pair);
  while (have && !reader.stopped()) {
    if (pair.code != 0) {
      have = reader.Next(pair);
      continue;
    }
    const std::string_view word = reader.Value(pair);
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
        if (p.code == 2) active = kit::upper_case(std::string(reader.Value(p))) == "*ACTIVE";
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

}  // namespace

DxfDrawing ParseDxf(const std::string& name, const std::function<std::size_t(std::string&, std::size_t)>& more) {
  DxfDrawing drawing;
  drawing.path = name;
  PairReader reader(name, drawing.prefix, more);
  while (drawing.prefix.size() < BinarySentinel.size() && more(drawing.prefix, BinarySentinel.size() - drawing.prefix.size()) > 0) {
  }
  if (drawing.prefix.compare(0, BinarySentinel.size(), BinarySentinel) == 0) {
    reader.Fail("a binary DXF file; only ASCII DXF is read");
  }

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
      if (reader.Value(pair) != "ENDSEC") reader.FailAt(reader.line_number(), "the HEADER section is not closed by ENDSEC");
      drawing.header_end = pair.code_offset;
      // New lines end as the line before them does.
      const bool cr_lf = drawing.header_end >= 2 && drawing.prefix[drawing.header_end - 2] == '\r';
      drawing.line_end = cr_lf ? "\r\n" : "\n";
      break;
    }
    if (pair.code != 9) reader.FailAt(reader.line_number(), "group " + std::to_string(pair.code) + " before any $NAME in HEADER");
    if (variables.empty()) {
      drawing.code_sample = std::string(reader.View({pair.code_offset, pair.value.offset - pair.code_offset}));
      while (!drawing.code_sample.empty() && (drawing.code_sample.back() == '\n' || drawing.code_sample.back() == '\r')) {
        drawing.code_sample.pop_back();
      }
    }
    Variable variable{std::string(reader.Value(pair)), {}};
    if (!names.insert(variable.name).second) reader.Fail(variable.name + " is in the HEADER twice");
    Groups groups = ReadGroups(reader, true);
    variable.pairs = std::move(groups.pairs);
    pair = groups.next;
    have = groups.more;
    variables.push_back(std::move(variable));
  }
  const std::size_t after_header = reader.position();

  for (const Variable& variable : variables) {
    if (variable.name != "$ACADVER") continue;
    if (variable.pairs.size() != 1 || variable.pairs[0].code != 1) reader.Fail("$ACADVER is not stored with group 1");
    drawing.version = std::string(reader.Value(variable.pairs[0]));
  }
  if (drawing.version.empty()) reader.Fail("no $ACADVER in its HEADER, so its release is not known");
  if (drawing.version != "AC1006" && drawing.version != "AC1009") {
    const bool later = drawing.version.size() == 6 && drawing.version.compare(0, 2, "AC") == 0 && drawing.version > "AC1009";
    reader.Fail("version " + drawing.version + (later ? " is later than R12" : " is not R10-R12") +
                "; only AC1006 (R10) and AC1009 (R11, R12) are read");
  }
  const bool r10 = drawing.version == "AC1006";
  for (const Variable& variable : variables) TakeHeaderVariable(reader, drawing, variable.name, variable.pairs, r10);
  for (const Variable& variable : variables) {
    for (const Pair& p : variable.pairs) {
      if (p.code == 70 && drawing.integer_width == 0 && !reader.View(p.value).empty() && IsBlank(reader.View(p.value).front())) {
        drawing.integer_width = p.value.length;
      }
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
    } else if (value.state != State::Present) {
      const bool header_row = entry.place == Place::Header || (r10 && !entry.r10_name.empty());
      value.state = header_row ? State::Absent : State::Missing;
      value.kind = r10 && entry.place == Place::Viewport ? entry.r10_kind : entry.kind;
    } else if (entry.place == Place::Viewport && !r10 && (paper_space || !viewport_known)) {
      value.read_only = true;
    }
  }
  for (DxfValue& value : drawing.values) {
    for (const Span& line : value.lines) {
      if (line.offset + line.length > prefix_end) value.state = State::Missing;
    }
  }
  drawing.prefix.resize(prefix_end);
  drawing.prefix.shrink_to_fit();
  return drawing;
}

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes it: 0, or the errno of the close.
  int close() {
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

DxfDrawing ReadDxf(const std::string& path) {
  const auto fail = [&](const std::string& reason) -> void { throw FatalError(path + ": " + reason); };
  // Non-blocking, so that a FIFO by that name cannot hold the start waiting for a writer.
  const Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) fail(std::strerror(errno));
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) fail("not a regular file");

  int error = 0;
  DxfDrawing drawing = ParseDxf(path, [&](std::string& bytes, std::size_t room) -> std::size_t {
    const std::size_t old = bytes.size();
    bytes.resize(old + room);
    ssize_t got;
    do {
      got = ::read(fd, bytes.data() + old, room);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error = errno;
      got = 0;
    }
    bytes.resize(old + static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  });
  if (error != 0) fail(std::strerror(error));
  drawing.size = st.st_size;
  drawing.mtime_ns = MtimeNs(st);
  return drawing;
}

namespace {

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

std::string IntegerText(const std::string& value) {
  std::string_view digits = value;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return (negative && digits != "0" ? "-" : "") + std::string(digits);
}

// `text` in the width of the line it replaces when that line was padded with leading blanks.
std::string Padded(const std::string& text, std::string_view old) {
  if (old.empty() || !IsBlank(old.front()) || text.size() >= old.size()) return text;
  return std::string(old.size() - text.size(), ' ') + text;
}

// The new text of each value line of a variable.
std::vector<std::string> LineTexts(Kind kind, const std::string& value, const std::vector<std::string_view>& old) {
  std::vector<std::string> texts;
  switch (kind) {
    case Kind::Integer: texts.push_back(IntegerText(value)); break;
    case Kind::ViewBit: {
      long mode = old.empty() ? 0 : IntegerValue(old[0]);
      mode = value == "0" ? (mode & ~long{ViewModeUcsFollow}) : (mode | ViewModeUcsFollow);
      texts.push_back(std::to_string(mode));
      break;
    }
    case Kind::Text: texts.push_back(value); break;
    case Kind::Real:
    case Kind::Angle: texts.push_back(RealText(value)); break;
    case Kind::Point2:
    case Kind::Point3:
      for (const std::string& part : Split(value)) texts.push_back(RealText(part));
      break;
    case Kind::None: break;
  }
  for (std::size_t i = 0; i < texts.size() && i < old.size(); ++i) {
    if (kind != Kind::Text) texts[i] = Padded(texts[i], old[i]);
  }
  return texts;
}

// A group code line as the file writes its 9 of $ACADVER: the digits end in the same column.
std::string CodeLine(const DxfDrawing& drawing, int16_t code) {
  const std::string& sample = drawing.code_sample;
  const std::size_t trailing = sample.size() - std::min(sample.size(), sample.find_last_not_of(" \t") + 1);
  const std::size_t digits_end = sample.size() - trailing;
  const std::string digits = std::to_string(code);
  std::string line = digits.size() < digits_end ? std::string(digits_end - digits.size(), ' ') + digits : digits;
  return line + std::string(trailing, ' ');
}

}  // namespace

bool DxfValueFits(const DxfDrawing& drawing, std::size_t index, const std::string& value) {
  if (index >= drawing.values.size()) return false;
  const DxfValue& stored = drawing.values[index];
  switch (stored.kind) {
    case Kind::Text:
      return value.size() <= 255 && std::none_of(value.begin(), value.end(), [](char c) {
               const auto code = static_cast<unsigned char>(c);
               return code < 32 || code == 127;
             });
    case Kind::Integer:
    case Kind::ViewBit: return IsInteger(value);
    case Kind::Point2: return Split(value).size() == 2;
    case Kind::Point3: return Split(value).size() == 3;
    case Kind::Real:
    case Kind::Angle: return true;
    case Kind::None: return false;
  }
  return false;
}

std::string EditedPrefix(const DxfDrawing& drawing, const std::vector<DxfChange>& changes) {
  struct Replacement {
    std::size_t offset, length;
    std::string text;
  };
  std::vector<Replacement> replacements;
  std::string added;
  for (const DxfChange& change : changes) {
    const DxfValue& stored = drawing.values.at(change.index);
    const DxfStorage& entry = DxfTable[change.index];
    if (stored.state == State::Present) {
      std::vector<std::string_view> old;
      for (const Span& line : stored.lines) old.push_back(std::string_view(drawing.prefix).substr(line.offset, line.length));
      const std::vector<std::string> texts = LineTexts(stored.kind, change.value, old);
      for (std::size_t i = 0; i < texts.size() && i < stored.lines.size(); ++i) {
        replacements.push_back({stored.lines[i].offset, stored.lines[i].length, texts[i]});
      }
    } else if (stored.state == State::Absent) {
      const bool r10_viewport = entry.place == Place::Viewport;
      const std::string name = r10_viewport ? std::string(entry.r10_name) : HeaderNames()[change.index];
      const int16_t first = r10_viewport ? R10FirstCode(stored.kind) : entry.code;
      const std::vector<int16_t> codes = GroupCodes(stored.kind, first);
      const std::vector<std::string> texts = LineTexts(stored.kind, change.value, {});
      added += CodeLine(drawing, 9) + drawing.line_end + name + drawing.line_end;
      for (std::size_t i = 0; i < codes.size() && i < texts.size(); ++i) {
        std::string text = texts[i];
        if (stored.kind == Kind::Integer && text.size() < drawing.integer_width) {
          text = std::string(drawing.integer_width - text.size(), ' ') + text;
        }
        added += CodeLine(drawing, codes[i]) + drawing.line_end + text + drawing.line_end;
      }
    }
  }
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.offset < b.offset; });
  std::string edited;
  edited.reserve(drawing.prefix.size() + added.size() + 256);
  std::size_t at = 0;
  bool inserted = false;
  const auto insert_added = [&] {
    if (!inserted && at <= drawing.header_end) {
      edited.append(drawing.prefix, at, drawing.header_end - at);
      edited += added;
      at = drawing.header_end;
      inserted = true;
    }
  };
  for (const Replacement& r : replacements) {
    if (r.offset >= drawing.header_end) insert_added();
    edited.append(drawing.prefix, at, r.offset - at);
    edited += r.text;
    at = r.offset + r.length;
  }
  insert_added();
  edited.append(drawing.prefix, at, std::string::npos);
  return edited;
}

namespace {

// The rest of `from` after `offset` onto the end of `to`: copy_file_range where the two
// files' system can, else through a buffer. 0, or the errno of what failed.
int CopyRest(int from, off_t offset, int to) {
  bool ranged = true;
  for (;;) {
    if (ranged) {
      off_t in = offset;
      const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, 1 << 30, 0);
      if (copied > 0) {
        offset = in;
        continue;
      }
      if (copied == 0) return 0;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) return errno;
      ranged = false;
    }
    static thread_local std::string buffer(256 * 1024, '\0');
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    const int error = WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (error != 0) return error;
    offset += got;
  }
}

}  // namespace

void WriteDxf(const DxfDrawing& drawing, const std::string& new_prefix) {
  const auto fail = [&](const std::string& reason) { throw FatalError(drawing.path + ": " + reason); };
  char* resolved = ::realpath(drawing.path.c_str(), nullptr);
  if (resolved == nullptr) fail(std::strerror(errno));
  const std::string target = resolved;
  std::free(resolved);
  const std::size_t slash = target.rfind('/');
  const std::string folder = target.substr(0, slash == 0 ? 1 : slash);
  const std::string changed = "changed since it was read; nothing written";

  Fd original(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (original.get() < 0) fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(original.get(), &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode) || st.st_size != drawing.size || MtimeNs(st) != drawing.mtime_ns) fail(changed);
  std::string head(drawing.prefix.size(), '\0');
  if (::pread(original.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) || head != drawing.prefix) {
    fail(changed);
  }

  WriteGuard guard;
  std::string temporary = folder + "/." + target.substr(slash + 1) + ".XXXXXX";
  Fd written(::mkostemp(temporary.data(), O_CLOEXEC));
  if (written.get() < 0) fail(std::strerror(errno));
  int error = WriteAll(written.get(), new_prefix);
  if (error == 0) error = CopyRest(original.get(), static_cast<off_t>(drawing.prefix.size()), written.get());
  if (error == 0 && ::fchmod(written.get(), st.st_mode & 0777) != 0) error = errno;
  // The owner is kept where the user may give it (root); elsewhere the file becomes the
  // user's own, as any editor's save makes it.
  if (error == 0 && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    if (::fchown(written.get(), st.st_uid, st.st_gid) != 0) errno = 0;
  }
  if (error == 0 && ::fsync(written.get()) != 0 && errno != EINVAL) error = errno;
  const int close_error = written.close();
  if (error == 0) error = close_error;
  struct stat now {};
  if (error == 0 && (::stat(target.c_str(), &now) != 0 || now.st_size != drawing.size || MtimeNs(now) != drawing.mtime_ns ||
                     now.st_ino != st.st_ino)) {
    ::unlink(temporary.c_str());
    fail(changed);
  }
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    fail(std::strerror(error));
  }
  SyncFolder(folder);
}
