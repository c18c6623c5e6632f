// The decoder of what a terminal sends: UTF-8 text, control keys, the escape sequences of
// the cursor, editing and function keys, Alt keys, bracketed pastes and xterm mouse
// reports, turned into the PC's key codes and mouse events; and the terminal's answers to
// the console's questions (DECRQM's mode report, XTGETTCAP's capability report, OSC 4's
// palette entry), turned into replies that are the console's alone: never keys, and
// nothing the PC sees. The codes are those the
// enhanced keyboard puts into the BIOS buffer; which of them a program sees is the BIOS's
// business (machine.h). It is pure (bytes in, events out) and keeps a fixed amount of state
// whatever it is fed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/console.h"

namespace terminal {

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
// Terminals send a key's whole sequence in one write, so the wait only has to cover a slow
// link.
constexpr int64_t EscapeWaitUs = 50000;

// A paste types at most this many keys; the rest of it is dropped. The longest value the
// programs take is 20 characters.
constexpr int MaxPasteKeys = 1024;

// The terminal's answer to a question the console asked it.
struct Reply {
  enum class Kind : uint8_t {
    Mode,     // DECRQM's: `mode` the DEC private mode, `value` its state (0 not known,
              // 1 set, 2 reset, 3 and 4 permanently so)
    Colours,  // XTGETTCAP's or OSC 4's: `value` the count of colours, -1 where it gives none
  };
  Kind kind = Kind::Mode;
  int mode = 0;
  int value = 0;
  bool operator==(const Reply&) const = default;
};

// What the bytes decode to, in the order they came: the PC's input, and the replies.
struct Decoded {
  std::vector<pc::InputEvent> events;
  std::vector<Reply> replies;
  void clear() {
    events.clear();
    replies.clear();
  }
};

class KeyDecoder {
 public:
  // Decodes bytes as they came from the terminal, appending what they complete to `out`.
  // A sequence may be split across calls.
  void feed(const uint8_t* bytes, size_t count, Decoded& out);
  void feed(std::string_view bytes, Decoded& out);

  // True while the bytes so far may be the start of a longer sequence (a lone Esc, half a
  // UTF-8 character) or a paste is open: the console waits EscapeWaitUs for more, then
  // calls expire().
  bool pending() const { return state_ != State::Ground || pasting_; }
  // Between the brackets of a paste.
  bool pasting() const { return pasting_; }

  // No more bytes came: a lone Esc is the Esc key, Esc with "[" or "O" is Alt and that
  // key, a lone byte with the meta bit its Alt key, anything longer that is unfinished is
  // dropped, and a paste whose closing bracket never came ends.
  void expire(Decoded& out);

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, X10Mouse, Utf8, Answer };

  void byte(uint8_t b, Decoded& out);
  void ground(uint8_t b, Decoded& out);
  void escaped(uint8_t b, Decoded& out);
  void meta(uint8_t b, Decoded& out);
  void character(uint16_t code, Decoded& out);
  void finish_csi(uint8_t final_byte, Decoded& out);
  void finish_ss3(uint8_t final_byte, Decoded& out);
  void mouse(int code, int column, int row, bool release, Decoded& out);
  void answer(uint8_t b, Decoded& out);
  void not_an_answer(Decoded& out);
  void finish_answer(Decoded& out);
  int parse_parameters(char& marker);

  static constexpr size_t MaxSequence = 32;
  // What the answers start with after Esc P (XTGETTCAP's: 1, or 0 for no such capability,
  // then + r) and after Esc ] (OSC 4's about palette entry 255).
  static constexpr std::string_view CapabilityIntroducer = "?+r";
  static constexpr std::string_view PaletteIntroducer = "4;255;";
  static constexpr std::string_view introducer(uint8_t lead) {
    return lead == 'P' ? CapabilityIntroducer : PaletteIntroducer;
  }
  static constexpr size_t MaxParameters = 4;

  State state_ = State::Ground;
  std::array<uint8_t, MaxSequence> sequence_{};  // parameter and intermediate bytes
  size_t length_ = 0;
  bool overflow_ = false;
  std::array<int, MaxParameters> parameters_{};
  char32_t code_point_ = 0;
  char32_t minimum_ = 0;  // smallest code point the UTF-8 length may encode
  int continuation_ = 0;
  uint8_t lead_ = 0;       // the first byte of the UTF-8 character, while it stands alone
  bool alt_ = false;       // the UTF-8 character came after an Esc: Alt and a key with no Alt code
  bool meta_ = false;      // Esc Esc: the first one may be the Alt of the sequence that follows
  uint8_t answer_lead_ = 0;     // P or ]: the answer under way
  bool string_escape_ = false;  // an Esc inside an answer's string: its end, or not
  bool pasting_ = false;   // between the brackets of a paste
  int pasted_ = 0;         // keys the paste has typed
  uint8_t buttons_ = 0;
};

}  // namespace terminal
