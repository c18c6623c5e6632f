// Reading and packing the help pages' plain source; see helpsource.h for the format.
#include "tools/helpsource.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>

#include "services/paircode.h"

namespace {

// The pages that end with a value table, and those of them whose header is the plain one.
const std::set<std::string> TablePages = {
    "aflags", "attmode", "aunits",   "coords",   "dimcen",      "dimtvp",   "dimzin",  "dragmode",
    "lunits", "menuecho", "osmode", "pdmode", "shadedge", "snapisopair", "surftype", "ucsicon"};
const std::set<std::string> PlainHeaderPages = {"aflags", "coords", "shadedge"};

const std::string PlainHeaderText = "value   meaning";

class Faults {
 public:
  explicit Faults(const std::string& file_name) : file_(file_name) {}
  void at(int line, const std::string& message) { add(file_ + ":" + std::to_string(line) + ": " + message); }
  void whole(const std::string& message) { add(file_ + ": " + message); }
  void throw_if_any() const {
    if (count_ == 0) return;
    std::string text = text_;
    if (count_ > Shown) text += file_ + ": " + std::to_string(count_ - Shown) + " more faults\n";
    throw HelpSourceError(text);
  }

 private:
  // Enough to see the pattern of a systematic mistake without burying the first one.
  static constexpr int Shown = 20;
  void add(const std::string& line) {
    if (++count_ <= Shown) text_ += line + "\n";
  }
  std::string file_;
  std::string text_;
  int count_ = 0;
};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

HelpSourceLine ReadLine(std::string_view text, int line_number, Faults& faults) {
  HelpSourceLine line;
  line.source_line = line_number;
  if (text.empty()) {
    line.kind = HelpLineKind::Blank;
    line.text = HelpBlankLine();
  } else if (text == "---") {
    line.kind = HelpLineKind::Rule;
    line.text = HelpRuleLine();
  } else if (StartsWith(text, "---")) {
    faults.at(line_number, "a rule line is \"---\" alone");
  } else if (StartsWith(text, "value")) {
    // The panel shows any line beginning with "value" as it stands, so such a line can
    // only be the plain header.
    line.kind = HelpLineKind::PlainHeader;
    line.text = HelpPlainHeader();
    if (text != PlainHeaderText)
      faults.at(line_number, "a line beginning with \"value\" is the plain table header and reads exactly \"" +
                                 PlainHeaderText + "\"");
  } else {
    line.kind = HelpLineKind::Text;
    line.text = std::string(text);
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte > 0x7E;
    });
    if (bad != text.end()) {
      faults.at(line_number, "character code " + std::to_string(static_cast<unsigned char>(*bad)) +
                                 " at column " + std::to_string(bad - text.begin() + 1) +
                                 ": a text line holds printable ASCII only (32-126)");
    }
    if (text.size() > static_cast<std::size_t>(HelpLineWidth)) {
      faults.at(line_number, "line of " + std::to_string(text.size()) + " characters; at most " +
                                 std::to_string(HelpLineWidth) + " fit");
    }
  }
  return line;
}

// A value table ends the page: a blank line, the header, a rule line, then its rows.
void CheckLayout(const HelpSourcePage& page, Faults& faults) {
  const auto& lines = page.lines;
  const int count = static_cast<int>(lines.size());
  if (count < HelpPageMinLines || count > HelpPageMaxLines) {
    faults.at(page.source_line, "page " + page.name + " has " + std::to_string(count) + " lines; a page has " +
                                    std::to_string(HelpPageMinLines) + " to " + std::to_string(HelpPageMaxLines));
  }
  std::vector<int> rules;
  std::vector<int> plain_headers;
  for (int i = 0; i < count; ++i) {
    if (lines[i].kind == HelpLineKind::Rule) rules.push_back(i);
    if (lines[i].kind == HelpLineKind::PlainHeader) plain_headers.push_back(i);
  }
  const bool wants_table = TablePages.count(page.name) != 0;
  if (!wants_table) {
    for (const int i : rules) faults.at(lines[i].source_line, "page " + page.name + " has no value table, so no rule line");
    for (const int i : plain_headers)
      faults.at(lines[i].source_line, "page " + page.name + " has no value table, so no table header");
    return;
  }
  const std::string layout = "page " + page.name +
                             " ends with a value table: an empty line, the header, \"---\", then at least one row";
  if (rules.size() != 1) {
    faults.at(page.source_line, layout + " (it has " + std::to_string(rules.size()) + " rule lines)");
    return;
  }
  const int rule = rules[0];
  const int where = lines[rule].source_line;
  if (rule < 2 || lines[rule - 2].kind != HelpLineKind::Blank) {
    faults.at(where, layout + " (no empty line above the header)");
    return;
  }
  const HelpLineKind header = lines[rule - 1].kind;
  const bool plain = PlainHeaderPages.count(page.name) != 0;
  if (plain && header != HelpLineKind::PlainHeader)
    faults.at(lines[rule - 1].source_line, "page " + page.name + " takes the plain header \"" + PlainHeaderText + "\"");
  if (!plain && header != HelpLineKind::Text)
    faults.at(lines[rule - 1].source_line,
              "page " + page.name + " takes a text header such as \"Value   Meaning\", not the plain one");
  for (const int i : plain_headers)
    if (i != rule - 1) faults.at(lines[i].source_line, "the plain header stands only above the rule line");
  if (rule + 1 >= count) faults.at(where, layout + " (the table has no rows)");
  for (int i = rule + 1; i < count; ++i) {
    if (lines[i].kind != HelpLineKind::Text)
      faults.at(lines[i].source_line, "page " + page.name + ": a table row is a text line; the table ends the page");
  }
}

}  // namespace

