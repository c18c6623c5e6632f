// The screen writer against a terminal emulator: its bytes for random changes of the
// screen, fed into libvterm set up as each terminal type, must leave every cell of the
// emulator's screen as the frame has it (glyph, colours, renditions) and the cursor where
// the frame puts it; a frame that changes nothing writes nothing. The attribute mapping
// and the ASCII stand-ins are tables.
#include "terminal/terminal_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pc/cp437.h"

#ifdef TALVEN_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using terminal::ColourDepth;
using terminal::Pen;

TEST(TerminalAttributes, PcColoursAsTheNearestEntriesOfThe256ColourPalette) {
  // CGA 000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA, then the bright eight.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(terminal::terminal_colour(c, ColourDepth::Indexed256), expected[c]) << c;
    EXPECT_EQ(terminal::terminal_colour(c, ColourDepth::Direct), terminal::RgbColour | static_cast<int>(terminal::CgaPalette[c])) << c;
  }
}

TEST(TerminalAttributes, AttributeBytesAtEachDepth) {
  const int D = terminal::DefaultColour;
  const struct {
    uint8_t attribute;
    ColourDepth depth;
    Pen pen;
  } cases[] = {
      // 7Eh, the help text: yellow on light grey, 2.2 : 1 on the CGA and 1.17 : 1 on xterm's
      // 16 colours; dark grey (3.2 : 1) in its place, bold black where there are 8.
      {0x7E, ColourDepth::Sixteen, {8, 7}},
      {0x7E, ColourDepth::Eight, {0, 7, true}},
      // 3Eh, the rules of rows 1 and 25: yellow on cyan, 2.7 : 1, then 1.8 : 1; red, 3.0 : 1.
      {0x3E, ColourDepth::Sixteen, {1, 6}},
      // Pens that keep the CGA's contrast, or at least 4.5 : 1, stay: yellow on black
      // (19.6 : 1 for 19.7), white on blue (9.4 : 1 for 13.3), light grey on red.
      {0x0E, ColourDepth::Sixteen, {11, 0}},
      {0x1F, ColourDepth::Eight, {7, 4, true}},
      {0x47, ColourDepth::Sixteen, {7, 1}},
      {0x7E, ColourDepth::Indexed256, {227, 248}},
      {0x7E, ColourDepth::Direct, {terminal::RgbColour | 0xFFFF55, terminal::RgbColour | 0xAAAAAA}},
      // 06h brown, 1Fh white on blue, CEh bright yellow on red blinking.
      {0x06, ColourDepth::Indexed256, {130, 16}},
      {0x1F, ColourDepth::Sixteen, {15, 4}},
      {0xCE, ColourDepth::Sixteen, {11, 1, false, false, true}},
      {0xCE, ColourDepth::Eight, {3, 1, true, false, true}},
      // The monochrome adapter: normal, bright, underline (foreground 1, the bar's 71h
      // too), reverse, blink, nothing shown.
      {0x07, ColourDepth::Monochrome, {D, D}},
      {0x0F, ColourDepth::Monochrome, {D, D, true}},
      {0x01, ColourDepth::Monochrome, {D, D, false, true}},
      {0x71, ColourDepth::Monochrome, {D, D, false, true}},
      {0x70, ColourDepth::Monochrome, {D, D, false, false, false, true}},
      {0x87, ColourDepth::Monochrome, {D, D, false, false, true}},
      {0x00, ColourDepth::Monochrome, {D, D, false, false, false, false, true}},
      {0x47, ColourDepth::Monochrome, {D, D}},
  };
  for (const auto& c : cases) {
    const Pen pen = terminal::pen_for(c.attribute, c.depth);
    EXPECT_EQ(pen, c.pen) << std::hex << int{c.attribute} << " at depth " << static_cast<int>(c.depth) << ": "
                          << std::dec << pen.foreground << "/" << pen.background;
  }
}

TEST(Cp437Ascii, LinesShadesAndLettersHaveTheirNearestAscii) {
  const std::pair<uint8_t, char> cases[] = {
      {0xC4, '-'}, {0xB3, '|'}, {0xCD, '='}, {0xBA, '|'}, {0xDA, '+'}, {0xC9, '+'}, {0xCE, '+'},
      {0xB9, '+'}, {0xCC, '+'}, {0xB1, '#'}, {0xDB, '#'}, {0x82, 'e'}, {0x8E, 'A'}, {0x18, '^'},
      {0x19, 'v'}, {0x10, '>'}, {0x07, 'o'}, {0x00, ' '}, {0xFF, ' '}, {'A', 'A'}, {'~', '~'},
  };
  for (const auto& [byte, ascii] : cases) EXPECT_EQ(pc::cp437_to_ascii(byte), ascii) << std::hex << int{byte};
  for (int b = 0; b < 256; ++b) {
    const char c = pc::cp437_to_ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << b;
  }
}

