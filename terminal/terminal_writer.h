// The bytes that bring a terminal from what it shows to the PC's screen: a copy of what the
// terminal shows, compared row by row with each new frame, and for what changed the
// fewest bytes the terminal's own capabilities (terminfo) allow: renditions and colours in
// one SGR sequence, the cheapest cursor move (absolute, relative, or writing the cells in
// between again), runs of one cell repeated (rep), box lines through the line-drawing set
// where the terminal takes it (terminal_info.h), and no reset between updates. A frame
// that changes nothing writes nothing.
//
// The 80 x 25 screen sits at the terminal's centre when the terminal is larger; at 24 rows
// the screen's last row is left out. The surround is black: erased where erasing takes the
// pen's colour (bce), written elsewhere (GNU screen). Inside the line-drawing set only
// lines are sent, each as the entry's acsc has it: mlterm draws every character there as
// the set's, and rxvt-unicode and st draw A-G there as pictures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/console.h"
#include "terminal/terminal_attributes.h"
#include "terminal/terminal_info.h"

namespace terminal {

class TerminalWriter {
 public:
  // The most columns, and rows, the writer believes a terminal has: a larger one counts as
  // this, so that no report of a size (30000 x 30000, 65535 x 65535) makes a frame or a
  // surround that grows without bound.
  static constexpr int MaxSide = 1000;

  explicit TerminalWriter(TerminalCapabilities capabilities);

  const TerminalCapabilities& capabilities() const { return caps_; }

  // The terminal's size, each side 1 to MaxSide; the next frame repaints everything.
  void set_size(int columns, int rows);
  // The terminal's own count of its colours (its answer to XTGETTCAP): 256 or more where
  // the entry knows only 8 or 16, and the PC's colours are drawn from the 256-colour
  // palette as the CGA showed them; the next frame repaints everything. True when the
  // colours changed.
  bool take_colour_count(int count);
  // The cursor, renditions and set are not known either (the terminal was given back).
  void reset_modes() {
    valid_ = false;
    pen_known_ = false;
    acs_on_ = false;
    at_ = Cursor{};
    cursor_visible_ = -1;
    cursor_style_ = -1;
  }
  // Frames are framed by DEC private mode 2026 (the terminal said it has it).
  void set_synchronized(bool on) { synchronized_ = on; }

  // True when the terminal is large enough for the screen: 80 x 24 at least.
  bool fits() const { return columns_ >= pc::ScreenColumns && rows_ >= pc::ScreenRows - 1; }
  struct Size {
    int columns;
    int rows;
  };
  Size size() const { return Size{columns_, rows_}; }
  int origin_column() const { return origin_column_; }
  int origin_row() const { return origin_row_; }
  int visible_rows() const { return visible_rows_; }

  // Appends to `out` what turns the terminal's screen into `frame`; nothing when it
  // already shows it.
  void draw(const pc::Frame& frame, std::string& out);
  // Appends a blank screen with `lines` centred on it, cursor hidden.
  void draw_notice(const std::vector<std::string>& lines, std::string& out);

  // Taking the screen: alternate screen, line-drawing set ready.
  std::string enter_sequence() const;
  // Giving it back: cursor shape as the terminal's default, line drawing off, renditions
  // reset, the screen cleared in the terminal's own colours, cursor shown, main screen.
  // (Mouse reporting is the console's.)
  std::string leave_sequence() const;
  std::string bell_sequence() const { return caps_.bel.empty() ? std::string("\a") : caps_.bel; }

  // How a byte is drawn: its character in the locale's encoding (UTF-8, or the nearest
  // ASCII), and its line-drawing character, 0 where there is none.
  struct Glyph {
    char text[4];
    uint8_t length;
    char acs;
  };
  const Glyph& glyph(uint8_t character) const { return glyphs_[character]; }

 private:
  struct Cursor {
    int row = -1;  // -1: not known
    int column = -1;
  };
  void move_to(int row, int column, std::string& out);
  std::string horizontal(int from, int to, int row, bool rewrite) const;
  void set_pen(const Pen& pen, std::string& out);
  void put_cell(int row, int column, std::string& out);
  int in_place_length(int row, int column) const;
  void repaint_surround(std::string& out);
  void blank_run(int row, int column, int count, bool to_margin, std::string& out);
  void choose_forms();
  void set_cursor(const pc::Frame& frame, std::string& out);
  bool keep_bottom_right_cell(int row, int column) const;
  int repeat_cell(int row, int column, const std::function<bool(int, int)>& needs_writing, std::string& out);
  std::string repeat_sequence(int count) const;
  Glyph make_glyph(uint8_t character) const;

  TerminalCapabilities caps_;
  std::array<Glyph, 256> glyphs_{};  // each byte's glyph: the locale and acsc, fixed at the start
  bool ansi_ = false;  // every rendition and colour is an SGR sequence: they combine
  bool repeats_ = false;        // rep repeats the last character, whatever it was
  std::array<std::string, pc::ScreenColumns> repeat_sequences_;  // rep's for 1 to 79 more
  bool no_renditions_ = false;  // no colour and no rendition: a bar cannot be seen
  std::string bold_p_, smul_p_, blink_p_, rev_p_;
  int columns_ = pc::ScreenColumns;
  int rows_ = pc::ScreenRows;
  int origin_column_ = 0;
  int origin_row_ = 0;
  int visible_rows_ = pc::ScreenRows;
  bool synchronized_ = false;

  pc::Frame shown_{};  // what the terminal shows of the screen, when valid_
  bool valid_ = false;
  pc::Frame target_{};
  Pen pen_{};
  bool pen_known_ = false;
  bool acs_on_ = false;
  Cursor at_;
  int cursor_visible_ = -1;  // -1: not known
  int cursor_style_ = -1;
};

}  // namespace terminal
