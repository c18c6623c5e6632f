// The attribute byte to the terminal's colours and renditions.
#include "terminal/terminal_attributes.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace terminal {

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

// Where a terminal says only 8 or 16 colours, what they look like is its own; xterm's
// default palette (its color0 to color15) stands for them all. Its light grey is lighter
// and its bright yellow purer than the CGA's, so that yellow on light grey, 2.2 : 1 on the
// CGA, is 1.17 : 1 there.
constexpr uint32_t XtermPalette[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                       0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Relative luminance and contrast ratio as WCAG 2 defines them (sRGB).
double luminance(uint32_t rgb) {
  double sum = 0;
  const double weights[3] = {0.0722, 0.7152, 0.2126};  // blue, green, red
  for (int i = 0; i < 3; ++i) {
    const double c = static_cast<double>((rgb >> (8 * i)) & 0xFF) / 255.0;
    sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// WCAG's least contrast for text: above it a pen that falls short of the CGA's contrast
// is still read at once, and is kept (white on xterm's darker blue is 9.4 : 1, not 13.3).
constexpr double LegibleContrast = 4.5;

// The 16-colour foreground (the terminal's numbering) of each PC foreground on each PC
// background: the usual one where text keeps on xterm's palette the contrast it had on
// the CGA (up to LegibleContrast); elsewhere the colour nearest the CGA's that keeps it.
// The background stays the terminal's, so that a window keeps its colour.
using ForegroundTable = std::array<std::array<int8_t, 16>, 8>;

ForegroundTable text_foregrounds() {
  ForegroundTable table{};
  for (int background = 0; background < 8; ++background) {
    const uint32_t shown_background = XtermPalette[AnsiColour[background]];
    for (int foreground = 0; foreground < 16; ++foreground) {
      const int usual = AnsiColour[foreground & 7] + (foreground >= 8 ? 8 : 0);
      const double needed =
          std::min(LegibleContrast, contrast(CgaPalette[foreground], CgaPalette[background])) - 1e-9;
      int chosen = usual;
      for (int candidate = 0; candidate < 16 && contrast(XtermPalette[usual], shown_background) < needed; ++candidate) {
        if (contrast(XtermPalette[candidate], shown_background) < needed) continue;
        if (chosen == usual || distance(XtermPalette[candidate], CgaPalette[foreground]) <
                                   distance(XtermPalette[chosen], CgaPalette[foreground])) {
          chosen = candidate;
        }
      }
      table[static_cast<size_t>(background)][static_cast<size_t>(foreground)] = static_cast<int8_t>(chosen);
    }
  }
  return table;
}

}  // namespace

int text_foreground(int foreground, int background) {
  static const ForegroundTable table = text_foregrounds();
  return table[static_cast<size_t>(background & 7)][static_cast<size_t>(foreground & 15)];
}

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
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  pen.background = terminal_colour(background, depth);
  if (depth == ColourDepth::Eight || depth == ColourDepth::Sixteen) {
    pen.foreground = text_foreground(foreground, background);
    // Eight colours: the bright ones as bold, which xterm and its kind show bright.
    if (depth == ColourDepth::Eight && pen.foreground >= 8) {
      pen.bold = true;
      pen.foreground -= 8;
    }
  } else {
    pen.foreground = terminal_colour(foreground, depth);
  }
  return pen;
}

}  // namespace terminal
