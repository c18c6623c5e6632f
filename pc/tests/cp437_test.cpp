// Code page 437 against Unicode: known glyphs, the round trip, what typing cannot give.
#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, GlyphsOfKnownBytes) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},         {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
      {16, U'\u25BA'},   {24, U'\u2191'},  {25, U'\u2193'},  {32, U' '},       {65, U'A'},
      {126, U'~'},       {127, U'\u2302'}, {128, U'\u00C7'}, {158, U'\u20A7'}, {176, U'\u2591'},
      {179, U'\u2502'},  {186, U'\u2551'}, {187, U'\u2557'}, {191, U'\u2510'}, {192, U'\u2514'},
      {196, U'\u2500'},  {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'}, {217, U'\u2518'},
      {218, U'\u250C'},  {219, U'\u2588'}, {225, U'\u00DF'}, {227, U'\u03C0'}, {249, U'\u2219'},
      {250, U'\u00B7'},  {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc::cp437_to_unicode(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

// Every byte but 0 has a glyph of its own, printable in a terminal, and typing that glyph
// gives the byte back.
TEST(Cp437, EveryGlyphIsDistinctPrintableAndTypesBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = pc::cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(glyph >= 0x20 && !(glyph >= 0x7F && glyph < 0xA0)) << "byte " << b;
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b;
    EXPECT_EQ(pc::unicode_to_cp437(glyph), std::optional<uint8_t>(static_cast<uint8_t>(b))) << "byte " << b;
  }
}

TEST(Cp437, TypedCharactersOutsideTheCodePageGiveNothing) {
  for (char32_t c : {U'\0', U'\x01', U'\x1B', U'\x7F', U'\u0085', U'\u20AC', U'\u00C0', U'\u4E2D',
                     U'\U0001F600'}) {
    EXPECT_EQ(pc::unicode_to_cp437(c), std::nullopt) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
}

}  // namespace