#ifdef TALVEN_HAVE_VTERM

struct TerminalType {
  const char* term;
  bool no_colour;
  bool utf8;
};

// The writer of a terminal type, from its terminfo entry.
terminal::TerminalWriter writer_for(const TerminalType& type) {
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(terminal::load_terminfo(type.term, fd), 1) << type.term;
  terminal::TerminalWriter writer(terminal::capabilities_from_terminfo(type.term, type.utf8, type.no_colour, nullptr));
  terminal::unload_terminfo();
  close(fd);
  return writer;
}

class Emulator {
 public:
  Emulator(int rows, int columns, bool utf8) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

bool colour_is(const VTermColor& c, int expected, bool foreground) {
  if (expected == terminal::DefaultColour) return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c);
  if ((expected & terminal::RgbColour) != 0) {
    return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == ((expected >> 16) & 0xFF) && c.rgb.green == ((expected >> 8) & 0xFF) &&
           c.rgb.blue == (expected & 0xFF);
  }
  return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == expected;
}

// The character a cell should show: the glyph itself in UTF-8; elsewhere its line
// drawing (the shades all as the one checkerboard) or its nearest ASCII.
char32_t expected_glyph(const terminal::TerminalWriter& writer, uint8_t character, const Pen& pen) {
  if (pen.blank || character == 0) return U' ';
  if (writer.capabilities().utf8) return pc::cp437_to_unicode(character);
  if (writer.glyph(character).acs != 0) return character == 0xB0 || character == 0xB2 ? U'\u2592' : pc::cp437_to_unicode(character);
  return static_cast<unsigned char>(pc::cp437_to_ascii(character));
}

// Every cell of the screen and the cursor as the frame has them; the surround blank.
void expect_shows(const Emulator& emulator, const terminal::TerminalWriter& writer, const pc::Frame& frame,
                  const std::string& what) {
  const ColourDepth depth = writer.capabilities().depth;
  int wrong = 0;
  const auto size = writer.size();
  for (int r = 0; r < size.rows && wrong < 5; ++r) {
    for (int c = 0; c < size.columns && wrong < 5; ++c) {
      const VTermScreenCell cell = emulator.cell(r, c);
      const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      const int row = r - writer.origin_row();
      const int column = c - writer.origin_column();
      if (row < 0 || row >= writer.visible_rows() || column < 0 || column >= pc::ScreenColumns) {
        if (shown != U' ') ++wrong;
        EXPECT_EQ(shown, U' ') << what << ": surround at " << r << "," << c;
        continue;
      }
      const Pen pen = terminal::pen_for(frame.attribute(row + 1, column + 1), depth);
      const char32_t glyph = expected_glyph(writer, frame.character(row + 1, column + 1), pen);
      // A blank's foreground, boldness and blink cannot be seen.
      const bool blank = glyph == U' ';
      const bool right = shown == glyph && (blank || colour_is(cell.fg, pen.foreground, true)) &&
                         colour_is(cell.bg, pen.background, false) && (blank || (cell.attrs.bold != 0) == pen.bold) &&
                         (cell.attrs.underline != 0) == pen.underline && (blank || (cell.attrs.blink != 0) == pen.blink) &&
                         (cell.attrs.reverse != 0) == pen.reverse;
      if (!right) ++wrong;
      EXPECT_TRUE(right) << what << ": cell " << row << "," << column << " byte " << int{frame.character(row + 1, column + 1)}
                         << " attribute " << int{frame.attribute(row + 1, column + 1)} << " shows U+" << std::hex
                         << static_cast<uint32_t>(shown) << " wants U+" << static_cast<uint32_t>(glyph);
    }
  }
  if (frame.cursor_visible && frame.cursor_row < writer.visible_rows()) {
    const VTermPos at = emulator.cursor();
    EXPECT_EQ(at.row, writer.origin_row() + frame.cursor_row) << what;
    EXPECT_EQ(at.col, writer.origin_column() + frame.cursor_column) << what;
  }
}

