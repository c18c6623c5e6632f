// TALVEX's colours by role, in one table: the look of the main screen, the dialogs and the
// help panel is read and changed here. Values are text attributes (background * 16 +
// foreground, bit 7 blink); the two made at run time by MAKEATTR are given as its pair.
#pragma once

#include <cstdint>

struct ColourPair {
  int16_t foreground;
  int16_t background;
};

struct TalvexPalette {
  uint8_t rule;             // the rules of rows 1 and 25
  uint8_t title;            // the name on row 1 and the banner on row 25
  uint8_t status_frame;     // the status section, rows 2 to 5, and its blanked fields
  uint8_t status_text;      // the date, the current variable and its value
  uint8_t help_window;      // the help window and the text of its panel
  uint8_t variables_window; // the list of the options and the variables
  uint8_t dialog;           // the confirmation box, its chosen button and the index
  uint8_t dialog_button;    // a button of the confirmation box that is not chosen
  uint8_t note;             // the HELP and INFO boxes
  uint8_t press_any_key;    // the last line of the HELP and INFO boxes
  ColourPair clock;         // the time in the status section
  ColourPair cleared;       // the blank screen at start-up and on every way out
};

inline constexpr TalvexPalette Palette{
    .rule = 0x3E,              // yellow on cyan
    .title = 0x30,             // black on cyan
    .status_frame = 0x47,      // light grey on red
    .status_text = 0x0E,       // yellow on black
    .help_window = 0x7E,       // yellow on light grey
    .variables_window = 0x1F,  // white on blue
    .dialog = 0x1F,            // white on blue
    .dialog_button = 0x17,     // light grey on blue
    .note = 0x20,              // black on green
    .press_any_key = 0xCE,     // blinking yellow on red
    .clock = {14, 0},          // yellow on black
    .cleared = {7, 0},         // light grey on black
};
