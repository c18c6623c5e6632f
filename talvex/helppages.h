// The help pages as the program holds them: one page per catalogue variable, its lines in
// stored form (text packed with the pair code, blank, rule and plain header lines as
// shown). The pages are generated at build time by tools/helppack from
// talvex/help_pages.txt; nobody writes stored bytes by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int HelpPageCount = 114;
constexpr int HelpPageLines = 15;

struct HelpPage {
  std::string_view name;  // the variable's name in lower case, the page's key
  int16_t line_count;     // 3 to 15
  std::array<std::string_view, HelpPageLines> lines;  // positions 1 to 15 at [0] to [14]
};

extern const std::array<HelpPage, HelpPageCount> HelpPages;
