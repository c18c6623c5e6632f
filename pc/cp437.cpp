// The code page 437 glyph table and its reverse.
#include "pc/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace pc {

namespace {

// Bytes 32-126 are ASCII and need no entry of their own.
constexpr std::array<char32_t, 32> ControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr std::array<char32_t, 128> HighGlyphs = {
    // 80h
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90h
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0h
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0h
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0h
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0h
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

using Entry = std::pair<char32_t, uint8_t>;

// Every glyph but those of ASCII, sorted by code point. Byte 0 is left out: its blank is
// byte 32's.
constexpr std::array<Entry, 160> make_reverse() {
  std::array<Entry, 160> table{};
  size_t n = 0;
  for (size_t b = 1; b < ControlGlyphs.size(); ++b) table[n++] = {ControlGlyphs[b], static_cast<uint8_t>(b)};
  table[n++] = {U'\u2302', 127};
  for (size_t b = 0; b < HighGlyphs.size(); ++b) table[n++] = {HighGlyphs[b], static_cast<uint8_t>(128 + b)};
  std::sort(table.begin(), table.end());
  return table;
}

constexpr std::array<Entry, 160> Reverse = make_reverse();

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
  if (byte < 32) return ControlGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return U'\u2302';
  return HighGlyphs[byte - 128u];
}

std::optional<uint8_t> unicode_to_cp437(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  const auto it = std::lower_bound(Reverse.begin(), Reverse.end(), Entry{code_point, 0});
  if (it != Reverse.end() && it->first == code_point) return it->second;
  return std::nullopt;
}

namespace {

// One character of the Basic Multilingual Plane, where every glyph lies, in UTF-8.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string cp437_to_utf8(uint8_t byte) {
  std::string out;
  append_utf8(out, cp437_to_unicode(byte));
  return out;
}

std::string cp437_text_to_utf8(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    append_utf8(out, byte < 0x80 ? static_cast<char32_t>(byte) : cp437_to_unicode(byte));
  }
  return out;
}

std::optional<std::string> utf8_text_to_cp437(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t b = 1; b < length; ++b) {
      const auto next = static_cast<unsigned char>(text[i + b]);
      if ((next >> 6) != 0x2) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    i += length;
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    const std::optional<uint8_t> byte = unicode_to_cp437(code);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

namespace {

// 0-31, then 80h-FFh, sixteen to a line.
constexpr char AsciiLow[] = " oo****ooo#%%**o><|!PS=|^v><L-^v";
constexpr char AsciiHigh[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--\?\?!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8oen"
    "=+><()/~o..vn2# ";
static_assert(sizeof AsciiLow == 33 && sizeof AsciiHigh == 129);

}  // namespace

char cp437_to_ascii(uint8_t byte) {
  if (byte < 32) return AsciiLow[byte];
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return '^';
  return AsciiHigh[byte - 128u];
}

}  // namespace pc
