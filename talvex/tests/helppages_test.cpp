// The help pages as the program holds them, against the limits of the panel, and the
// reader of their plain source, which must refuse every malformed page at build time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/paircode.h"
#include "talvex/catalogue.h"
#include "talvex/helppages.h"
#include "talvex/dxf.h"
#include "tools/helpsource.h"

namespace {

const std::set<std::string> TablePages = {"aflags",   "attmode",     "aunits",   "coords",  "dimcen", "dimtvp",
                                          "dimzin",   "dragmode",    "lunits",   "menuecho", "osmode", "pdmode",
                                          "shadedge", "snapisopair", "surftype", "ucsicon"};
const std::set<std::string> PlainHeaderPages = {"aflags", "coords", "shadedge"};

const std::string BlankLine(60, ' ');
const std::string RuleLine(60, '\xC4');
const std::string PlainHeaderLine = "value   meaning                                             ";

enum class Shown { Blank, Rule, PlainHeader, Packed };

// How the panel treats a stored line.
Shown Classify(const std::string& stored) {
  if (stored.compare(0, 5, "value") == 0) return Shown::PlainHeader;
  if (stored == BlankLine) return Shown::Blank;
  if (!stored.empty() && static_cast<unsigned char>(stored[0]) == 0xC4) return Shown::Rule;
  return Shown::Packed;
}

std::string Unpack(const std::string& stored) {
  int16_t count = 0;
  UNPACKLEN(stored, count);
  std::string out(static_cast<std::size_t>(count), ' ');
  UNPACK(stored, out);
  return out;
}

std::vector<std::string> CatalogueNames() {
  std::vector<std::string> names;
  for (const auto& entry : Catalogue) names.emplace_back(entry.name);
  return names;
}

TEST(HelpPages, EveryCatalogueVariableHasExactlyOnePage) {
  std::map<std::string, int> pages;
  for (const HelpPage& page : HelpPages) ++pages[std::string(page.name)];
  EXPECT_EQ(pages.size(), 114u);
  for (const auto& entry : Catalogue) EXPECT_EQ(pages[std::string(entry.name)], 1) << entry.name;
}

TEST(HelpPages, StoredLinesKeepThePanelsLimits) {
  for (const HelpPage& page : HelpPages) {
    const std::string name(page.name);
    SCOPED_TRACE("page " + name);
    ASSERT_GE(page.line_count, 3);
    ASSERT_LE(page.line_count, 15);
    std::vector<Shown> kinds;
    for (int n = 0; n < 15; ++n) {
      const std::string stored(page.lines[n]);
      if (n >= page.line_count) {
        EXPECT_TRUE(stored.empty()) << "position " << n + 1;
        continue;
      }
      const Shown kind = Classify(stored);
      kinds.push_back(kind);
      switch (kind) {
        case Shown::Blank:
          break;
        case Shown::Rule:
          EXPECT_EQ(stored, RuleLine) << "position " << n + 1 << ": a line shown as stored that begins with C4h";
          break;
        case Shown::PlainHeader:
          EXPECT_EQ(stored, PlainHeaderLine) << "position " << n + 1;
          break;
        case Shown::Packed: {
          const std::string shown = Unpack(stored);
          EXPECT_LE(shown.size(), 60u) << "position " << n + 1;
          EXPECT_FALSE(shown.empty());
          // High characters reach the screen only on rule lines.
          for (const char c : shown) {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "position " << n + 1 << ": code " << (c & 0xFF);
          }
          break;
        }
      }
    }

    // A value table: blank, header, rule, then at least one row, ending the page.
    std::vector<std::size_t> rules;
    for (std::size_t i = 0; i < kinds.size(); ++i)
      if (kinds[i] == Shown::Rule) rules.push_back(i);
    if (TablePages.count(name) == 0) {
      EXPECT_TRUE(rules.empty());
      for (const Shown kind : kinds) EXPECT_NE(kind, Shown::PlainHeader);
      continue;
    }
    ASSERT_EQ(rules.size(), 1u);
    const std::size_t rule = rules[0];
    ASSERT_GE(rule, 2u);
    EXPECT_EQ(kinds[rule - 2], Shown::Blank);
    EXPECT_EQ(kinds[rule - 1], PlainHeaderPages.count(name) ? Shown::PlainHeader : Shown::Packed);
    ASSERT_LT(rule + 1, kinds.size()) << "a table without rows";
    for (std::size_t i = rule + 1; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], Shown::Packed);
  }
}

