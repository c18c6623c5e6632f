// The terminal input decoder: key sequences of the common terminals, UTF-8, the lone Esc,
// mouse reports in their three encodings, and arbitrary bytes.
#include "pc/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using pc::InputEvent;
using pc::KeyDecoder;

std::vector<uint16_t> key_codes(const std::vector<InputEvent>& events) {
  std::vector<uint16_t> codes;
  for (const InputEvent& e : events) {
    EXPECT_EQ(e.kind, InputEvent::Kind::Key);
    codes.push_back(e.key);
  }
  return codes;
}

struct KeyCase {
  std::string bytes;
  std::vector<uint16_t> keys;
};

// Each case is a whole key (or keys): it decodes without waiting for more, and the same
// bytes one by one decode the same.
TEST(KeyDecoder, KeysOfTheCommonTerminals) {
  using namespace std::string_literals;
  const KeyCase cases[] = {
      // Characters and control keys.
      {"a", {0x61}}, {"A", {0x41}}, {"\r", {13}}, {"\n", {13}}, {"\x7f", {8}}, {"\b", {8}},
      {"\t", {9}}, {"\x01", {1}}, {"\x1c", {0x1C}}, {"\0"s, {0x0300}},
      // UTF-8 that code page 437 holds, and that it does not.
      {"\xc3\xa9", {0x82}}, {"\xc3\xbc", {0x81}}, {"\xe2\x94\x82", {0xB3}}, {"\xe2\x80\xa2", {0x07}},
      {"\xe2\x82\xac", {}}, {"\xf0\x9f\x98\x80", {}},
      // Invalid UTF-8: an overlong form, a surrogate, a stray continuation; what follows stands.
      {"\xc0\xaf" "a", {0x61}}, {"\xed\xa0\x80" "b", {0x62}}, {"\x80" "c", {0x63}}, {"\xe2\x94" "d", {0x64}},
      // Cursor keys, normal and application mode.
      {"\x1b[A", {0x4800}}, {"\x1b[B", {0x5000}}, {"\x1b[C", {0x4D00}}, {"\x1b[D", {0x4B00}},
      {"\x1bOA", {0x4800}}, {"\x1bOB", {0x5000}}, {"\x1bOC", {0x4D00}}, {"\x1bOD", {0x4B00}},
      // Home and End in all their forms.
      {"\x1b[H", {0x4700}}, {"\x1b[1~", {0x4700}}, {"\x1b[7~", {0x4700}}, {"\x1bOH", {0x4700}},
      {"\x1b[F", {0x4F00}}, {"\x1b[4~", {0x4F00}}, {"\x1b[8~", {0x4F00}}, {"\x1bOF", {0x4F00}},
      // The editing block.
      {"\x1b[5~", {0x4900}}, {"\x1b[6~", {0x5100}}, {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}},
      // Function keys: SS3, VT220, the Linux console.
      {"\x1bOP", {0x3B00}}, {"\x1bOQ", {0x3C00}}, {"\x1bOR", {0x3D00}}, {"\x1bOS", {0x3E00}},
      {"\x1b[11~", {0x3B00}}, {"\x1b[14~", {0x3E00}}, {"\x1b[15~", {0x3F00}}, {"\x1b[17~", {0x4000}},
      {"\x1b[21~", {0x4400}}, {"\x1b[23~", {0x8500}}, {"\x1b[24~", {0x8600}},
      {"\x1b[[A", {0x3B00}}, {"\x1b[[E", {0x3F00}},
      // Modifiers: the BIOS's own codes where it has them, the plain key where it has none.
      {"\x1b[1;2P", {0x5400}}, {"\x1b[1;5P", {0x5E00}}, {"\x1b[1;3P", {0x6800}},
      {"\x1b[15;2~", {0x5800}}, {"\x1b[24;5~", {0x8A00}}, {"\x1b[1;5C", {0x7400}},
      {"\x1b[1;5D", {0x7300}}, {"\x1b[5;5~", {0x8400}}, {"\x1b[1;2A", {0x4800}},
      {"\x1b[1;5A", {0x4800}}, {"\x1b[3;3~", {0x5300}}, {"\x1bO5D", {0x7300}},
      // Shift-Tab and the application keypad.
      {"\x1b[Z", {0x0F00}}, {"\x1bOM", {13}}, {"\x1bOp", {0x30}}, {"\x1bOk", {0x2B}},
      // Sequences of no key: unknown numbers, terminal replies, focus, paste brackets.
      {"\x1b[99~", {}}, {"\x1b[?1;2c", {}}, {"\x1b[I", {}}, {"\x1b[200~", {}}, {"\x1b[2 q", {}},
      {"\x1bOz", {}}, {"\x1b[>0;276;0c", {}},
      // Esc with a key at once (Alt), and sequences one after another or cut short.
      {"\x1bx", {27, 0x78}}, {"\x1b\x1b[A", {27, 0x4800}}, {"\x1b[1\r", {13}},
      {"\x1b[\x1b[B", {0x5000}}, {"\x1b[Aab\x1b[B", {0x4800, 0x61, 0x62, 0x5000}},
  };
  for (const KeyCase& c : cases) {
    KeyDecoder whole;
    std::vector<InputEvent> events;
    whole.feed(c.bytes, events);
    EXPECT_EQ(key_codes(events), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(whole.pending()) << testing::PrintToString(c.bytes);

    KeyDecoder split;
    std::vector<InputEvent> pieces;
    for (char b : c.bytes) split.feed(std::string_view(&b, 1), pieces);
    EXPECT_EQ(key_codes(pieces), c.keys) << "one by one: " << testing::PrintToString(c.bytes);
  }
}