// Random changes as the programs make them: filled boxes, their frames in line
// characters, text runs, single cells of any byte and attribute, the cursor.
void change(pc::Frame& f, std::mt19937& random) {
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const uint8_t lines[] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5, 0xCD, 0xBA, 0xC9, 0xB1};
  const auto put = [&f](int row, int column, uint8_t ch, uint8_t attr) {
    f.cells[static_cast<size_t>((row * pc::ScreenColumns + column) * 2)] = ch;
    f.cells[static_cast<size_t>((row * pc::ScreenColumns + column) * 2 + 1)] = attr;
  };
  switch (pick(4)) {
    case 0: {
      const int top = pick(pc::ScreenRows), left = pick(pc::ScreenColumns);
      const int bottom = std::min(pc::ScreenRows, top + 1 + pick(8)), right = std::min(pc::ScreenColumns, left + 1 + pick(30));
      const uint8_t attr = static_cast<uint8_t>(pick(256));
      for (int r = top; r < bottom; ++r) {
        for (int c = left; c < right; ++c) put(r, c, r == top || r == bottom - 1 ? 0xC4 : (c == left || c == right - 1 ? 0xB3 : ' '), attr);
      }
      break;
    }
    case 1: {
      const int row = pick(pc::ScreenRows), left = pick(pc::ScreenColumns);
      const uint8_t attr = static_cast<uint8_t>(pick(4) == 0 ? pick(256) : 0x1F);
      for (int c = left; c < std::min(pc::ScreenColumns, left + 1 + pick(20)); ++c) {
        put(row, c, pick(3) == 0 ? lines[pick(std::size(lines))] : static_cast<uint8_t>('a' + pick(26)), attr);
      }
      break;
    }
    case 2:
      for (int i = 0; i < 5; ++i) put(pick(pc::ScreenRows), pick(pc::ScreenColumns), static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)));
      break;
    default:
      f.cursor_row = pick(pc::ScreenRows);
      f.cursor_column = pick(pc::ScreenColumns);
      f.cursor_visible = pick(3) != 0;
      f.cursor_start = pick(2) == 0 ? 6 : 0;
      break;
  }
}

pc::Frame blank_frame() {
  pc::Frame f;
  for (int i = 0; i < pc::ScreenCells; ++i) {
    f.cells[static_cast<size_t>(i * 2)] = ' ';
    f.cells[static_cast<size_t>(i * 2 + 1)] = 0x07;
  }
  return f;
}

