// A program for the real-terminal tests: it shows box characters, every colour on every
// background, blink, the monochrome attributes and its process id at fixed cells, and on
// row 25 the last key code and mouse report it received, numbered. 'q' ends it with
// status 0; 'i', 'o' and 'h' give the insert, overwrite and hidden cursor.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "terminal/terminal_main.h"

namespace {

void put(pc::Machine& m, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < pc::ScreenColumns; ++i) {
    uint8_t* cell = m.video() + (row * pc::ScreenColumns + column + static_cast<int>(i)) * 2;
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = attribute;
  }
}

void draw_fixed(pc::Machine& m) {
  put(m, 0, 0, "BOX \xDA\xC4\xC2\xC4\xBF\xB3\xC3\xC5\xB4\xC0\xC1\xD9\xC9\xCD\xCB\xBB\xBA\xCC\xCE\xB9\xC8\xCA\xBC"
               "\xB0\xB1\xB2\xDB\x18\x19\x07\x01\x03\x7F",
      0x07);
  // Row 3 + background: the foregrounds 0-F, each shown by its own hex digit.
  for (int bg = 0; bg < 8; ++bg) {
    put(m, 2 + bg, 0, "BG" + std::to_string(bg), 0x07);
    for (int fg = 0; fg < 16; ++fg) {
      put(m, 2 + bg, 4 + fg, std::string(1, "0123456789ABCDEF"[fg]), static_cast<uint8_t>(bg * 16 + fg));
    }
  }
  put(m, 10, 0, "BLINK", 0xCE);
  // Normal, bright, reverse, underline, blink, and one the monochrome adapter never shows.
  put(m, 11, 0, "ATTR", 0x07);
  put(m, 11, 5, "N", 0x07);
  put(m, 11, 6, "B", 0x0F);
  put(m, 11, 7, "R", 0x70);
  put(m, 11, 8, "U", 0x01);
  put(m, 11, 9, "K", 0x87);
  put(m, 11, 10, "Z", 0x00);
  put(m, 12, 0, m.monochrome() ? "MONO" : "COLOUR", 0x07);
  put(m, 12, 8, m.console().has_mouse() ? "MOUSE" : "NOMOUSE", 0x07);
  put(m, 12, 20, "PID " + std::to_string(getpid()) + " ", 0x07);
  put(m, 24, 0, "READY", 0x07);
}

int probe(pc::Machine& m) {
  draw_fixed(m);
  m.set_cursor_shape(0x2000);
  m.set_cursor_position(0x0A14);  // row 11, column 21
  int keys = 0;
  int reports = 0;
  std::vector<pc::InputEvent> events;
  try {
    for (;;) {
      m.present();
      events.clear();
      m.console().poll(m.console().now_us() + 1000000, true, events);
      for (const pc::InputEvent& e : events) {
        char text[40];
        if (e.kind == pc::InputEvent::Kind::Key) {
          std::snprintf(text, sizeof text, "KEY #%03d %04X", ++keys, e.key);
          put(m, 24, 0, text, 0x07);
          if (e.key == 'q') return 0;
          if (e.key == 'i') m.set_cursor_shape(0x0607);
          if (e.key == 'o') m.set_cursor_shape(0x0107);
          if (e.key == 'h') m.set_cursor_shape(0x2000);
        } else if (e.kind == pc::InputEvent::Kind::Mouse) {
          std::snprintf(text, sizeof text, "MOUSE #%03d %d,%d b%d w%d", ++reports, e.column, e.row, e.buttons,
                        e.wheel);
          put(m, 24, 20, text, 0x07);
        }
      }
    }
  } catch (const pc::ConsoleClosed&) {
    // The exit path runs with the console closed: it draws nothing and waits for nothing.
    put(m, 24, 0, "CLOSING", 0x07);
    m.present();
    events.clear();
    m.console().poll(m.console().now_us() + 1000000, true, events);
    throw;
  }
}

}  // namespace

int main() { return terminal::run_on_terminal("console_probe", probe); }