std::string ReadPagesSource() {
  std::ifstream in(std::string(TALVEN_SOURCE_DIR) + "/talvex/help_pages.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's pages are the source's pages, packed with the program's table, and every
// packed line gives its text back.
TEST(HelpPages, ProgramHoldsTheSourcePagesPackedAndTheyComeBack) {
  auto pages = ReadHelpSource(ReadPagesSource(), "help_pages.txt", CatalogueNames());
  PackHelpSource(pages, "help_pages.txt");
  ASSERT_EQ(pages.size(), HelpPages.size());
  long plain = 0;
  long packed = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const HelpPage& held = HelpPages[p];
    ASSERT_EQ(held.name, pages[p].name);
    ASSERT_EQ(held.line_count, static_cast<int16_t>(pages[p].lines.size())) << pages[p].name;
    for (std::size_t n = 0; n < pages[p].lines.size(); ++n) {
      const HelpSourceLine& line = pages[p].lines[n];
      const std::string stored(held.lines[n]);
      EXPECT_EQ(stored, line.stored) << pages[p].name << " position " << n + 1;
      if (line.kind != HelpLineKind::Text) continue;
      EXPECT_EQ(Unpack(stored), line.text) << pages[p].name << " position " << n + 1;
      plain += static_cast<long>(line.text.size());
      packed += static_cast<long>(stored.size());
    }
  }
  // The table is derived from these pages, so it packs them well below two thirds.
  EXPECT_LT(packed * 3, plain * 2) << packed << " bytes packed from " << plain;
}

// A page of a whole number from 0 to n must not offer what the editor refuses: no listed
// value above n, and where its values are bits to add and their sum passes n, it says
// what can be set here ("0 to n") and that the rest is set in AutoCAD.
TEST(HelpPages, RangedWholeNumberPagesOfferOnlyWhatTheEditorTakes) {
  const auto pages = ReadHelpSource(ReadPagesSource(), "help_pages.txt", CatalogueNames());
  int walked = 0;
  for (const auto& entry : Catalogue) {
    const std::string code(entry.type_code);
    if (code.size() != 2 || code[0] != 'I' || code[1] < '1' || code[1] > '8') continue;
    const int n = code[1] - '0';
    const auto page = std::find_if(pages.begin(), pages.end(),
                                   [&](const HelpSourcePage& p) { return p.name == entry.name; });
    ASSERT_NE(page, pages.end()) << entry.name;
    ++walked;
    std::string text;
    int bits = 0;
    for (const HelpSourceLine& line : page->lines) {
      if (line.kind != HelpLineKind::Text) continue;
      text += line.text + " ";
      // A value offered: a table row "  3     ..." or a list line "  3 = ...".
      std::istringstream words(line.text);
      std::string first, second;
      words >> first >> second;
      if (line.text.rfind("  ", 0) != 0 || first.empty() ||
          first.find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      const std::string after = line.text.substr(line.text.find(first) + first.size());
      if (second != "=" && after.rfind("   ", 0) != 0) continue;
      const int value = std::stoi(first);
      EXPECT_LE(value, n) << entry.name << " offers " << value;
      if (value > 0 && (value & (value - 1)) == 0) bits |= value;
    }
    const bool added = text.find("Add the values") != std::string::npos ||
                       text.find(" sum ") != std::string::npos;
    if (added && bits > n) {
      EXPECT_NE(text.find("0 to " + std::to_string(n)), std::string::npos) << entry.name;
      EXPECT_NE(text.find("in AutoCAD"), std::string::npos) << entry.name;
    }
  }
  EXPECT_EQ(walked, 36 + 4 + 3 + 2 + 2 + 2);
}

// --- The reader ------------------------------------------------------------------------

std::string Faults(const std::string& source, const std::vector<std::string>& names) {
  try {
    auto pages = ReadHelpSource(source, "pages.txt", names);
    PackHelpSource(pages, "pages.txt");
  } catch (const HelpSourceError& e) {
    return e.what();
  }
  return "";
}

TEST(HelpSourceReader, ReadsKindsAndSkipsCommentsAndTrailingBlanks) {
  const std::string source =
      "# a comment\r\n"
      "@angdir\r\n"
      "ANGDIR - direction of angles   \r\n"
      "\r\n"
      "Default: 0.\r\n"
      "@coords\n"
      "Coordinates on the status line.\n"
      "\n"
      "value   meaning  \n"
      "---\n"
      "  0     Updated on picks\n";
  const auto pages = ReadHelpSource(source, "pages.txt", {"angdir", "coords"});
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].lines.size(), 3u);
  EXPECT_EQ(pages[0].lines[0].text, "ANGDIR - direction of angles");
  EXPECT_EQ(pages[0].lines[0].source_line, 3);
  EXPECT_EQ(pages[0].lines[1].kind, HelpLineKind::Blank);
  ASSERT_EQ(pages[1].lines.size(), 5u);
  EXPECT_EQ(pages[1].lines[2].kind, HelpLineKind::PlainHeader);
  EXPECT_EQ(pages[1].lines[2].text, PlainHeaderLine);
  EXPECT_EQ(pages[1].lines[3].kind, HelpLineKind::Rule);
  EXPECT_EQ(pages[1].lines[3].text, RuleLine);
}

