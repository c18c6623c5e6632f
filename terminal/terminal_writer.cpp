// The screen writer: frames compared row by row with what the terminal shows, and the
// changed cells sent with the cheapest moves and renditions the entry's strings, read once
// (terminal_info.h), allow.
#include "terminal/terminal_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/cp437.h"

namespace terminal {

namespace {

// The parameters of an SGR sequence (ESC [ params m), or false when it is something else.
bool sgr_parameters(const std::string& sequence, std::string& parameters) {
  if (sequence.size() < 3 || sequence[0] != '\x1b' || sequence[1] != '[' || sequence.back() != 'm') return false;
  parameters = sequence.substr(2, sequence.size() - 3);
  return parameters.find_first_not_of("0123456789;") == std::string::npos;
}

// The CP437 bytes the line-drawing set has, and the VT100 character of each. In a UTF-8
// locale only the glyphs it shows exactly are taken from it; elsewhere the shades too.
struct AcsGlyph {
  uint8_t byte;
  char vt100;
  bool exact;
};
constexpr AcsGlyph AcsGlyphs[] = {
    {0xDA, 'l', true}, {0xBF, 'k', true}, {0xC0, 'm', true}, {0xD9, 'j', true}, {0xC3, 't', true},
    {0xB4, 'u', true}, {0xC2, 'w', true}, {0xC1, 'v', true}, {0xC5, 'n', true}, {0xC4, 'q', true},
    {0xB3, 'x', true}, {0xB1, 'a', true}, {0xB0, 'a', false}, {0xB2, 'a', false},
};

constexpr int Unreachable = 1 << 20;

// The writer walks the frame as the terminal's lines and columns, counted from 0.
uint8_t character_at(const pc::Frame& frame, int row, int column) {
  return frame.cells[(row * pc::ScreenColumns + column) * 2];
}
uint8_t attribute_at(const pc::Frame& frame, int row, int column) {
  return frame.cells[(row * pc::ScreenColumns + column) * 2 + 1];
}

}  // namespace

TerminalWriter::TerminalWriter(TerminalCapabilities capabilities) : caps_(std::move(capabilities)) {
  choose_forms();
  for (size_t c = 0; c < glyphs_.size(); ++c) glyphs_[c] = make_glyph(static_cast<uint8_t>(c));
  // rep names the character it repeats; the writer has written it already, in whatever
  // encoding, and sends only what repeats the last one.
  const std::string twice = expand(caps_.rep, 'A', 2);
  repeats_ = twice.size() > 1 && twice[0] == 'A';
  for (int count = 1; repeats_ && count < pc::ScreenColumns; ++count) {
    repeat_sequences_[static_cast<size_t>(count)] = expand(caps_.rep, 'A', count + 1).substr(1);
  }
  no_renditions_ = caps_.depth == ColourDepth::Monochrome && caps_.bold.empty() && caps_.smul.empty() &&
                   caps_.blink.empty() && caps_.rev.empty();
}

// What repeats the last character written `count` times more.
std::string TerminalWriter::repeat_sequence(int count) const {
  if (count < pc::ScreenColumns) return repeat_sequences_[static_cast<size_t>(count)];
  return expand(caps_.rep, 'A', count + 1).substr(1);
}

// Renditions and colours go in one SGR sequence only where each of them is one and sgr0
// holds SGR's reset; a terminal with no SGR at all (vt52) is sent none.
void TerminalWriter::choose_forms() {
  std::string p;
  const bool sgr_reset = caps_.sgr0.find("\x1b[m") != std::string::npos || caps_.sgr0.find("\x1b[0m") != std::string::npos;
  ansi_ = sgr_parameters(expand(caps_.setaf, 1), p) || caps_.depth == ColourDepth::Monochrome;
  if (caps_.depth != ColourDepth::Monochrome) ansi_ = ansi_ && sgr_parameters(expand(caps_.setab, 1), p);
  const std::pair<const std::string*, std::string*> renditions[] = {
      {&caps_.bold, &bold_p_}, {&caps_.smul, &smul_p_}, {&caps_.blink, &blink_p_}, {&caps_.rev, &rev_p_}};
  for (const auto& [cap, parameters] : renditions) {
    if (!cap->empty() && !sgr_parameters(*cap, *parameters)) ansi_ = false;
  }
  // Direct colour is ECMA-48's own form whatever setaf says.
  if (caps_.depth == ColourDepth::Direct) ansi_ = true;
  ansi_ = ansi_ && sgr_reset;
}

void TerminalWriter::set_size(int columns, int rows) {
  columns = std::clamp(columns, 1, MaxSide);
  rows = std::clamp(rows, 1, MaxSide);
  columns_ = columns;
  rows_ = rows;
  origin_column_ = std::max(0, (columns - pc::ScreenColumns) / 2);
  origin_row_ = std::max(0, (rows - pc::ScreenRows) / 2);
  visible_rows_ = std::min(pc::ScreenRows, rows - origin_row_);
  valid_ = false;
}

bool TerminalWriter::take_colour_count(int count) {
  if (count < 256 || (caps_.depth != ColourDepth::Eight && caps_.depth != ColourDepth::Sixteen)) return false;
  // xterm's forms of the 256-colour palette's entries, which the terminals that have it take.
  caps_.setaf = "\x1b[38;5;%p1%dm";
  caps_.setab = "\x1b[48;5;%p1%dm";
  caps_.depth = ColourDepth::Indexed256;
  choose_forms();
  pen_known_ = false;
  valid_ = false;
  return true;
}

std::string TerminalWriter::enter_sequence() const { return caps_.smcup + caps_.enacs; }

std::string TerminalWriter::leave_sequence() const {
  // The PC's light grey on black was its normal; a terminal's normal colours are the
  // user's. Cleared in them, a terminal without an alternate screen (GNU screen by default)
  // is left as the shell expects it, and one with it loses nothing.
  std::string s = caps_.shape.empty() ? std::string() : expand(caps_.shape, 0);
  s += caps_.rmacs + caps_.sgr0 + caps_.clear + caps_.cnorm + caps_.rmcup;
  return s;
}

TerminalWriter::Glyph TerminalWriter::make_glyph(uint8_t character) const {
  Glyph g{{' ', 0, 0, 0}, 1, 0};
  for (const AcsGlyph& a : AcsGlyphs) {
    if (a.byte == character && (a.exact || !caps_.utf8)) g.acs = caps_.acs[static_cast<size_t>(a.vt100)];
  }
  if (character == 0) return g;
  if (caps_.utf8) {
    const std::string text = pc::cp437_to_utf8(character);
    text.copy(g.text, sizeof g.text);
    g.length = static_cast<uint8_t>(text.size());
  } else {
    g.text[0] = pc::cp437_to_ascii(character);
  }
  return g;
}

// The bytes that writing the cell again takes from where the cursor is, with the pen and
// set as they are, or Unreachable where that would change either.
int TerminalWriter::in_place_length(int row, int column) const {
  const Pen pen = pen_for(attribute_at(target_, row, column), caps_.depth);
  if (!pen_known_ || !(pen == pen_)) return Unreachable;
  const Glyph g = pen.blank ? glyph(' ') : glyph(character_at(target_, row, column));
  if (acs_on_) return g.acs != 0 ? 1 : Unreachable;
  if (g.acs != 0 && !caps_.utf8) return Unreachable;
  return g.length;
}

// The cheapest way along one terminal row. `rewrite`: the cursor is on that row, so the
// cells in between may be written again instead, where they are the screen's and need no
// change of pen or set.
std::string TerminalWriter::horizontal(int from, int to, int row, bool rewrite) const {
  if (from == to) return {};
  std::string best = expand(caps_.hpa, to);
  const auto consider = [&best](std::string s) {
    if (!s.empty() && (best.empty() || s.size() < best.size())) best = std::move(s);
  };
  if (to < from) {
    const int n = from - to;
    if (!caps_.cub1.empty() && n <= 4) {
      std::string s;
      for (int i = 0; i < n; ++i) s += caps_.cub1;
      consider(std::move(s));
    }
    consider(expand(caps_.cub, n));
    return best;
  }
  const int n = to - from;
  consider(n == 1 && !caps_.cuf1.empty() ? caps_.cuf1 : expand(caps_.cuf, n));
  const int screen_row = row - origin_row_;
  if (!rewrite || row < origin_row_ || screen_row >= visible_rows_ || from < origin_column_ ||
      to > origin_column_ + pc::ScreenColumns) {
    return best;
  }
  int length = 0;
  for (int c = from; c < to && length < Unreachable; ++c) length += in_place_length(screen_row, c - origin_column_);
  if (length >= Unreachable || (!best.empty() && static_cast<size_t>(length) >= best.size())) return best;
  std::string s;
  for (int c = from; c < to; ++c) {
    const int column = c - origin_column_;
    const Pen pen = pen_for(attribute_at(target_, screen_row, column), caps_.depth);
    const Glyph g = pen.blank ? glyph(' ') : glyph(character_at(target_, screen_row, column));
    if (acs_on_ && g.acs != 0) {
      s += g.acs;
    } else {
      s.append(g.text, g.length);
    }
  }
  return s;
}

void TerminalWriter::move_to(int row, int column, std::string& out) {
  if (at_.row == row && at_.column == column) return;
  std::string best = expand(caps_.cup, row, column);
  const auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (at_.row >= 0 && at_.column >= 0) {
    const bool same_row = row == at_.row;
    std::string vertical;
    if (!same_row) {
      vertical = expand(caps_.vpa, row);
      const int n = row - at_.row;
      std::string relative = n == 1 && !caps_.cud1.empty()    ? caps_.cud1
                             : n > 0                           ? expand(caps_.cud, n)
                             : n == -1 && !caps_.cuu1.empty()  ? caps_.cuu1
                                                               : expand(caps_.cuu, -n);
      if (vertical.empty() || (!relative.empty() && relative.size() < vertical.size())) vertical = std::move(relative);
    }
    if (same_row || !vertical.empty()) {
      const std::string along = horizontal(at_.column, column, row, same_row);
      if (column == at_.column || !along.empty()) consider(vertical + along);
      if (!caps_.cr.empty() && column < at_.column) {
        const std::string from_start = horizontal(0, column, row, same_row);
        if (column == 0 || !from_start.empty()) consider(vertical + caps_.cr + from_start);
      }
    }
  }
  out += best;
  at_ = Cursor{row, column};
}

void TerminalWriter::set_pen(const Pen& pen, std::string& out) {
  Pen same = pen;
  same.blank = pen_.blank;  // a blank cell is the glyph's business
  if (pen_known_ && same == pen_) {
    pen_ = pen;
    return;
  }
  const bool reset = !pen_known_ || (pen_.bold && !pen.bold) || (pen_.underline && !pen.underline) ||
                     (pen_.blink && !pen.blink) || (pen_.reverse && !pen.reverse) ||
                     (pen.foreground == DefaultColour && pen_.foreground != DefaultColour) ||
                     (pen.background == DefaultColour && pen_.background != DefaultColour);
  const auto colour = [this](bool foreground, int value) -> std::string {
    if ((value & RgbColour) != 0) {
      return std::string(foreground ? "38;2;" : "48;2;") + std::to_string((value >> 16) & 0xFF) + ";" +
             std::to_string((value >> 8) & 0xFF) + ";" + std::to_string(value & 0xFF);
    }
    return expand(foreground ? caps_.setaf : caps_.setab, value);
  };
  const std::pair<bool, bool> flags[] = {{pen.bold, pen_.bold}, {pen.underline, pen_.underline},
                                         {pen.blink, pen_.blink}, {pen.reverse, pen_.reverse}};
  const std::string* on[] = {&caps_.bold, &caps_.smul, &caps_.blink, &caps_.rev};
  const std::string* on_p[] = {&bold_p_, &smul_p_, &blink_p_, &rev_p_};
  const bool fg = pen.foreground != DefaultColour && (reset || pen.foreground != pen_.foreground);
  const bool bg = pen.background != DefaultColour && (reset || pen.background != pen_.background);
  if (ansi_) {
    std::string p = reset ? "0" : "";
    const auto add = [&p](const std::string& part) {
      if (part.empty()) return;
      if (!p.empty()) p += ';';
      p += part;
    };
    for (size_t i = 0; i < 4; ++i) {
      if (flags[i].first && (reset || !flags[i].second)) add(*on_p[i]);
    }
    std::string parameters;
    if (fg) {
      const std::string s = colour(true, pen.foreground);
      add((pen.foreground & RgbColour) != 0 ? s : (sgr_parameters(s, parameters) ? parameters : std::string()));
    }
    if (bg) {
      const std::string s = colour(false, pen.background);
      add((pen.background & RgbColour) != 0 ? s : (sgr_parameters(s, parameters) ? parameters : std::string()));
    }
    if (p == "0") p.clear();
    out += "\x1b[" + p + "m";
  } else {
    if (reset) {
      out += caps_.sgr0;
      // sgr0 may leave the line-drawing set too.
      if (!caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos) acs_on_ = false;
    }
    for (size_t i = 0; i < 4; ++i) {
      if (flags[i].first && (reset || !flags[i].second)) out += *on[i];
    }
    if (fg) out += colour(true, pen.foreground);
    if (bg) out += colour(false, pen.background);
  }
  pen_ = pen;
  pen_known_ = true;
}

// Writes the target's cell at the cursor, which stands on it.
void TerminalWriter::put_cell(int row, int column, std::string& out) {
  const Pen pen = pen_for(attribute_at(target_, row, column), caps_.depth);
  set_pen(pen, out);
  const Glyph g = pen.blank ? glyph(' ') : glyph(character_at(target_, row, column));
  bool use_acs = g.acs != 0 && (acs_on_ || !caps_.utf8);
  if (g.acs != 0 && !use_acs) {
    // In UTF-8 a line character is three bytes; the set costs its switch on and off.
    int run = 0;
    for (int c = column; c < pc::ScreenColumns && glyph(character_at(target_, row, c)).acs != 0; ++c) ++run;
    use_acs = caps_.smacs.size() + caps_.rmacs.size() + static_cast<size_t>(run) < static_cast<size_t>(3 * run);
  }
  if (use_acs) {
    if (!acs_on_) out += caps_.smacs;
    acs_on_ = true;
    out += g.acs;
  } else {
    // Inside the set only lines: mlterm draws every character there as the set's.
    if (acs_on_) {
      out += caps_.rmacs;
      acs_on_ = false;
    }
    out.append(g.text, g.length);
  }
  at_.column += 1;
  // At the right margin the cursor waits to wrap, differently on each terminal.
  if (at_.column >= columns_) at_ = Cursor{};
}

// After the cell at (row, column) was written: the same cells after it, up to the last one
// that needs writing, repeated where that is shorter than writing them and the character
// is one byte. Returns how many.
int TerminalWriter::repeat_cell(int row, int column, const std::function<bool(int, int)>& needs_writing, std::string& out) {
  const size_t at = static_cast<size_t>((row * pc::ScreenColumns + column) * 2);
  int count = 0;
  for (int c = column + 1, run = 1; c < pc::ScreenColumns; ++c, ++run) {
    const size_t next = static_cast<size_t>((row * pc::ScreenColumns + c) * 2);
    if (target_.cells[next] != target_.cells[at] || target_.cells[next + 1] != target_.cells[at + 1]) break;
    if (keep_bottom_right_cell(row, c)) break;
    if (needs_writing(row, c)) count = run;
  }
  // libvterm (0.1.4; Neovim's and Vim's terminals) puts the cursor past the right margin
  // after a repeat that ends one cell before it.
  if (count > 0 && origin_column_ + column + count == columns_ - 2) --count;
  if (count == 0) return 0;
  const Pen pen = pen_for(target_.cells[at + 1], caps_.depth);
  const Glyph g = pen.blank ? glyph(' ') : glyph(target_.cells[at]);
  // rep's character is one byte (%c): tmux repeats no UTF-8 character, nor need others.
  const size_t one = acs_on_ && g.acs != 0 ? 1 : g.length;
  if (one != 1) return 0;
  const std::string repeat = repeat_sequence(count);
  if (repeat.size() >= one * static_cast<size_t>(count)) return 0;
  out += repeat;
  at_.column += count;
  if (at_.column >= columns_) at_ = Cursor{};
  return count;
}

// Blank black around the screen on a terminal whose clear does not take the background.
void TerminalWriter::repaint_surround(std::string& out) {
  if (caps_.back_colour_erase || caps_.depth == ColourDepth::Monochrome) return;
  for (int row = 0; row < rows_; ++row) {
    if (row < origin_row_ || row >= origin_row_ + visible_rows_) {
      blank_run(row, 0, columns_, true, out);
      continue;
    }
    if (origin_column_ > 0) blank_run(row, 0, origin_column_, false, out);
    const int right = origin_column_ + pc::ScreenColumns;
    if (right < columns_) blank_run(row, right, columns_ - right, true, out);
  }
}

// `count` blanks from (row, column) with the pen as it stands, `to_margin` when they reach
// the right margin: erased (el, ech) where the terminal erases in the pen's colour, so
// that the bytes do not grow with its width; elsewhere written, repeated where it can.
void TerminalWriter::blank_run(int row, int column, int count, bool to_margin, std::string& out) {
  move_to(row, column, out);
  if (acs_on_) out += caps_.rmacs;
  acs_on_ = false;
  if (caps_.erase_in_colour && to_margin && !caps_.el.empty()) {
    out += caps_.el;
    return;
  }
  const std::string erase = caps_.erase_in_colour ? expand(caps_.ech, count) : std::string();
  if (!erase.empty() && erase.size() < static_cast<size_t>(count)) {
    out += erase;
    return;
  }
  // The last cell of the last row is left alone where writing it would scroll.
  const bool scrolls = to_margin && row == rows_ - 1 && !caps_.eat_newline;
  const int written = count - (scrolls ? 1 : 0);
  if (repeats_ && written > 1 && repeat_sequence(written - 1).size() < static_cast<size_t>(written - 1)) {
    out += ' ' + repeat_sequence(written - 1);
  } else {
    out.append(static_cast<size_t>(written), ' ');
  }
  // At the right margin the cursor waits to wrap, differently on each terminal.
  if (to_margin) {
    at_ = Cursor{};
  } else {
    at_.column += count;
  }
}

// The terminal's last cell, which writing would scroll: left alone.
bool TerminalWriter::keep_bottom_right_cell(int row, int column) const {
  return caps_.auto_margin && !caps_.eat_newline && origin_row_ + row == rows_ - 1 && origin_column_ + column == columns_ - 1;
}

void TerminalWriter::draw(const pc::Frame& frame, std::string& out) {
  if (!fits()) return;
  if (valid_ && frame == shown_) return;
  const size_t start = out.size();
  target_ = frame;
  const bool full = !valid_;
  // After a clear the cells left blank with the usual pen need no writing.
  const bool cleared_blank = caps_.back_colour_erase || caps_.depth == ColourDepth::Monochrome;
  const Pen usual = pen_for(0x07, caps_.depth);
  if (full) {
    // The surround is blank black: cleared with the screen's usual pen.
    set_pen(usual, out);
    out += caps_.clear;
    at_ = Cursor{0, 0};
    repaint_surround(out);
  }
  // Whether the terminal's cell differs from the frame's, and may be written.
  const auto needs_writing = [&](int row, int column) {
    if (keep_bottom_right_cell(row, column)) return false;
    const uint8_t ch = character_at(frame, row, column);
    if (!full) return ch != character_at(shown_, row, column) || attribute_at(frame, row, column) != attribute_at(shown_, row, column);
    // A blank looks the same whatever its foreground and boldness.
    const Pen pen = pen_for(attribute_at(frame, row, column), caps_.depth);
    const bool blank = pen.blank || ch == 0 || ch == ' ';
    return !cleared_blank || !blank || pen.background != usual.background || pen.reverse != usual.reverse ||
           pen.underline != usual.underline;
  };
  // Made once for repeat_cell, not for each cell it is given.
  const std::function<bool(int, int)> repeat_needs_writing = needs_writing;
  for (int row = 0; row < visible_rows_; ++row) {
    const size_t offset = static_cast<size_t>(row * pc::ScreenColumns * 2);
    if (!full && std::memcmp(frame.cells.data() + offset, shown_.cells.data() + offset, pc::ScreenColumns * 2) == 0) continue;
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      if (!needs_writing(row, column)) continue;
      move_to(origin_row_ + row, origin_column_ + column, out);
      put_cell(row, column, out);
      if (repeats_) column += repeat_cell(row, column, repeat_needs_writing, out);
    }
  }
  shown_ = frame;
  valid_ = true;
  set_cursor(frame, out);
  if (synchronized_ && out.size() > start) {
    out.insert(start, "\x1b[?2026h");
    out += "\x1b[?2026l";
  }
}

