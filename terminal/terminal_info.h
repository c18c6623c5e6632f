// A terminal's terminfo entry as the console uses it: the strings read once, without
// their padding, and the colour depth decided from the entry and the environment.
#pragma once

#include <array>
#include <string>

#include "terminal/terminal_attributes.h"

namespace terminal {

// What the console uses of a terminal, its terminfo strings without padding. An empty
// string: the terminal does not have it.
struct TerminalCapabilities {
  std::string cup, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr, clear, el, ech;  // cud1: the tty adds no CR to a newline (terminal_console.cpp)
  std::string sgr0, bold, smul, blink, rev, setaf, setab;
  std::string smacs, rmacs, enacs;
  std::array<char, 128> acs{};  // line-drawing character of each VT100 one, 0 where none or not used
  std::string civis, cnorm, shape;  // shape: Ss, the cursor style in %p1
  std::string smcup, rmcup, bel, rep;  // rep: %p1 written %p2 times
  bool linux_cursor = false;  // the Linux console's ESC [ ? n c cursor size
  bool auto_margin = true;
  bool eat_newline = true;
  bool back_colour_erase = false;  // bce: clearing and erasing take the pen's background
  bool erase_in_colour = false;    // erasing a line or characters does (el, ech)
  ColourDepth depth = ColourDepth::Monochrome;
  bool utf8 = true;  // the locale's character set is UTF-8 and the terminal draws boxes
};

// From the terminfo entry set up for `term` (setupterm), in a locale whose character set is
// UTF-8 or not (`utf8`). Colour depth: none with `no_colour`; direct where terminfo says
// RGB or Tc or COLORTERM is truecolor or 24bit. The line-drawing set: where the locale is
// not UTF-8, or where NCURSES_NO_UTF8_ACS is 0.
TerminalCapabilities capabilities_from_terminfo(const char* term, bool utf8, bool no_colour, const char* colorterm);

// Sets up the entry of `term` for the terminal on `fd` (setupterm): 1 when it is there,
// 0 when there is no such entry, -1 when no terminfo database is found.
int load_terminfo(const char* term, int fd);
// Lets the entry go.
void unload_terminfo();

// A string of the entry without padding; empty when the entry does not have it.
std::string terminfo_string(const char* name);
// Expands a parameterised string (tiparm), without padding.
std::string expand(const std::string& format, int a);
std::string expand(const std::string& format, int a, int b);

}  // namespace terminal
