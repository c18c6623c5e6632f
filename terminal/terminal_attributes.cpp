// The attribute byte to the terminal's colours and renditions.
#include "terminal/terminal_attributes.h"

#include <array>
#include <cstddef>

namespace pc {

namespace {

// PC colour number (blue is 1, red 4) to the terminal's (red is 1, blue 4).
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour palette above its first 16 entries is fixed: a 6 x 6 x 6 cube and a
// ramp of 24 greys. The first 16 are the terminal's own and are not used.
constexpr uint32_t xterm_entry(int index) {
  if (index >= 232) {
    const uint32_t level = 8 + 10 * static_cast<uint32_t>(index - 232);
    return level << 16 | level << 8 | level;
  }
  constexpr uint32_t Levels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int i = index - 16;
  return Levels[i / 36] << 16 | Levels[i / 6 % 6] << 8 | Levels[i % 6];
}

constexpr int distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

constexpr std::array<int, 16> nearest_entries() {
  std::array<int, 16> table{};
  for (int c = 0; c < 16; ++c) {
    int best = 16;
    for (int index = 17; index < 256; ++index) {
      if (distance(xterm_entry(index), CgaPalette[c]) < distance(xterm_entry(best), CgaPalette[c])) best = index;
    }
    table[static_cast<size_t>(c)] = best;
  }
  return table;
}

constexpr std::array<int, 16> Nearest256 = nearest_entries();

}  // namespace

int terminal_colour(int pc_colour, ColourDepth depth) {
  pc_colour &= 0x0F;
  switch (depth) {
    case ColourDepth::Indexed256: return Nearest256[static_cast<size_t>(pc_colour)];
    case ColourDepth::Direct: return RgbColour | static_cast<int>(CgaPalette[pc_colour]);
    case ColourDepth::Eight: return AnsiColour[pc_colour & 7];
    default: return AnsiColour[pc_colour & 7] + (pc_colour >= 8 ? 8 : 0);
  }
}

Pen pen_for(uint8_t attribute, ColourDepth depth) {
  Pen pen;
  pen.blink = (attribute & 0x80) != 0;
  if (depth == ColourDepth::Monochrome) {
    // A monochrome adapter: the colour bits mean normal, underline, reverse or nothing.
    // It underlines foreground 1 on any background, so a list's 71h bar is underlined.
    const int base = attribute & 0x77;
    pen.blank = base == 0x00;
    pen.reverse = base == 0x70;
    pen.underline = (base & 0x07) == 0x01;
    pen.bold = (attribute & 0x08) != 0;
    return pen;
  }
  int foreground = attribute & 0x0F;
  if (depth == ColourDepth::Eight && foreground >= 8) {
    pen.bold = true;
    foreground -= 8;
  }
  pen.foreground = terminal_colour(foreground, depth);
  pen.background = terminal_colour((attribute >> 4) & 0x07, depth);
  return pen;
}

}  // namespace pc
