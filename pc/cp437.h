// Code page 437, the PC's character set, against Unicode: the glyph the terminal draws for
// each of the 256 bytes of a cell, the byte a typed Unicode character stands for, and the
// capitals of its letters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The glyph of a byte as the PC's character generator drew it: the control range too
// (1 is ☺, 7 is •, 24 and 25 are ↑ and ↓), 127 is ⌂. Byte 0 draws nothing and comes out as
// a blank.
char32_t cp437_to_unicode(uint8_t byte);

// That glyph in UTF-8, as a terminal in a UTF-8 locale is sent it.
std::string cp437_to_utf8(uint8_t byte);

// The byte of a typed character, when code page 437 holds it; nothing otherwise. Control
// characters have no glyph to match and give nothing: the key decoder reads those itself.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);

// A text of code page 437 bytes as UTF-8, each byte its glyph's character but bytes 0-127,
// which stay themselves: for a program's output, where a tab or a newline is no glyph.
std::string cp437_text_to_utf8(const std::string& text);

// A UTF-8 text as code page 437 bytes, characters 0-127 as themselves; nothing when it is
// not UTF-8 or holds a character code page 437 does not. For what a program is given.
std::optional<std::string> utf8_text_to_cp437(const std::string& text);

// The nearest ASCII character to a byte's glyph, for a terminal that cannot show the
// glyph itself: lines become - | = and +, shades and blocks #, letters lose their accents.
// Bytes 32-126 are themselves.
char cp437_to_ascii(uint8_t byte);

// A letter's capital, as the window kit compares keys and list entries and as a drawing's
// names are compared. Only the ASCII letters have one here; code page 437's other letters
// (the accented ones, the Greek) stay as they are.
inline char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper_case(std::string text) {
  for (char& c : text) c = upper_case(c);
  return text;
}

}  // namespace pc
