// The pair code: the greedy walk on a small known table, the program's own table, the
// counts against what the writing routines write, and round trips of random 7-bit text.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "services/paircode.h"

namespace {

// "ab" stands twice, at codes 80h and 82h; the rest of the table is a pair no text here
// holds.
PairTable SmallTable() {
  PairTable t;
  t.fill({'\x7F', '\x7F'});
  t[0] = {'a', 'b'};
  t[1] = {'b', 'c'};
  t[2] = {'a', 'b'};
  t[3] = {'c', 'd'};
  return t;
}

std::string Packed(const PairTable& table, const std::string& text) {
  std::string out(static_cast<std::size_t>(PackedLengthWith(table, text)), ' ');
  PackWith(table, text, out);
  return out;
}

std::string Unpacked(const PairTable& table, const std::string& stored) {
  std::string out(static_cast<std::size_t>(UnpackedLength(stored)), ' ');
  UnpackWith(table, stored, out);
  return out;
}

TEST(PairCode, GreedyWalkOnAKnownTable) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "a"},
      {"\xC4", "\xC4"},          // one character is copied, whatever its value
      {"ab", "\x80"},            // the lower of the two codes of "ab"
      {"abc", "\x80" "c"},       // greedy: "ab" is taken, "bc" is not looked for
      {"xbc", "x\x81"},          // a pair not in the table moves on by one
      {"abcd", "\x80\x83"},
      {"ababa", "\x80\x80" "a"},  // odd length, every pair in the table: last one copied
      {"bbb", "bbb"},
  };
  const PairTable table = SmallTable();
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(Packed(table, c.text), c.stored);
    // A high character has no plain form in the code: "\xC4" reads back as a pair.
    if (c.text != "\xC4") {
      EXPECT_EQ(Unpacked(table, c.stored), c.text);
    }
  }
  // Both codes of the doubled pair read back as that pair.
  EXPECT_EQ(Unpacked(table, "\x82"), "ab");
}

TEST(PairCode, UnpackingCountsAndExpandsEachByteOnItsOwn) {
  int16_t count = -1;
  UNPACKLEN("", count);
  EXPECT_EQ(count, 0);
  std::string untouched = "xyz";
  UNPACK("", untouched);
  EXPECT_EQ(untouched, "xyz");

  // Bytes below 80h are themselves, so plain text passes through unchanged.
  const std::string plain = "Sets the size of the pick box, in pixels.";
  UNPACKLEN(plain, count);
  EXPECT_EQ(count, 41);
  std::string out(41, ' ');
  UNPACK(plain, out);
  EXPECT_EQ(out, plain);

  // n code bytes give 2n characters, the last byte too.
  const std::string codes = "\x80\xFF\xC4";
  UNPACKLEN(codes, count);
  EXPECT_EQ(count, 6);
  std::string six(6, ' ');
  UNPACK(codes, six);
  EXPECT_EQ(six, std::string({Pairs[0][0], Pairs[0][1], Pairs[127][0], Pairs[127][1], Pairs[68][0], Pairs[68][1]}));

  // Only the first count characters are written; the length is not the routine's.
  std::string longer = "..........";
  UNPACK("q\xFF", longer);
  EXPECT_EQ(longer, std::string("q") + Pairs[127][0] + Pairs[127][1] + ".......");
}

TEST(PairCode, WritingRoutinesStayInsideAShortDestination) {
  std::string three(3, '.');
  UNPACK("\x80\x81\x82", three);
  EXPECT_EQ(three, std::string({Pairs[0][0], Pairs[0][1], Pairs[1][0]}));
  std::string one(1, '.');
  PACK("no room for this", one);
  EXPECT_EQ(one.size(), 1u);

  // Counts are 16-bit: they stop at 32767 rather than turn negative.
  int16_t count = 0;
  UNPACKLEN(std::string(20000, '\x80'), count);
  EXPECT_EQ(count, 32767);
  PACKLEN(std::string(40000, '~'), count);
  EXPECT_EQ(count, 32767);
}

TEST(PairCode, ProgramTableIsPrintableAndHasNoPairTwice) {
  std::set<std::string> seen;
  for (const auto& pair : Pairs) {
    for (const char c : pair) {
      EXPECT_GE(c, 0x20);
      EXPECT_LE(c, 0x7E);
    }
    EXPECT_TRUE(seen.insert(std::string(pair.data(), 2)).second) << "pair \"" << pair[0] << pair[1] << "\" twice";
  }
}

TEST(PairCode, RandomSevenBitTextsComeBack) {
  std::mt19937 random(1992);
  // Mostly lower-case letters and blanks, so that many pairs of the table are hit, and
  // now and then any 7-bit character, controls included.
  const std::string common = "etaoinshrdlucmfwypvbgk      ,.";
  std::uniform_int_distribution<int> length(0, 120);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(common.size()) - 1);
  std::uniform_int_distribution<int> any(0, 0x7F);
  std::uniform_int_distribution<int> choose(0, 9);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n)
      text += static_cast<char>(choose(random) == 0 ? any(random) : common[static_cast<std::size_t>(pick(random))]);
    int16_t packed_length = 0;
    PACKLEN(text, packed_length);
    std::string stored(static_cast<std::size_t>(packed_length), '\0');
    PACK(text, stored);
    ASSERT_LE(stored.size(), text.size());
    int16_t unpacked_length = 0;
    UNPACKLEN(stored, unpacked_length);
    ASSERT_EQ(unpacked_length, static_cast<int16_t>(text.size())) << text;
    std::string back(static_cast<std::size_t>(unpacked_length), '\0');
    UNPACK(stored, back);
    ASSERT_EQ(back, text);
    // The counts are exactly what the writing routines write: a longer destination keeps
    // its tail.
    std::string roomy(stored.size() + 2, '#');
    PACK(text, roomy);
    ASSERT_EQ(roomy, stored + "##");
    std::string roomy_back(text.size() + 2, '#');
    UNPACK(stored, roomy_back);
    ASSERT_EQ(roomy_back, text + "##");
  }
}

}  // namespace