TEST(TerminalWriter, EmulatorShowsTheFrameAfterRandomChangesOnEachTerminalType) {
  const TerminalType types[] = {
      {"xterm", false, true},          {"xterm-256color", false, true}, {"tmux-256color", false, true},
      {"screen", false, true},         {"linux", false, true},          {"vt100", false, true},
      {"xterm-256color", true, true},  // monochrome
      {"xterm", false, false},         {"tmux-256color", false, false}, {"vt100", false, false},
      {"linux", false, false},
      {"putty", false, true},          {"mlterm", false, true},         {"mlterm", false, false},
  };
  for (const TerminalType& type : types) {
    terminal::TerminalWriter writer = writer_for(type);
    const std::string what = std::string(type.term) + (type.no_colour ? " NO_COLOR" : "") + (type.utf8 ? "" : " LANG=C");
    // The screen's own size, then centred in a larger terminal, then 24 rows.
    const std::pair<int, int> sizes[] = {{80, 25}, {101, 30}, {80, 24}};
    Emulator emulator(25, 80, type.utf8);
    std::mt19937 random(7);
    pc::Frame frame = blank_frame();
    for (const auto& [columns, rows] : sizes) {
      writer.set_size(columns, rows);
      emulator.resize(rows, columns);
      std::string out = writer.enter_sequence();
      for (int step = 0; step < 150; ++step) {
        change(frame, random);
        writer.draw(frame, out);
        emulator.feed(out);
        if (!type.utf8) {
          for (const char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << what;
        }
        out.clear();
        if (step % 25 == 24 || step == 149) {
          expect_shows(emulator, writer, frame, what + " " + std::to_string(columns) + "x" + std::to_string(rows) + " step " + std::to_string(step));
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(TerminalWriter, FrameThatChangesNothingWritesNothing) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    terminal::TerminalWriter writer = writer_for({term, false, true});
    pc::Frame frame = blank_frame();
    std::mt19937 random(3);
    for (int i = 0; i < 20; ++i) change(frame, random);
    std::string out;
    writer.draw(frame, out);
    EXPECT_FALSE(out.empty()) << term;
    out.clear();
    writer.draw(frame, out);
    EXPECT_EQ(out, "") << term;
    // Until the terminal was given back and its screen is no longer known.
    writer.reset_modes();
    writer.draw(frame, out);
    EXPECT_FALSE(out.empty()) << term;
  }
}

// The sequences a terminal does not have are never sent: no cursor shape to a vt100 or
// to the Linux console (which has its own cursor size instead), no colour to vt100.
TEST(TerminalWriter, SendsOnlyWhatTheTerminalHas) {
  pc::Frame frame = blank_frame();
  frame.cells[0] = 0xC4;
  frame.cells[1] = 0x1E;
  frame.cursor_start = 6;
  const struct {
    const char* term;
    const char* present;
    const char* absent;
  } cases[] = {
      {"vt100", "\x1b[m", "\x1b[3 q"}, {"vt100", "\x0e", "\x1b[3"},  {"linux", "\x1b[?2c", "\x1b[3 q"},
      {"xterm", "\x1b[3 q", "\x1b[?2c"}, {"xterm-256color", "\x1b[38;5;227;48;5;19m", "\x1b[93"},
  };
  for (const auto& c : cases) {
    terminal::TerminalWriter writer = writer_for({c.term, false, false});
    std::string out = writer.enter_sequence();
    writer.draw(frame, out);
    EXPECT_NE(out.find(c.present), std::string::npos) << c.term << " lacks " << c.present;
    EXPECT_EQ(out.find(c.absent), std::string::npos) << c.term << " has " << c.absent;
  }
}

// For frames that show every CP437 character in every attribute, on the entries Debian
// ships: in a UTF-8 locale no line-drawing set at all (PuTTY ignores it there, and says
// TERM=xterm), unless the user asks for it with NCURSES_NO_UTF8_ACS=0; wherever it is
// used, every character sent inside it is the entry's acsc value of a box or shade
// character, and nothing else (mlterm draws every character there as the set's).
TEST(TerminalWriter, InTheLineDrawingSetOnlyLines) {
  const char* asked = std::getenv("NCURSES_NO_UTF8_ACS");
  const std::string before = asked == nullptr ? "" : asked;
  for (const char* term : {"xterm", "xterm-256color", "rxvt-unicode-256color", "st-256color", "screen", "screen-256color",
                           "tmux-256color", "linux", "vt100", "putty", "putty-256color", "mlterm", "konsole-256color",
                           "gnome-256color"}) {
    // UTF-8, UTF-8 with the set asked for, LANG=C.
    for (const int locale : {0, 1, 2}) {
      if (locale == 1) {
        setenv("NCURSES_NO_UTF8_ACS", "0", 1);
      } else {
        unsetenv("NCURSES_NO_UTF8_ACS");
      }
      terminal::TerminalWriter writer = writer_for({term, false, locale != 2});
      const terminal::TerminalCapabilities& caps = writer.capabilities();
      const std::string what = std::string(term) + (locale == 0 ? "" : locale == 1 ? " NCURSES_NO_UTF8_ACS=0" : " LANG=C");
      std::array<bool, 128> lines{};
      for (const char vt100 : std::string("lkmjtuwvnqxa")) {
        if (caps.acs[static_cast<size_t>(vt100)] != 0) lines[static_cast<size_t>(caps.acs[static_cast<size_t>(vt100)])] = true;
      }
      writer.set_size(80, 25);
      std::string out = writer.enter_sequence();
      pc::Frame frame = blank_frame();
      // Each character after a line character, as a title follows the frame's line.
      const uint8_t box[] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5, 0xB1};
      for (int pass = 0; pass < 32; ++pass) {
        for (int i = 0; i < pc::ScreenCells; ++i) {
          const int n = i / 2;
          frame.cells[static_cast<size_t>(i * 2)] = i % 2 == 0 ? box[(n + pass) % std::size(box)] : static_cast<uint8_t>(n % 256);
          frame.cells[static_cast<size_t>(i * 2 + 1)] = static_cast<uint8_t>(pass * 8 + n / 128);
        }
        writer.draw(frame, out);
      }
      bool in_set = false;
      int entered = 0;
      std::string wrong;
      for (size_t i = 0; i < out.size();) {
        if (!caps.smacs.empty() && out.compare(i, caps.smacs.size(), caps.smacs) == 0) {
          in_set = true;
          ++entered;
          i += caps.smacs.size();
        } else if (!caps.rmacs.empty() && out.compare(i, caps.rmacs.size(), caps.rmacs) == 0) {
          in_set = false;
          i += caps.rmacs.size();
        } else if (out[i] == '\x1b') {
          // A control sequence, or an escape with its one following byte (ESC ( B and the like: two).
          size_t end = i + 1;
          if (end < out.size() && out[end] == '[') {
            ++end;
            while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
          } else if (end < out.size() && (out[end] == '(' || out[end] == ')')) {
            ++end;
          }
          i = end + 1;
        } else {
          const auto c = static_cast<unsigned char>(out[i++]);
          if (in_set && c >= 0x20 && (c >= 0x80 || !lines[c]) && wrong.size() < 40) wrong += static_cast<char>(c);
        }
      }
      EXPECT_EQ(wrong, "") << what << ": sent in the line-drawing set";
      if (locale == 0) {
        EXPECT_EQ(entered, 0) << what << ": the line-drawing set in UTF-8";
      } else {
        EXPECT_GT(entered, 0) << what << ": no line-drawing set";
      }
    }
  }
  if (asked == nullptr) {
    unsetenv("NCURSES_NO_UTF8_ACS");
  } else {
    setenv("NCURSES_NO_UTF8_ACS", before.c_str(), 1);
  }
}

// A terminal without SGR (vt52) is sent none; the way back clears the screen in the
// terminal's own colours after the last frame, then leaves the alternate screen.
TEST(TerminalWriter, NoSgrWithoutItAndTheWayBackClearsInTheTerminalsColours) {
  {
    terminal::TerminalWriter writer = writer_for({"vt52", false, false});
    pc::Frame frame = blank_frame();
    std::mt19937 random(5);
    std::string out = writer.enter_sequence();
    for (int i = 0; i < 50; ++i) {
      change(frame, random);
      writer.draw(frame, out);
    }
    writer.draw_notice({"a notice"}, out);
    out += writer.leave_sequence();
    EXPECT_EQ(out.find("\x1b["), std::string::npos) << testing::PrintToString(out.substr(0, 200));
  }
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    terminal::TerminalWriter writer = writer_for({term, false, true});
    const terminal::TerminalCapabilities& caps = writer.capabilities();
    const std::string back = writer.leave_sequence();
    const size_t reset = back.find(caps.sgr0);
    const size_t clear = back.find(caps.clear, reset == std::string::npos ? 0 : reset + caps.sgr0.size());
    ASSERT_NE(reset, std::string::npos) << term;
    ASSERT_NE(clear, std::string::npos) << term << ": no clear after sgr0";
    EXPECT_EQ(back.rfind(caps.rmcup), back.size() - caps.rmcup.size()) << term;
    EXPECT_LT(clear, back.size() - caps.rmcup.size() + (caps.rmcup.empty() ? 1 : 0)) << term;
    // And on a terminal: the default colours everywhere, the cursor at home.
    Emulator emulator(25, 80, true);
    writer.set_size(80, 25);
    std::string out = writer.enter_sequence();
    pc::Frame frame = blank_frame();
    for (int i = 0; i < pc::ScreenCells; ++i) frame.cells[static_cast<size_t>(i * 2 + 1)] = 0x17;
    writer.draw(frame, out);
    emulator.feed(out + back);
    const VTermScreenCell cell = emulator.cell(12, 40);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << term;
    EXPECT_EQ(emulator.cursor().row, 0) << term;
  }
}

// What a VT52 makes of bytes, by the escape sequences of its manual: the characters it
// shows and its cursor (libvterm knows no VT52).
struct Vt52 {
  std::vector<std::string> rows = std::vector<std::string>(24, std::string(80, ' '));
  int row = 0;
  int column = 0;
  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size()) {
        const char k = bytes[++i];
        if (k == 'Y' && i + 2 < bytes.size()) {
          row = bytes[i + 1] - 32;
          column = bytes[i + 2] - 32;
          i += 2;
        } else if (k == 'A' || k == 'B') {
          row = std::clamp(row + (k == 'A' ? -1 : 1), 0, 23);
        } else if (k == 'C' || k == 'D') {
          column = std::clamp(column + (k == 'D' ? -1 : 1), 0, 79);
        } else if (k == 'H') {
          row = column = 0;
        } else if (k == 'J' || k == 'K') {
          for (int r = row; r < (k == 'J' ? 24 : row + 1); ++r) {
            for (int col = r == row ? column : 0; col < 80; ++col) rows[static_cast<size_t>(r)][static_cast<size_t>(col)] = ' ';
          }
        }
      } else if (c == '\r') {
        column = 0;
      } else if (c == '\n') {
        row = std::min(row + 1, 23);
      } else if (c >= 0x20 && c < 0x7F) {
        rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = c;
        column = std::min(column + 1, 79);
      }
    }
  }
};