std::string HelpBlankLine() { return std::string(HelpLineWidth, ' '); }
std::string HelpRuleLine() { return std::string(HelpLineWidth, '\xC4'); }
std::string HelpPlainHeader() {
  std::string s = PlainHeaderText;
  s.resize(HelpLineWidth, ' ');
  return s;
}

std::vector<HelpSourcePage> ReadHelpSource(const std::string& source, const std::string& file_name,
                                           const std::vector<std::string>& names) {
  Faults faults(file_name);
  const std::set<std::string> known(names.begin(), names.end());
  std::map<std::string, int> first_page_line;
  std::vector<HelpSourcePage> pages;

  std::size_t start = 0;
  int line_number = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string_view text(source.data() + start, end - start);
    start = end + 1;
    ++line_number;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

    if (!text.empty() && text[0] == '@') {
      HelpSourcePage page;
      page.name = std::string(text.substr(1));
      page.source_line = line_number;
      if (page.name.empty()) {
        faults.at(line_number, "\"@\" without a variable name");
      } else if (known.count(page.name) == 0) {
        faults.at(line_number, "unknown name " + Quoted(page.name) + ": not a variable of the catalogue");
      } else if (const auto seen = first_page_line.find(page.name); seen != first_page_line.end()) {
        faults.at(line_number, "second page for " + page.name + " (the first is at line " +
                                   std::to_string(seen->second) + ")");
      } else {
        first_page_line[page.name] = line_number;
      }
      pages.push_back(std::move(page));
      continue;
    }
    if (pages.empty()) {
      if (!text.empty() && text[0] != '#')
        faults.at(line_number, "text before the first page; a comment line begins with \"#\"");
      continue;
    }
    pages.back().lines.push_back(ReadLine(text, line_number, faults));
  }

  for (const auto& page : pages) CheckLayout(page, faults);
  for (const auto& name : names)
    if (first_page_line.count(name) == 0) faults.whole("no page for " + name);
  faults.throw_if_any();
  return pages;
}

void PackHelpSource(std::vector<HelpSourcePage>& pages, const std::string& file_name) {
  Faults faults(file_name);
  for (auto& page : pages) {
    for (auto& line : page.lines) {
      if (line.kind != HelpLineKind::Text) {
        line.stored = line.text;
        continue;
      }
      int16_t count = 0;
      PACKLEN(line.text, count);
      line.stored.assign(static_cast<std::size_t>(count), ' ');
      PACK(line.text, line.stored);
      UNPACKLEN(line.stored, count);
      std::string back(static_cast<std::size_t>(count), ' ');
      UNPACK(line.stored, back);
      const std::string retry = "; derive the pair table again (helppack --pair-table)";
      if (back != line.text) {
        faults.at(line.source_line, "the pair table does not give this line back" + retry);
      } else if (static_cast<unsigned char>(line.stored[0]) == 0xC4) {
        faults.at(line.source_line, "the line packs to begin with code C4h and would be shown as stored, not unpacked" + retry);
      } else if (StartsWith(line.stored, "value")) {
        faults.at(line.source_line, "the line packs to begin with \"value\" and would be shown as stored, not unpacked");
      } else if (line.stored == HelpBlankLine()) {
        faults.at(line.source_line, "the line is stored as 60 blanks and would be shown as stored, not unpacked");
      }
    }
  }
  faults.throw_if_any();
}