void TerminalWriter::set_cursor(const pc::Frame& f, std::string& out) {
  bool visible = f.cursor_visible && f.cursor_row >= 0 && f.cursor_row < visible_rows_ && f.cursor_column >= 0 &&
                 f.cursor_column < pc::ScreenColumns;
  int row = f.cursor_row;
  int column = f.cursor_column;
  // A terminal with no rendition at all (vt52) shows no bar: its cursor, while the PC's is
  // hidden, stands on the first cell the monochrome adapter underlines or reverses.
  if (!visible && no_renditions_) {
    for (int i = 0; i < visible_rows_ * pc::ScreenColumns && !visible; ++i) {
      const Pen pen = pen_for(f.cells[static_cast<size_t>(i * 2 + 1)], caps_.depth);
      if (!pen.underline && !pen.reverse) continue;
      visible = true;
      row = i / pc::ScreenColumns;
      column = i % pc::ScreenColumns;
    }
  }
  if ((visible ? 1 : 0) != cursor_visible_) {
    out += visible ? caps_.cnorm : caps_.civis;
    cursor_visible_ = visible ? 1 : 0;
    cursor_style_ = -1;  // cnorm may have reset the shape
  }
  if (!visible) return;
  move_to(origin_row_ + row, origin_column_ + column, out);
  // The underline of insert mode starts low in the cell (6 of 0-7); the overwrite cursor
  // is the whole cell. Both blink, as the PC's did.
  const bool underline = f.cursor_start >= 5;
  if (!caps_.shape.empty()) {
    const int style = underline ? 3 : 1;
    if (style != cursor_style_) out += expand(caps_.shape, style);
    cursor_style_ = style;
  } else if (caps_.linux_cursor) {
    const int size = underline ? 2 : 6;
    if (size != cursor_style_) out += "\x1b[?" + std::to_string(size) + "c";
    cursor_style_ = size;
  }
}

void TerminalWriter::draw_notice(const std::vector<std::string>& lines, std::string& out) {
  set_pen(Pen{}, out);
  if (acs_on_) out += caps_.rmacs;
  acs_on_ = false;
  out += caps_.clear;
  at_ = Cursor{0, 0};
  const int top = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows_; ++i) {
    const int width = std::min(static_cast<int>(lines[i].size()), columns_);
    move_to(top + static_cast<int>(i), std::max(0, (columns_ - width) / 2), out);
    out.append(lines[i], 0, static_cast<size_t>(width));
    at_ = Cursor{};
  }
  if (cursor_visible_ != 0) out += caps_.civis;
  cursor_visible_ = 0;
  valid_ = false;
}

}  // namespace terminal
