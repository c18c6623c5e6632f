// Code page 437, the PC's character set, against Unicode: the glyph the terminal draws for
// each of the 256 bytes of a cell, and the byte a typed Unicode character stands for.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// The glyph of a byte as the PC's character generator drew it: the control range too
// (1 is ☺, 7 is •, 24 and 25 are ↑ and ↓), 127 is ⌂. Byte 0 draws nothing and comes out as
// a blank.
char32_t cp437_to_unicode(uint8_t byte);

// The byte of a typed character, when code page 437 holds it; nothing otherwise. Control
// characters have no glyph to match and give nothing: the key decoder reads those itself.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);

// The nearest ASCII character to a byte's glyph, for a terminal that cannot show the
// glyph itself: lines become - | = and +, shades and blocks #, letters lose their accents.
// Bytes 32-126 are themselves.
char cp437_to_ascii(uint8_t byte);

}  // namespace pc