// What is left when no more bytes come.
TEST(KeyDecoder, UnfinishedInputOnExpiry) {
  const KeyCase cases[] = {
      {"\x1b", {27}},
      {"\x1b[", {27, '['}},
      {"\x1bO", {27, 'O'}},
      {"\x1b[1;", {}},
      {"\x1b[<0;10", {}},
      {"\xe2\x94", {}},
      {"\x1b[M ", {}},
  };
  for (const KeyCase& c : cases) {
    KeyDecoder d;
    std::vector<InputEvent> events;
    d.feed(c.bytes, events);
    EXPECT_TRUE(events.empty()) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(d.pending()) << testing::PrintToString(c.bytes);
    d.expire(events);
    EXPECT_EQ(key_codes(events), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(d.pending());
    events.clear();
    d.feed("\x1b[A", events);
    EXPECT_EQ(key_codes(events), std::vector<uint16_t>{0x4800}) << "after " << testing::PrintToString(c.bytes);
  }
}

struct MouseCase {
  std::string bytes;
  bool report;  // false: the bytes give no event
  int column;
  int row;
  uint8_t buttons;
  int wheel;
};

std::string x10(int code, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(code + 32) + static_cast<char>(column + 33) +
         static_cast<char>(row + 33);
}

// One decoder through a run of reports: the buttons held carry from one to the next.
TEST(KeyDecoder, MouseReportsGiveCellsAndButtonsHeld) {
  const MouseCase run[] = {
      // SGR (1006): press, drag, release; 1-based cells become 0-based.
      {"\x1b[<0;10;5M", true, 9, 4, 1, 0},
      {"\x1b[<32;12;6M", true, 11, 5, 1, 0},
      {"\x1b[<0;12;6m", true, 11, 5, 0, 0},
      {"\x1b[<35;1;1M", true, 0, 0, 0, 0},
      // Both buttons, released one at a time; the middle one is not the PC's.
      {"\x1b[<2;3;3M", true, 2, 2, 2, 0},
      {"\x1b[<0;3;3M", true, 2, 2, 3, 0},
      {"\x1b[<1;3;3M", true, 2, 2, 3, 0},
      {"\x1b[<2;3;3m", true, 2, 2, 1, 0},
      {"\x1b[<0;3;3m", true, 2, 2, 0, 0},
      // The wheel: up is towards the screen's top; sideways gives nothing.
      {"\x1b[<64;5;5M", true, 4, 4, 0, -1},
      {"\x1b[<65;5;5M", true, 4, 4, 0, 1},
      {"\x1b[<66;5;5M", false, 0, 0, 0, 0},
      // A release that never came: motion with no button held puts it right.
      {"\x1b[<0;7;7M", true, 6, 6, 1, 0},
      {"\x1b[<35;8;7M", true, 7, 6, 0, 0},
      // X10: raw bytes, release for all buttons, cells past column 95.
      {x10(0, 9, 4), true, 9, 4, 1, 0},
      {x10(32, 10, 4), true, 10, 4, 1, 0},
      {x10(3, 200, 20), true, 200, 20, 0, 0},
      {x10(65, 1, 1), true, 1, 1, 0, 1},
      // urxvt (1015): the X10 values in decimal.
      {"\x1b[34;10;5M", true, 9, 4, 2, 0},
      {"\x1b[35;10;5M", true, 9, 4, 0, 0},
      // A cell of 0 (out of the window) is the first cell.
      {"\x1b[<35;0;0M", true, 0, 0, 0, 0},
  };
  KeyDecoder d;
  for (const MouseCase& c : run) {
    std::vector<InputEvent> events;
    d.feed(c.bytes, events);
    EXPECT_FALSE(d.pending());
    if (!c.report) {
      EXPECT_TRUE(events.empty()) << testing::PrintToString(c.bytes);
      continue;
    }
    ASSERT_EQ(events.size(), 1u) << testing::PrintToString(c.bytes);
    const InputEvent& e = events[0];
    EXPECT_EQ(e.kind, InputEvent::Kind::Mouse);
    EXPECT_EQ(e.column, c.column) << testing::PrintToString(c.bytes);
    EXPECT_EQ(e.row, c.row) << testing::PrintToString(c.bytes);
    EXPECT_EQ(e.buttons, c.buttons) << testing::PrintToString(c.bytes);
    EXPECT_EQ(e.wheel, c.wheel) << testing::PrintToString(c.bytes);
  }
}

// Arbitrary bytes: nothing breaks, every event is sane, and the decoder comes back to
// itself once the terminal is quiet.
TEST(KeyDecoder, SurvivesArbitraryBytes) {
  std::mt19937 random(1992);
  // Bytes that make sequences turn up more often than in plain noise.
  const std::string alphabet = "\x1b[O<;M~m0123456789ABCDHFPZ\r\x7f\xc3\xe2\x94\x80";
  for (int round = 0; round < 200; ++round) {
    KeyDecoder d;
    std::vector<InputEvent> events;
    std::string noise(5000, '\0');
    for (char& c : noise) {
      const auto r = static_cast<unsigned>(random());
      c = (r & 1) != 0 ? alphabet[(r >> 1) % alphabet.size()] : static_cast<char>(r >> 8);
    }
    d.feed(noise, events);
    d.expire(events);
    for (const InputEvent& e : events) {
      if (e.kind == InputEvent::Kind::Mouse) {
        EXPECT_GE(e.column, 0);
        EXPECT_GE(e.row, 0);
        EXPECT_LE(e.buttons, 3);
        EXPECT_LE(std::abs(e.wheel), 1);
      }
    }
    events.clear();
    d.feed("\x1b[B", events);
    EXPECT_EQ(key_codes(events), std::vector<uint16_t>{0x5000}) << "round " << round;
  }
}

}  // namespace
