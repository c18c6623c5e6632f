// The machine's keyboard as a program that reads it like GETKEY sees it: the first waiting
// key, then the type-ahead flush. A paste gets through whole, typed-ahead keys do not, and
// the keys only the enhanced keyboard has never reach the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "testbench/scripted_console.h"

namespace {

// Keys as GETKEY takes them (INT 16h AH=01h, then INT 21h AH=0Ch), until the script ends.
std::vector<uint16_t> keys_taken(testbench::ScriptedConsole& console) {
  pc::Machine m(console);
  std::vector<uint16_t> taken;
  try {
    for (;;) {
      uint16_t code = 0;
      if (!m.key_peek(code)) continue;
      m.key_flush();
      taken.push_back(code);
    }
  } catch (const testbench::ScriptExhausted&) {
  }
  return taken;
}

std::vector<uint16_t> codes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Keyboard, APasteIsTypedKeyByKeyPastTheFlushAndTypeAheadIsNot) {
  testbench::ScriptedConsole console;
  console.together({'7', '5'}).paste("12.5,7.25").together({'x', 'y', 'z'}).key('w');
  EXPECT_EQ(keys_taken(console), codes_of("712.5,7.25xw"));
}

// Beyond the BIOS buffer's fifteen keys: a paste is held behind it, not cut at fifteen.
TEST(Keyboard, ALongPasteIsNotCutAtTheBuffersSize) {
  const std::string text(100, 'p');
  testbench::ScriptedConsole console;
  console.paste(text);
  EXPECT_EQ(keys_taken(console), codes_of(text));
}

// What INT 16h AH=00h and 01h leave out: F11, F12, Ctrl-Up, Ctrl-Down, Alt with an arrow,
// Ctrl-Del, Alt-Del, keypad 5, Alt-Enter, Alt-Backspace. The 84-key keyboard's Alt, Ctrl
// and function keys stay.
TEST(Keyboard, KeysOnlyTheEnhancedKeyboardHasNeverReachTheProgram) {
  const std::vector<uint16_t> enhanced = {0x8500, 0x8600, 0x8D00, 0x9100, 0x9800, 0xA000, 0x9B00, 0x9D00,
                                          0x9300, 0xA300, 0x4C00, 0x1C00, 0x0E00, 0x2700, 0xA500};
  const std::vector<uint16_t> kept = {0x2000, 0x1E00, 0x2C00, 0x7800, 0x8100, 0x8300, 0x8400, 0x7300,
                                      0x3B00, 0x4400, 0x0F00, 0x0300, 0x000A, 0x5300};
  testbench::ScriptedConsole console;
  for (uint16_t code : enhanced) console.key(code);
  for (uint16_t code : kept) console.key(code);
  EXPECT_EQ(keys_taken(console), kept);

  // Read with AH=00h, behind a waiting enhanced key.
  testbench::ScriptedConsole reader;
  reader.together({0x8D00, 0x9100, 'q'});
  pc::Machine m(reader);
  EXPECT_EQ(m.key_read(), 'q');
}

}  // namespace