std::string TextLines(int count) {
  std::string lines;
  for (int n = 0; n < count; ++n) lines += "Line.\n";
  return lines;
}

TEST(HelpSourceReader, RefusesMalformedPagesNamingTheLine) {
  const std::vector<std::string> names = {"angdir", "coords", "dimzin"};
  const std::string good_angdir = "@angdir\nOne.\nTwo.\nThree.\n";
  const std::string good_coords = "@coords\nText.\n\nvalue   meaning\n---\n  0     Row\n";
  const std::string good_dimzin = "@dimzin\nText.\n\nValue   Meaning\n---\n  0     Row\n";
  struct Case {
    const char* what;
    std::string source;
    std::string fault;
  };
  const Case cases[] = {
      {"line too wide", "@angdir\nOne.\n" + std::string(61, 'x') + "\nThree.\n" + good_coords + good_dimzin,
       "pages.txt:3: line of 61 characters; at most 60 fit"},
      {"non-ASCII text", "@angdir\nOne.\nCaf\xC3\xA9\nThree.\n" + good_coords + good_dimzin,
       "pages.txt:3: character code 195 at column 4"},
      {"tab", "@angdir\nOne.\n\tTwo.\nThree.\n" + good_coords + good_dimzin, "character code 9 at column 1"},
      {"unknown name", good_angdir + good_coords + good_dimzin + "@nosuch\nOne.\nTwo.\nThree.\n",
       "pages.txt:17: unknown name \"nosuch\""},
      {"upper-case name", "@ANGDIR\nOne.\nTwo.\nThree.\n" + good_coords + good_dimzin, "unknown name \"ANGDIR\""},
      {"second page", good_angdir + good_coords + good_dimzin + good_angdir,
       "pages.txt:17: second page for angdir (the first is at line 1)"},
      {"missing page", good_angdir + good_coords, "pages.txt: no page for dimzin"},
      {"too few lines", "@angdir\n" + TextLines(2) + good_coords + good_dimzin, "page angdir has 2 lines"},
      {"too many lines", "@angdir\n" + TextLines(16) + good_coords + good_dimzin, "page angdir has 16 lines"},
      {"value line other than the header", "@angdir\nOne.\nvalue of the angle\nThree.\n" + good_coords + good_dimzin,
       "pages.txt:3: a line beginning with \"value\" is the plain table header"},
      {"rule with more dashes", "@angdir\nOne.\n----\nThree.\n" + good_coords + good_dimzin,
       "pages.txt:3: a rule line is \"---\" alone"},
      {"text before the first page", "Stray text\n" + good_angdir + good_coords + good_dimzin,
       "pages.txt:1: text before the first page"},
      {"rule on a page without a table", "@angdir\nOne.\n---\nThree.\n" + good_coords + good_dimzin,
       "pages.txt:3: page angdir has no value table"},
      {"table page without its table", good_angdir + "@coords\nOne.\nTwo.\nThree.\n" + good_dimzin,
       "page coords ends with a value table"},
      {"no blank above the header", good_angdir + "@coords\nText.\nvalue   meaning\n---\n  0     Row\n" + good_dimzin,
       "no empty line above the header"},
      {"text header where the plain one belongs",
       good_angdir + "@coords\nText.\n\nValue   Meaning\n---\n  0     Row\n" + good_dimzin,
       "page coords takes the plain header"},
      {"plain header on a text-header page",
       good_angdir + good_coords + "@dimzin\nText.\n\nvalue   meaning\n---\n  0     Row\n",
       "page dimzin takes a text header"},
      {"table without rows", good_angdir + good_coords + "@dimzin\nText.\nMore.\n\nValue   Meaning\n---\n",
       "the table has no rows"},
      {"blank line inside the table", good_angdir + good_coords + "@dimzin\nText.\n\nValue   Meaning\n---\n  0  Row\n\n",
       "a table row is a text line"},
  };
  EXPECT_EQ(Faults(good_angdir + good_coords + good_dimzin, names), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Faults(c.source, names).find(c.fault), std::string::npos) << Faults(c.source, names);
  }
}

