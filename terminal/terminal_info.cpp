// Reading the terminfo entry.
#include "terminal/terminal_info.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace terminal {

namespace {

// terminfo's delays ($<5>) are for terminals of the past, and tiparm keeps them in.
std::string without_padding(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

std::string terminfo_string(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return without_padding(s);
}

int load_terminfo(const char* term, int fd) {
  int result = 0;
  if (setupterm(term, fd, &result) == OK) return 1;
  return result;
}

void unload_terminfo() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

std::string expand(const std::string& format, int a) {
  if (format.empty()) return {};
  return without_padding(tiparm(format.c_str(), a));
}

std::string expand(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  return without_padding(tiparm(format.c_str(), a, b));
}

TerminalCapabilities capabilities_from_terminfo(const char* term, bool utf8, bool no_colour, const char* colorterm) {
  TerminalCapabilities c;
  c.cup = terminfo_string("cup");
  c.hpa = terminfo_string("hpa");
  c.vpa = terminfo_string("vpa");
  c.cuf = terminfo_string("cuf");
  c.cub = terminfo_string("cub");
  c.cuu = terminfo_string("cuu");
  c.cud = terminfo_string("cud");
  c.cuf1 = terminfo_string("cuf1");
  c.cub1 = terminfo_string("cub1");
  c.cuu1 = terminfo_string("cuu1");
  c.cud1 = terminfo_string("cud1");
  c.cr = terminfo_string("cr");
  c.clear = terminfo_string("clear");
  c.el = terminfo_string("el");
  c.ech = terminfo_string("ech");
  c.sgr0 = terminfo_string("sgr0");
  c.bold = terminfo_string("bold");
  c.smul = terminfo_string("smul");
  c.blink = terminfo_string("blink");
  c.rev = terminfo_string("rev");
  c.setaf = terminfo_string("setaf");
  c.setab = terminfo_string("setab");
  c.smacs = terminfo_string("smacs");
  c.rmacs = terminfo_string("rmacs");
  c.enacs = terminfo_string("enacs");
  const std::string acsc = terminfo_string("acsc");
  std::array<char, 128> acs{};
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto key = static_cast<unsigned char>(acsc[i]);
    if (key < 128) acs[key] = acsc[i + 1];
  }
  // A terminal that draws no box (vt52 has a horizontal line and no corner) takes no UTF-8
  // either: it was made before it, and shows each byte of a line character as a letter.
  bool draws_boxes = !c.smacs.empty() && !c.rmacs.empty();
  for (const char line : std::string_view("lkmjtuwvnqx")) draws_boxes = draws_boxes && acs[static_cast<size_t>(line)] != 0;
  c.utf8 = utf8 && draws_boxes;
  // In a UTF-8 locale the lines go as Unicode characters whatever the entry says: the
  // Linux console and GNU screen draw no line-drawing set there, PuTTY ignores it unless a
  // setting of its own says otherwise (and sets TERM=xterm). The set is used there only
  // when the user asks for it as ncurses programs are asked, with NCURSES_NO_UTF8_ACS set
  // to 0 (or to anything that is not a number).
  const char* no_utf8_acs = std::getenv("NCURSES_NO_UTF8_ACS");
  const bool acs_asked = no_utf8_acs != nullptr && *no_utf8_acs != '\0' && std::strtol(no_utf8_acs, nullptr, 10) == 0;
  if (draws_boxes && (!c.utf8 || acs_asked)) c.acs = acs;
  c.civis = terminfo_string("civis");
  c.cnorm = terminfo_string("cnorm");
  c.shape = terminfo_string("Ss");
  c.smcup = terminfo_string("smcup");
  c.rmcup = terminfo_string("rmcup");
  c.bel = terminfo_string("bel");
  c.rep = terminfo_string("rep");
  c.linux_cursor = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  c.auto_margin = flag("am");
  c.eat_newline = flag("xenl");
  c.back_colour_erase = flag("bce");
  // tmux erases in the pen's background too, though its entries leave bce out.
  c.erase_in_colour = c.back_colour_erase || (term != nullptr && std::strncmp(term, "tmux", 4) == 0);

  const int colours = tigetnum("colors");
  const bool direct = flag("RGB") || flag("Tc") ||
                      (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0));
  if (no_colour || colours < 8 || c.setaf.empty() || c.setab.empty()) {
    c.depth = ColourDepth::Monochrome;
  } else if (direct && colours >= 256) {
    c.depth = ColourDepth::Direct;
  } else if (colours >= 256) {
    c.depth = ColourDepth::Indexed256;
  } else if (colours >= 16) {
    c.depth = ColourDepth::Sixteen;
  } else {
    c.depth = ColourDepth::Eight;
  }
  return c;
}

}  // namespace terminal
