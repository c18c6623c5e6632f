// What a PC attribute byte becomes on a terminal: its colours in the terminal's own
// numbering (or as direct colour), and the renditions that stand in for what the terminal
// cannot show. A pure function of the byte and the terminal's colour depth.
#pragma once

#include <cstdint>

namespace terminal {

// How many colours the terminal shows, as far as the console uses them.
enum class ColourDepth : uint8_t {
  Monochrome,  // no colour: the monochrome adapter's underline, reverse and bright
  Eight,       // bright foregrounds as bold
  Sixteen,     // the terminal's own 16 colours
  Indexed256,  // the entries of the 256-colour cube and grey ramp nearest the PC's
  Direct,      // the PC's colours themselves, 24 bits
};

// A terminal colour: Default, an index of the terminal's palette, or Rgb | 0xRRGGBB.
constexpr int DefaultColour = -1;
constexpr int RgbColour = 0x1000000;

struct Pen {
  int foreground = DefaultColour;
  int background = DefaultColour;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool blank = false;  // the cell shows nothing whatever its character (monochrome 00h)
  bool operator==(const Pen&) const = default;
};

// The PC's 16 colours as a CGA display drew them, 0xRRGGBB.
inline constexpr uint32_t CgaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The terminal colour for PC colour 0-15 at a depth that has colours.
int terminal_colour(int pc_colour, ColourDepth depth);

// The terminal's colour 0-15 for text in PC colour `foreground` on PC colour `background`
// where it has 8 or 16 colours: no less contrast on xterm's palette than on the CGA, up to
// 4.5 : 1 (terminal_attributes.cpp).
int text_foreground(int foreground, int background);

Pen pen_for(uint8_t attribute, ColourDepth depth);

}  // namespace terminal