// Code C4h is also the first character of a rule line: a line that packed to begin with
// it would be shown raw, so the build refuses it rather than store it.
TEST(HelpSourceReader, RefusesALineThatWouldPackToBeginWithC4h) {
  const std::string first{Pairs[68][0], Pairs[68][1]};
  const std::string source = "@angdir\n" + first + "x\nTwo.\nThree.\n";
  EXPECT_NE(Faults(source, {"angdir"}).find("pages.txt:2: the line packs to begin with code C4h"), std::string::npos);
}

}  // namespace

namespace {

// A page's text lines as one lower-case run of words.
std::string PageWords(const HelpSourcePage& page) {
  std::string words;
  for (const HelpSourceLine& line : page.lines) {
    if (line.kind != HelpLineKind::Text) continue;
    std::istringstream in(line.text);
    for (std::string word; in >> word;) words += word + " ";
  }
  std::transform(words.begin(), words.end(), words.begin(), [](unsigned char c) { return std::tolower(c); });
  return words;
}

// Where each page says AutoCAD keeps its variable agrees with where a drawing file has it.
TEST(HelpPages, StorageLineAgreesWithTheDrawingFilesTable) {
  const auto pages = ReadHelpSource(ReadPagesSource(), "help_pages.txt", CatalogueNames());
  for (const DxfStorage& entry : DxfTable) {
    const auto page = std::find_if(pages.begin(), pages.end(), [&](const HelpSourcePage& p) { return p.name == entry.name; });
    ASSERT_NE(page, pages.end()) << entry.name;
    const std::string words = PageWords(*page);
    const bool in_drawing = words.find("saved in the drawing") != std::string::npos;
    const bool in_configuration = words.find("saved in autocad's configuration, not in the drawing") != std::string::npos;
    const bool not_saved = words.find("not saved") != std::string::npos;
    switch (entry.place) {
      case DxfPlace::Header:
      case DxfPlace::Viewport: EXPECT_TRUE(in_drawing && !in_configuration && !not_saved) << entry.name; break;
      case DxfPlace::Configuration: EXPECT_TRUE(in_configuration && !not_saved) << entry.name; break;
      case DxfPlace::Session: EXPECT_TRUE(not_saved && !in_drawing && !in_configuration) << entry.name; break;
    }
  }
}

}  // namespace
