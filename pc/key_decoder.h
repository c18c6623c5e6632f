// The decoder of what a terminal sends: UTF-8 text, control keys, the escape sequences of
// the cursor, editing and function keys, and xterm mouse reports, turned into the PC's key
// codes and mouse events. It is pure (bytes in, events out) and keeps a fixed amount of
// state whatever it is fed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/console.h"

namespace pc {

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
// Terminals send a key's whole sequence in one write, so the wait only has to cover a slow
// link.
constexpr int64_t EscapeWaitUs = 50000;

class KeyDecoder {
 public:
  // Decodes bytes as they came from the terminal, appending what they complete to `out`.
  // A sequence may be split across calls.
  void feed(const uint8_t* bytes, size_t count, std::vector<InputEvent>& out);
  void feed(std::string_view bytes, std::vector<InputEvent>& out);

  // True while the bytes so far may be the start of a longer sequence (a lone Esc, half a
  // UTF-8 character): the console waits EscapeWaitUs for more, then calls expire().
  bool pending() const { return state_ != State::Ground; }

  // No more bytes came: a lone Esc is the Esc key, Esc with one more byte is Esc and that
  // key (a terminal's Alt), and anything longer that is unfinished is dropped.
  void expire(std::vector<InputEvent>& out);

  // The mouse buttons the reports so far leave held (bit 0 left, bit 1 right).
  uint8_t buttons() const { return buttons_; }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, X10Mouse, Utf8 };

  void byte(uint8_t b, std::vector<InputEvent>& out);
  void ground(uint8_t b, std::vector<InputEvent>& out);
  void finish_csi(uint8_t final_byte, std::vector<InputEvent>& out);
  void finish_ss3(uint8_t final_byte, std::vector<InputEvent>& out);
  void mouse(int code, int column, int row, bool release, std::vector<InputEvent>& out);
  int parse_parameters(char& marker);

  static constexpr size_t MaxSequence = 32;
  static constexpr size_t MaxParameters = 4;

  State state_ = State::Ground;
  std::array<uint8_t, MaxSequence> sequence_{};  // parameter and intermediate bytes
  size_t length_ = 0;
  bool overflow_ = false;
  std::array<int, MaxParameters> parameters_{};
  char32_t code_point_ = 0;
  char32_t minimum_ = 0;  // smallest code point the UTF-8 length may encode
  int continuation_ = 0;
  uint8_t buttons_ = 0;
};

}  // namespace pc
