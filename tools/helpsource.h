// The reader of the help pages' plain source (talvex/help_pages.txt) and the packing of
// its lines into the stored form the program holds. The build runs both through
// helppack; whatever the panel could not show as written is refused here, with the
// source line, so that a malformed page never reaches the program.
//
// The source: lines beginning with '#' before the first page are comments. "@name"
// starts the page of catalogue variable `name`; its lines follow, one source line a page
// line, trailing blanks not counted. An empty line is a blank line, "---" a rule line, a
// line beginning with "value" the plain table header "value   meaning", and any other
// line a text line of printable ASCII, at most 60 characters, stored packed.
#pragma once

#include <string>
#include <vector>

#include "pc/error.h"

enum class HelpLineKind { Text, Blank, PlainHeader, Rule };

struct HelpSourceLine {
  HelpLineKind kind = HelpLineKind::Text;
  std::string text;    // text lines: the plain text; other kinds: their fixed 60 characters
  std::string stored;  // filled by PackHelpSource
  int source_line = 0;
};

struct HelpSourcePage {
  std::string name;
  int source_line = 0;
  std::vector<HelpSourceLine> lines;
};

// Every fault found, one "file:line: message" a line.
struct HelpSourceError : pc::Error {
  using Error::Error;
};

constexpr int HelpLineWidth = 60;
constexpr int HelpPageMinLines = 3;
constexpr int HelpPageMaxLines = 15;

// The fixed lines, as stored and as shown.
std::string HelpBlankLine();
std::string HelpRuleLine();
std::string HelpPlainHeader();

// Reads the source into pages in file order. `names` are the catalogue's variable names:
// each must have exactly one page and no page may have another name. Throws
// HelpSourceError listing every fault.
std::vector<HelpSourcePage> ReadHelpSource(const std::string& source, const std::string& file_name,
                                           const std::vector<std::string>& names);

// Packs every text line with the program's pair table into `stored` (the fixed lines are
// stored as they are) and refuses a stored line that the panel would not unpack: one that
// would begin with "value" or code C4h, or be 60 blanks. Throws HelpSourceError.
void PackHelpSource(std::vector<HelpSourcePage>& pages, const std::string& file_name);
