// The terminal input decoder: key sequences of the common terminals, UTF-8, the lone Esc,
// Alt keys, pastes, mouse reports in their three encodings, the terminal's replies, and
// arbitrary bytes.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace terminal {

// A reply as a failing check shows it.
void PrintTo(const Reply& reply, std::ostream* os) {
  *os << (reply.kind == Reply::Kind::Mode ? "{Mode, " : "{Colours, ") << reply.mode << ", " << reply.value << "}";
}

}  // namespace terminal

namespace {

using pc::InputEvent;
using terminal::Decoded;
using terminal::KeyDecoder;
using terminal::Reply;

// The keys decoded, where nothing but keys may be: no mouse event, no reply.
std::vector<uint16_t> key_codes(const Decoded& out) {
  std::vector<uint16_t> codes;
  for (const InputEvent& e : out.events) {
    EXPECT_EQ(e.kind, InputEvent::Kind::Key);
    codes.push_back(e.key);
  }
  EXPECT_TRUE(out.replies.empty());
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
      {"a", {0x61}}, {"A", {0x41}}, {"\r", {13}}, {"\x7f", {8}}, {"\b", {8}},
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
      // Modifiers: the BIOS's own codes; Shift with a grey key is the key itself.
      {"\x1b[1;2P", {0x5400}}, {"\x1b[1;5P", {0x5E00}}, {"\x1b[1;3P", {0x6800}},
      {"\x1b[15;2~", {0x5800}}, {"\x1b[24;5~", {0x8A00}}, {"\x1b[1;5C", {0x7400}},
      {"\x1b[1;5D", {0x7300}}, {"\x1b[5;5~", {0x8400}}, {"\x1b[1;2A", {0x4800}},
      {"\x1bO5D", {0x7300}},
      // Shift-Tab and the application keypad.
      {"\x1b[Z", {0x0F00}}, {"\x1bOM", {13}}, {"\x1bOp", {0x30}}, {"\x1bOk", {0x2B}},
      // Sequences of no key: unknown numbers, terminal replies, focus, a paste's lone end.
      {"\x1b[99~", {}}, {"\x1b[?1;2c", {}}, {"\x1b[I", {}}, {"\x1b[201~", {}}, {"\x1b[2 q", {}},
      {"\x1bOz", {}}, {"\x1b[>0;276;0c", {}},
      // Sequences one after another or cut short.
      {"\x1b[1\r", {13}}, {"\x1b[\x1b[B", {0x5000}}, {"\x1b[Aab\x1b[B", {0x4800, 0x61, 0x62, 0x5000}},
  };
  for (const KeyCase& c : cases) {
    KeyDecoder whole;
    Decoded out;
    whole.feed(c.bytes, out);
    EXPECT_EQ(key_codes(out), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(whole.pending()) << testing::PrintToString(c.bytes);

    KeyDecoder split;
    Decoded pieces;
    for (char b : c.bytes) split.feed(std::string_view(&b, 1), pieces);
    EXPECT_EQ(key_codes(pieces), c.keys) << "one by one: " << testing::PrintToString(c.bytes);
  }
}

// What is left when no more bytes come.
TEST(KeyDecoder, UnfinishedInputOnExpiry) {
  const KeyCase cases[] = {
      {"\x1b", {27}},
      {"\x1b\x1b", {27, 27}},
      // Esc "[" and Esc "O" that go no further are Alt-[ and Alt-O.
      {"\x1b[", {0x1A00}},
      {"\x1bO", {0x1800}},
      // A lone byte with the meta bit: Alt-d; it waited for a UTF-8 continuation.
      {"\xe4", {0x2000}},
      {"\x1b[1;", {}},
      {"\x1b[<0;10", {}},
      {"\xe2\x94", {}},
      {"\x1b[M ", {}},
  };
  for (const KeyCase& c : cases) {
    KeyDecoder d;
    Decoded out;
    d.feed(c.bytes, out);
    EXPECT_TRUE(out.events.empty() && out.replies.empty()) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(d.pending()) << testing::PrintToString(c.bytes);
    d.expire(out);
    EXPECT_EQ(key_codes(out), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(d.pending());
    out.clear();
    d.feed("\x1b[A", out);
    EXPECT_EQ(key_codes(out), std::vector<uint16_t>{0x4800}) << "after " << testing::PrintToString(c.bytes);
  }
}

// The PC's key codes for what the terminals send that the old decoder took for other keys:
// Alt by Esc or by the meta bit, Ctrl-J, and the Ctrl and Alt forms of the grey keys.
// Whole, and byte by byte.
TEST(KeyDecoder, AltCtrlJAndTheEnhancedKeyboardsCodes) {
  using namespace std::string_literals;
  const KeyCase cases[] = {
      // Alt + letter, either case, by Esc: the letter key's scan code; never Esc and the letter.
      {"\x1b" "a", {0x1E00}}, {"\x1b" "d", {0x2000}}, {"\x1b" "D", {0x2000}}, {"\x1b" "m", {0x3200}},
      {"\x1b" "q", {0x1000}}, {"\x1b" "z", {0x2C00}}, {"\x1b" "Z", {0x2C00}}, {"\x1b" "x", {0x2D00}},
      // Alt + the top row: 1 ... 0, then - and =; with Shift the same keys.
      {"\x1b" "1", {0x7800}}, {"\x1b" "9", {0x8000}}, {"\x1b" "0", {0x8100}}, {"\x1b" "-", {0x8200}},
      {"\x1b" "=", {0x8300}}, {"\x1b" "!", {0x7800}}, {"\x1b" ")", {0x8100}}, {"\x1b" "+", {0x8300}},
      // The enhanced keyboard's Alt + punctuation, Enter, Tab, Backspace; Alt-Space is a space;
      // Alt with a key beyond ASCII or a control key of no Alt code gives nothing.
      {"\x1b;", {0x2700}}, {"\x1b/", {0x3500}}, {"\x1b]", {0x1B00}}, {"\x1b\r", {0x1C00}},
      {"\x1b\t", {0xA500}}, {"\x1b\x7f", {0x0E00}}, {"\x1b ", {0x20}}, {"\x1b\xc3\xa9", {}},
      {"\x1b\x01", {}},
      // The meta bit (eight-bit input): letters and digits only; UTF-8 stays text.
      {"\xe4" "a", {0x2000, 0x61}}, {"\xb1", {0x7800}}, {"\xc1", {0x1E00}}, {"\xfa", {0x2C00}},
      {"\xe4\xe5", {0x2000, 0x1200}}, {"\xc3\xa4", {0x84}},
      // Ctrl-J is the line feed character, not Enter.
      {"\n", {0x0A}},
      // Ctrl and Alt with the arrows, Ctrl-Del, Alt-Del, Ctrl-Ins; xterm's, rxvt's.
      {"\x1b[1;5A", {0x8D00}}, {"\x1b[1;5B", {0x9100}}, {"\x1b[1;3A", {0x9800}}, {"\x1b[1;3B", {0xA000}},
      {"\x1b[1;3D", {0x9B00}}, {"\x1b[1;3C", {0x9D00}}, {"\x1b[3;5~", {0x9300}}, {"\x1b[3;3~", {0xA300}},
      {"\x1b[2;5~", {0x9200}}, {"\x1b[1;7A", {0x9800}}, {"\x1bO5A", {0x8D00}}, {"\x1b[1;3H", {0x9700}},
      {"\x1bOa", {0x8D00}}, {"\x1bOb", {0x9100}}, {"\x1b[a", {0x4800}}, {"\x1b[3^", {0x9300}},
      {"\x1b[5@", {0x8400}},
      // Esc before a key's sequence (rxvt's Alt); three Escs: one stands alone.
      {"\x1b\x1b[A", {0x9800}}, {"\x1b\x1b[3~", {0xA300}}, {"\x1b\x1bOd", {0x9B00}},
      {"\x1b\x1b\x1b[B", {27, 0xA000}}, {"\x1b\x1b" "d", {27, 0x2000}},
      // Keypad 5 without NumLock: xterm, its application mode, the Linux console.
      {"\x1b[E", {0x4C00}}, {"\x1bOE", {0x4C00}}, {"\x1b[G", {0x4C00}}, {"\x1b[1;5E", {0x8F00}},
  };
  for (const KeyCase& c : cases) {
    KeyDecoder whole;
    Decoded out;
    whole.feed(c.bytes, out);
    whole.expire(out);
    EXPECT_EQ(key_codes(out), c.keys) << testing::PrintToString(c.bytes);

    KeyDecoder split;
    Decoded pieces;
    for (char b : c.bytes) split.feed(std::string_view(&b, 1), pieces);
    split.expire(pieces);
    EXPECT_EQ(key_codes(pieces), c.keys) << "one by one: " << testing::PrintToString(c.bytes);
  }
}

struct PasteCase {
  std::string bytes;
  std::string pasted;          // the characters marked as pasted, CP437
  std::vector<uint16_t> after;  // keys after the paste, not pasted
};

// Bracketed paste: the text between the brackets, without control characters, line ends
// or sequences, marked as pasted; what follows the end is typed again.
TEST(KeyDecoder, PastesAreTextOnly) {
  const std::string open = "\x1b[200~";
  const std::string close = "\x1b[201~";
  const PasteCase cases[] = {
      {open + "12.5,7.25" + close, "12.5,7.25", {}},
      {open + "-12.5\r\n" + close + "\r", "-12.5", {13}},
      {open + "a\x1b\tb\x1b[Ac\x1bOPd\x1b[<0;1;1Me\x1b" "f" + close + "\x1b" "d", "abcdef", {0x2000}},
      {open + "\xc3\xa9\xe2\x80\xa2\x7f\x08x" + close, "\x82x", {}},
      {open + "x" + open + "y" + close + "z", "xy", {'z'}},
  };
  for (const PasteCase& c : cases) {
    for (const bool split : {false, true}) {
      KeyDecoder d;
      Decoded out;
      if (split) {
        for (char b : c.bytes) d.feed(std::string_view(&b, 1), out);
      } else {
        d.feed(c.bytes, out);
      }
      EXPECT_FALSE(d.pending()) << testing::PrintToString(c.bytes);
      EXPECT_TRUE(out.replies.empty()) << testing::PrintToString(c.bytes);
      std::string pasted;
      std::vector<uint16_t> after;
      for (const InputEvent& e : out.events) {
        ASSERT_EQ(e.kind, InputEvent::Kind::Key);
        if (e.pasted) {
          EXPECT_TRUE(after.empty()) << "a pasted key after the paste: " << testing::PrintToString(c.bytes);
          pasted.push_back(static_cast<char>(e.key));
        } else {
          after.push_back(e.key);
        }
      }
      EXPECT_EQ(pasted, c.pasted) << testing::PrintToString(c.bytes) << (split ? " one by one" : "");
      EXPECT_EQ(after, c.after) << testing::PrintToString(c.bytes) << (split ? " one by one" : "");
    }
  }
}

// A paste whose end never comes stays open while bytes flow, types at most MaxPasteKeys
// keys, and ends when the terminal falls quiet; the next Enter is Enter again.
TEST(KeyDecoder, PasteThatNeverClosesEndsWhenTheTerminalFallsQuiet) {
  KeyDecoder d;
  Decoded out;
  d.feed("\x1b[200~", out);
  d.feed(std::string(terminal::MaxPasteKeys + 100, 'x') + "\r", out);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(out.events.size(), static_cast<size_t>(terminal::MaxPasteKeys));
  d.expire(out);
  EXPECT_FALSE(d.pending());
  EXPECT_TRUE(out.replies.empty());
  out.clear();
  d.feed("\r", out);
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].key, 13);
  EXPECT_FALSE(out.events[0].pasted);
}