// vt52 has no rendition at all and no box but a horizontal line: in a UTF-8 locale too it
// is sent ASCII only, every line as its ASCII stand-in, and its cursor, while the PC's
// is hidden, stands at the start of the pick list's bar (71h, underlined on a monochrome
// adapter); where the PC's cursor is shown, there.
TEST(TerminalWriter, Vt52GetsAsciiAndTheCursorOnTheBar) {
  terminal::TerminalWriter writer = writer_for({"vt52", false, true});
  writer.set_size(80, 24);
  pc::Frame frame = blank_frame();
  const auto put = [&frame](int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      frame.cells[static_cast<size_t>((row * pc::ScreenColumns + column + static_cast<int>(i)) * 2)] = static_cast<uint8_t>(text[i]);
      frame.cells[static_cast<size_t>((row * pc::ScreenColumns + column + static_cast<int>(i)) * 2 + 1)] = attribute;
    }
  };
  put(0, 0, std::string("\xC9\xCD\xCD\xBB \xDA\xC4\xBF \xB3"), 0x1F);
  put(9, 65, " aflags       ", 0x1F);
  put(10, 65, " angbase      ", 0x71);
  put(11, 65, " angdir       ", 0x1F);
  frame.cursor_visible = false;
  Vt52 vt52;
  std::string out = writer.enter_sequence();
  writer.draw(frame, out);
  vt52.feed(out);
  for (const char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << testing::PrintToString(out.substr(0, 200));
  EXPECT_EQ(vt52.rows[0].substr(0, 11), "+==+ +-+ | ");
  EXPECT_EQ(vt52.rows[10].substr(65, 14), " angbase      ");
  EXPECT_EQ(vt52.row, 10);
  EXPECT_EQ(vt52.column, 65);
  // The bar moved: the cursor with it; the PC's cursor shown: on it.
  put(10, 65, " angbase      ", 0x1F);
  put(11, 65, " angdir       ", 0x71);
  out.clear();
  writer.draw(frame, out);
  vt52.feed(out);
  EXPECT_EQ(vt52.row, 11);
  frame.cursor_visible = true;
  frame.cursor_row = 3;
  frame.cursor_column = 20;
  out.clear();
  writer.draw(frame, out);
  vt52.feed(out);
  EXPECT_EQ(vt52.row, 3);
  EXPECT_EQ(vt52.column, 20);
}

// However large a size the terminal reports, the writer believes at most MaxSide of each,
// and a whole frame with its surround stays small where the terminal erases in colour.
TEST(TerminalWriter, HugeSizesAreBoundedAndTheSurroundErased) {
  for (const char* term : {"tmux-256color", "screen", "xterm-256color"}) {
    terminal::TerminalWriter writer = writer_for({term, false, true});
    // GNU screen erases in its default colours whatever the pen (no bce): the surround is
    // written there, a byte a cell at most.
    const size_t most = std::string(term) == "screen" ? terminal::TerminalWriter::MaxSide * terminal::TerminalWriter::MaxSide + 64u * 1024 : 64u * 1024;
    for (const auto& [columns, rows] : {std::pair{30000, 30000}, std::pair{65535, 65535}, std::pair{2000000000, 2000000000}}) {
      writer.set_size(columns, rows);
      EXPECT_EQ(writer.size().columns, terminal::TerminalWriter::MaxSide) << term;
      EXPECT_EQ(writer.size().rows, terminal::TerminalWriter::MaxSide) << term;
      std::string out;
      writer.draw(blank_frame(), out);
      EXPECT_LT(out.size(), most) << term << " " << columns;
    }
  }
}

#endif

}  // namespace