// The terminal's answers to the console's questions are replies, never keys, whole or cut
// anywhere between reads, with the keys around them kept: DECRPM about synchronized output,
// XTGETTCAP's colour count (hex "Co" or "colors"; 256, 16, none, or nothing usable), OSC 4
// about palette entry 255. Esc P or Esc ] that no answer follows is still Alt-P or Alt-].
TEST(KeyDecoder, TheTerminalsAnswersAreReportsNotKeys) {
  const Reply::Kind Mode = Reply::Kind::Mode;
  const Reply::Kind Colours = Reply::Kind::Colours;
  const struct {
    std::string bytes;
    std::vector<uint16_t> keys;
    std::vector<Reply> replies;
  } cases[] = {
      {"\x1b[?2026;2$y", {}, {{Mode, 2026, 2}}},
      {"a\x1b[?2026;1$yb", {'a', 'b'}, {{Mode, 2026, 1}}},
      {"\x1b[?2026;0$y\x1b[B", {0x5000}, {{Mode, 2026, 0}}},
      {"\x1bP1+r436f=323536\x1b\\", {}, {{Colours, 0, 256}}},
      {"x\x1bP1+r436F=3136\x1b\\y", {'x', 'y'}, {{Colours, 0, 16}}},
      {"\x1bP1+r636f6c6f7273=323536\x1b\\", {}, {{Colours, 0, 256}}},
      {"\x1bP0+r436f\x1b\\\x1b[A", {0x4800}, {{Colours, 0, -1}}},
      {"\x1bP1+r436f=7a7a\x1b\\q", {'q'}, {{Colours, 0, -1}}},
      {"\x1bP1+r436f=32353\x1b\\", {}, {{Colours, 0, -1}}},
      // Another capability's answer, one too long to be ours, one cut short by a key (the
      // lone Esc taken as its end).
      {"\x1bP1+r544e=787465726d\x1b\\", {}, {}},
      {"\x1bP1+r436f=" + std::string(60, '3') + "\x1b\\z", {'z'}, {}},
      {"\x1bP1+r436f=32\x1b[C", {0x4D00}, {{Colours, 0, 2}}},
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\", {}, {{Colours, 0, 256}}},
      {"\x1b]4;255;rgb:ee/ee/ee\x07" "a", {'a'}, {{Colours, 0, 256}}},
      {"\x1b]4;255;?\x07", {}, {{Colours, 0, -1}}},
      // rxvt-unicode's answer ends in a lone Esc.
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\x1b[?2026;0$y", {}, {{Colours, 0, 256}, {Mode, 2026, 0}}},
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b", {}, {{Colours, 0, 256}}},
      {"\x1b]", {0x1B00}, {}},
      {"\x1b]4;2a", {0x1B00, '4', ';', '2', 'a'}, {}},
      // Alt-P, and Alt-P with keys after it.
      {"\x1bP", {0x1900}, {}},
      {"\x1bPa", {0x1900, 'a'}, {}},
      {"\x1bP1+x", {0x1900, '1', '+', 'x'}, {}},
      {"\x1bP\x1b[A", {0x1900, 0x4800}, {}},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {c.bytes.size(), size_t{1}, size_t{3}}) {
      KeyDecoder d;
      Decoded out;
      for (size_t at = 0; at < c.bytes.size(); at += piece) d.feed(std::string_view(c.bytes).substr(at, piece), out);
      d.expire(out);
      std::vector<uint16_t> keys;
      for (const InputEvent& e : out.events) {
        EXPECT_EQ(e.kind, InputEvent::Kind::Key);
        keys.push_back(e.key);
      }
      EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes) << " in pieces of " << piece;
      EXPECT_EQ(out.replies, c.replies) << testing::PrintToString(c.bytes) << " in pieces of " << piece;
    }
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
    Decoded out;
    d.feed(c.bytes, out);
    EXPECT_FALSE(d.pending());
    EXPECT_TRUE(out.replies.empty()) << testing::PrintToString(c.bytes);
    if (!c.report) {
      EXPECT_TRUE(out.events.empty()) << testing::PrintToString(c.bytes);
      continue;
    }
    ASSERT_EQ(out.events.size(), 1u) << testing::PrintToString(c.bytes);
    const InputEvent& e = out.events[0];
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
    Decoded out;
    std::string noise(5000, '\0');
    for (char& c : noise) {
      const auto r = static_cast<unsigned>(random());
      c = (r & 1) != 0 ? alphabet[(r >> 1) % alphabet.size()] : static_cast<char>(r >> 8);
    }
    d.feed(noise, out);
    d.expire(out);
    for (const InputEvent& e : out.events) {
      if (e.kind == InputEvent::Kind::Mouse) {
        EXPECT_GE(e.column, 0);
        EXPECT_GE(e.row, 0);
        EXPECT_LE(e.buttons, 3);
        EXPECT_LE(std::abs(e.wheel), 1);
      }
    }
    out.clear();
    d.feed("\x1b[B", out);
    EXPECT_EQ(key_codes(out), std::vector<uint16_t>{0x5000}) << "round " << round;
  }
}

}  // namespace
