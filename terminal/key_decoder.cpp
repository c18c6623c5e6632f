// The terminal input decoder: a byte-at-a-time state machine over UTF-8, ECMA-48 control
// sequences (CSI, SS3) and the strings of the terminal's answers (DCS, OSC), bracketed paste (xterm's mode
// 2004) and the xterm mouse encodings, with the BIOS key codes of the keys they stand for.
#include "terminal/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "pc/cp437.h"
#include "pc/keycodes.h"

namespace terminal {

namespace {

constexpr uint8_t Esc = 0x1B;

// A key that arrives as an escape sequence, with the scan codes the enhanced keyboard's
// BIOS gives it alone and with Shift, Ctrl or Alt held. A modified code of 0 means the
// BIOS gives the key's own code (Shift with the grey cursor keys).
struct ExtendedKey {
  uint8_t plain;
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

enum Named : uint8_t { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Begin, F1, F2, F3, F4,
                       F5, F6, F7, F8, F9, F10, F11, F12, NamedCount };

constexpr std::array<ExtendedKey, NamedCount> Extended = {{
    {0x48, 0, 0x8D, 0x98},    // Up
    {0x50, 0, 0x91, 0xA0},    // Down
    {0x4B, 0, 0x73, 0x9B},    // Left
    {0x4D, 0, 0x74, 0x9D},    // Right
    {0x47, 0, 0x77, 0x97},    // Home
    {0x4F, 0, 0x75, 0x9F},    // End
    {0x49, 0, 0x84, 0x99},    // PgUp
    {0x51, 0, 0x76, 0xA1},    // PgDn
    {0x52, 0, 0x92, 0xA2},    // Ins
    {0x53, 0, 0x93, 0xA3},    // Del
    {0x4C, 0, 0x8F, 0},       // keypad 5 without NumLock (Alt with it types by number)
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F1-F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};


// The xterm modifier parameters of Shift, Ctrl and Ctrl-Shift, for the keys of rxvt, which
// says them by the final byte instead.
constexpr int ShiftModifier = 2;
constexpr int CtrlModifier = 5;
constexpr int CtrlShiftModifier = 6;

// The scan codes of the letter keys a to z.
constexpr uint8_t LetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The top row 1 ... 0 - = (plain and shifted): Alt gives 7800h onwards, one a key.
constexpr std::string_view TopRow = "1234567890-=";
constexpr std::string_view ShiftedTopRow = "!@#$%^&*()_+";
constexpr uint8_t AltTopRowScan = 0x78;
// The other punctuation keys, plain and shifted, with their scan codes.
struct PunctuationKey {
  char plain;
  char shifted;
  uint8_t scan;
};
constexpr PunctuationKey Punctuation[] = {{'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27},
                                          {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B},
                                          {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35}};

bool letter_or_digit(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// Alt held with the key that types `b` on the PC's (US) keyboard: the key's Alt code,
// whether Shift is held too or not; 0 when the BIOS gives no key. Alt-Space is the space.
uint16_t alt_code(uint8_t b) {
  const auto scan = [](unsigned code) { return static_cast<uint16_t>(code << 8); };
  if (b >= 'a' && b <= 'z') return scan(LetterScan[b - 'a']);
  if (b >= 'A' && b <= 'Z') return scan(LetterScan[b - 'A']);
  const char c = static_cast<char>(b);
  for (std::string_view row : {TopRow, ShiftedTopRow}) {
    const size_t at = row.find(c);
    if (at != std::string_view::npos) return scan(AltTopRowScan + static_cast<unsigned>(at));
  }
  for (const PunctuationKey& k : Punctuation) {
    if (c == k.plain || c == k.shifted) return scan(k.scan);
  }
  switch (b) {
    case ' ': return ' ';
    case '\r': return pc::key::AltEnter;
    case '\t': return pc::key::AltTab;
    case 0x08: case 0x7F: return pc::key::AltBackspace;
    default: return 0;
  }
}

// The modifier parameter with Alt added: an Esc before a key's sequence is a terminal's Alt.
int with_alt(int modifier) { return 1 + ((modifier > 1 ? modifier - 1 : 0) | 0x02); }

// The xterm modifier parameter is 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
uint16_t extended_code(Named key, int modifier) {
  const ExtendedKey& k = Extended[key];
  const int bits = modifier > 1 ? modifier - 1 : 0;
  uint8_t scan = 0;
  if ((bits & 0x0A) != 0) {
    scan = k.alt;
  } else if ((bits & 0x04) != 0) {
    scan = k.ctrl;
  } else if ((bits & 0x01) != 0) {
    scan = k.shift;
  }
  if (scan == 0) scan = k.plain;
  return static_cast<uint16_t>(scan << 8);
}

void emit_key(Decoded& out, uint16_t code) {
  if (code != 0) out.events.push_back(pc::InputEvent::key_event(code));
}

// Cursor and function keys by the final byte they share in CSI and SS3 form.
bool final_key(uint8_t final_byte, Named& named) {
  switch (final_byte) {
    case 'A': named = Up; return true;
    case 'B': named = Down; return true;
    case 'C': named = Right; return true;
    case 'D': named = Left; return true;
    case 'H': named = Home; return true;
    case 'F': named = End; return true;
    case 'E': named = Begin; return true;
    case 'P': named = F1; return true;
    case 'Q': named = F2; return true;
    case 'R': named = F3; return true;
    case 'S': named = F4; return true;
    default: return false;
  }
}

// The number of a "CSI n ~" key (VT220 and xterm numbering; 1/4 and 7/8 are the Home and
// End of the VT220 and of rxvt).
bool tilde_key(int number, Named& named) {
  switch (number) {
    case 1: case 7: named = Home; return true;
    case 2: named = Ins; return true;
    case 3: named = Del; return true;
    case 4: case 8: named = End; return true;
    case 5: named = PgUp; return true;
    case 6: named = PgDn; return true;
    case 11: case 12: case 13: case 14: case 15:
      named = static_cast<Named>(F1 + (number - 11)); return true;
    case 17: case 18: case 19: case 20: case 21:
      named = static_cast<Named>(F6 + (number - 17)); return true;
    case 23: named = F11; return true;
    case 24: named = F12; return true;
    default: return false;
  }
}

// The application keypad, as SS3 sends it: Enter, the operators and the digits.
bool keypad_character(uint8_t final_byte, uint8_t& character) {
  if (final_byte == 'M') {
    character = '\r';
    return true;
  }
  if (final_byte >= 'j' && final_byte <= 'y') {
    character = static_cast<uint8_t>("*+,-./0123456789"[final_byte - 'j']);
    return true;
  }
  if (final_byte == 'X') {
    character = '=';
    return true;
  }
  return false;
}

int hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text that hex pairs spell is `text` ("436f" is "Co"), whatever the digits' case.
bool hex_spells(std::string_view hex, std::string_view text) {
  if (hex.size() != 2 * text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = hex_digit(static_cast<uint8_t>(hex[2 * i]));
    const int low = hex_digit(static_cast<uint8_t>(hex[2 * i + 1]));
    if (high < 0 || low < 0 || high * 16 + low != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

// The number that hex pairs spell in decimal digits ("323536" is 256), saturating; -1 when
// they spell no number.
int hex_number(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) return -1;
  int value = 0;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(static_cast<uint8_t>(hex[i]));
    const int low = hex_digit(static_cast<uint8_t>(hex[i + 1]));
    const int c = high * 16 + low;
    if (high < 0 || low < 0 || c < '0' || c > '9') return -1;
    value = std::min(value * 10 + (c - '0'), 99999);
  }
  return value;
}

}  // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count, Decoded& out) {
  for (size_t i = 0; i < count; ++i) byte(bytes[i], out);
}

void KeyDecoder::feed(std::string_view bytes, Decoded& out) {
  for (char c : bytes) byte(static_cast<uint8_t>(c), out);
}

void KeyDecoder::expire(Decoded& out) {
  // Esc P or Esc ] and too little after it for an answer: Alt-P or Alt-] and keys. An
  // answer that ends in a lone Esc (rxvt-unicode's) is whole; one cut short is dropped.
  if (state_ == State::Answer && length_ < introducer(answer_lead_).size()) not_an_answer(out);
  if (state_ == State::Answer && string_escape_) finish_answer(out);
  // Inside a paste an Esc is no key, and the paste ends here: its closing bracket was lost.
  if (!pasting_) {
    if (meta_) emit_key(out, pc::key::Esc);
    if (state_ == State::Escape) {
      emit_key(out, pc::key::Esc);
    } else if ((state_ == State::Csi || state_ == State::Ss3) && length_ == 0 && !overflow_) {
      emit_key(out, alt_code(state_ == State::Csi ? '[' : 'O'));
    } else if (state_ == State::Utf8 && lead_ != 0 && !alt_) {
      meta(lead_, out);
    }
  }
  state_ = State::Ground;
  meta_ = false;
  alt_ = false;
  lead_ = 0;
  string_escape_ = false;
  pasting_ = false;
}

void KeyDecoder::byte(uint8_t b, Decoded& out) {
  switch (state_) {
    case State::Ground:
      ground(b, out);
      return;

    case State::Escape:
      escaped(b, out);
      return;

    case State::Csi:
    case State::Ss3:
      if (b >= 0x20 && b <= 0x3F) {
        if (length_ < MaxSequence) {
          sequence_[length_++] = b;
        } else {
          overflow_ = true;
        }
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        const State was = state_;
        state_ = State::Ground;
        if (overflow_) return;
        if (was == State::Csi) {
          finish_csi(b, out);
        } else {
          finish_ss3(b, out);
        }
        return;
      }
      // A control character or a non-ASCII byte cannot be part of a sequence: the sequence
      // was cut short, and the byte starts over (an Esc there begins the next one).
      state_ = State::Ground;
      meta_ = false;
      ground(b, out);
      return;

    case State::LinuxFunction:
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') {
        emit_key(out, extended_code(static_cast<Named>(F1 + (b - 'A')), 1));
      } else {
        ground(b, out);
      }
      return;

    case State::X10Mouse:
      // Three raw bytes, each the value + 32, whatever they are.
      sequence_[length_++] = b;
      if (length_ == 3) {
        state_ = State::Ground;
        const int code = sequence_[0] - 32;
        mouse(code, sequence_[1] - 33, sequence_[2] - 33, false, out);
      }
      return;

    case State::Answer:
      answer(b, out);
      return;

    case State::Utf8: {
      if ((b & 0xC0) != 0x80) {
        // A lead byte on its own was no character's: a key with the meta bit.
        state_ = State::Ground;
        if (lead_ != 0 && !alt_) meta(lead_, out);
        lead_ = 0;
        alt_ = false;
        ground(b, out);
        return;
      }
      lead_ = 0;
      code_point_ = (code_point_ << 6) | (b & 0x3Fu);
      if (--continuation_ > 0) return;
      state_ = State::Ground;
      const bool alt = alt_;
      alt_ = false;
      // Alt with a key beyond ASCII: the PC's keyboard has no Alt code for it.
      if (alt || code_point_ < minimum_ || code_point_ > 0x10FFFF ||
          (code_point_ >= 0xD800 && code_point_ <= 0xDFFF)) {
        return;
      }
      if (const auto cp437 = pc::unicode_to_cp437(code_point_)) character(*cp437, out);
      return;
    }
  }
}

// Pre: an Esc has just been read, and `b` follows it at once.
void KeyDecoder::escaped(uint8_t b, Decoded& out) {
  if (b == '[' || b == 'O') {
    state_ = b == '[' ? State::Csi : State::Ss3;
    length_ = 0;
    overflow_ = false;
    return;
  }
  if ((b == 'P' || b == ']') && !pasting_) {
    // The string of an answer, or Alt-P or Alt-] (answer()).
    if (meta_) emit_key(out, pc::key::Esc);
    meta_ = false;
    state_ = State::Answer;
    answer_lead_ = b;
    length_ = 0;
    overflow_ = false;
    string_escape_ = false;
    return;
  }
  if (b == Esc) {
    // Esc Esc: the first is the Esc key, or the Alt of a key whose sequence follows (rxvt).
    if (pasting_) return;
    if (meta_) emit_key(out, pc::key::Esc);
    meta_ = true;
    return;
  }
  state_ = State::Ground;
  if (meta_) emit_key(out, pc::key::Esc);
  meta_ = false;
  if (pasting_) {
    ground(b, out);
    return;
  }
  // Esc and a key at once: a terminal's Alt. The key is not typed as well.
  if (b >= 0xC2 && b <= 0xF4) {
    alt_ = true;
    ground(b, out);
    return;
  }
  emit_key(out, alt_code(b));
}

// A byte with the eighth bit set that begins no UTF-8 character: a terminal's Alt that
// sets the meta bit (xterm's eightBitInput). Only letters and digits are taken so, since
// other bytes of the kind are more often noise than keys.
void KeyDecoder::meta(uint8_t b, Decoded& out) {
  const auto low = static_cast<uint8_t>(b & 0x7F);
  if (!pasting_ && letter_or_digit(low)) emit_key(out, alt_code(low));
}

// A character key, or a character of a paste: a paste types no control characters and
// no line ends, so it never acts as Enter, Esc or an editing key.
void KeyDecoder::character(uint16_t code, Decoded& out) {
  if (!pasting_) {
    emit_key(out, code);
    return;
  }
  if (code < 0x20 || code == 0x7F || pasted_ >= MaxPasteKeys) return;
  ++pasted_;
  out.events.push_back(pc::InputEvent::pasted_key(code));
}

void KeyDecoder::ground(uint8_t b, Decoded& out) {
  if (b == Esc) {
    state_ = State::Escape;
    return;
  }
  if (b < 0x80) {
    if (pasting_) {
      character(b, out);
      return;
    }
    switch (b) {
      case 0x00: emit_key(out, pc::key::CtrlAt); return;
      case '\r': emit_key(out, pc::key::Enter); return;
      case 0x08: case 0x7F: emit_key(out, pc::key::Backspace); return;
      default: emit_key(out, b); return;  // Ctrl-J (line feed) among them: 000Ah, not Enter
    }
  }
  if (b >= 0xC2 && b <= 0xDF) {
    continuation_ = 1;
    code_point_ = b & 0x1Fu;
    minimum_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    continuation_ = 2;
    code_point_ = b & 0x0Fu;
    minimum_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    continuation_ = 3;
    code_point_ = b & 0x07u;
    minimum_ = 0x10000;
  } else {
    meta(b, out);  // a stray continuation byte or one that UTF-8 never uses
    return;
  }
  lead_ = b;
  state_ = State::Utf8;
}

// Splits "[marker]n;n;..." into parameters_ (missing ones 0) and returns their count; a
// sub-parameter after ':' is ignored. Values saturate, so no count of digits overflows.
int KeyDecoder::parse_parameters(char& marker) {
  parameters_.fill(0);
  marker = 0;
  size_t i = 0;
  if (length_ > 0 && sequence_[0] >= 0x3C && sequence_[0] <= 0x3F) marker = static_cast<char>(sequence_[i++]);
  int count = 0;
  bool sub = false;
  bool any = false;
  for (; i < length_; ++i) {
    const uint8_t b = sequence_[i];
    if (b >= '0' && b <= '9') {
      any = true;
      if (!sub && count < static_cast<int>(MaxParameters)) {
        int& p = parameters_[static_cast<size_t>(count)];
        p = std::min(p * 10 + (b - '0'), 99999);
      }
    } else if (b == ';') {
      any = true;
      sub = false;
      ++count;
    } else if (b == ':') {
      sub = true;
    } else {
      return -1;  // an intermediate or a second marker: a sequence of no key here
    }
  }
  return any ? std::min(count + 1, static_cast<int>(MaxParameters) + 1) : 0;
}

// Pre: Esc P or Esc ] has been read (`answer_lead_`). XTGETTCAP's answer is "Esc P 1 + r
// name = value ST", or "Esc P 0 + r name ST" for a capability the terminal does not have,
// names and values in hex; OSC 4's about palette entry 255 is "Esc ] 4 ; 255 ; rgb:... ST"
// (xterm's ctlseqs), ST being Esc \ or BEL. Esc P or Esc ] that goes on otherwise within
// its introducer was Alt-P or Alt-] and keys typed after it; once the introducer is there
// the string is an answer whatever follows, up to its end.
void KeyDecoder::answer(uint8_t b, Decoded& out) {
  const std::string_view expected = introducer(answer_lead_);
  if (length_ < expected.size()) {
    const bool fits = expected[length_] == '?' ? b == '0' || b == '1' : b == static_cast<uint8_t>(expected[length_]);
    if (!fits) {
      not_an_answer(out);
      byte(b, out);
      return;
    }
    sequence_[length_++] = b;
    return;
  }
  if (string_escape_) {
    // Esc \ ends the string; rxvt-unicode ends its answers with the Esc alone, which then
    // begins what follows.
    string_escape_ = false;
    state_ = State::Ground;
    finish_answer(out);
    if (b == '\\') return;
    state_ = State::Escape;
    escaped(b, out);
    return;
  }
  if (b == Esc) {
    string_escape_ = true;
  } else if (b == 0x07) {
    state_ = State::Ground;
    finish_answer(out);
  } else if (b == 0x18 || b == 0x1A) {
    state_ = State::Ground;  // CAN and SUB cancel a string
  } else if (length_ < MaxSequence) {
    sequence_[length_++] = b;
  } else {
    overflow_ = true;
  }
}

// The start of an answer was keys: Alt and the lead character, then what followed.
void KeyDecoder::not_an_answer(Decoded& out) {
  std::array<uint8_t, PaletteIntroducer.size()> typed{};
  const size_t count = std::min(length_, typed.size());
  std::copy_n(sequence_.begin(), count, typed.begin());
  state_ = State::Ground;
  emit_key(out, alt_code(answer_lead_));
  for (size_t i = 0; i < count; ++i) byte(typed[i], out);
}

// The colour count's answer ("Co", or terminfo's "colors") is a reply, and an answer
// about palette entry 255 one of 256 colours; an answer about anything else, or too long
// to be one of ours, is dropped.
void KeyDecoder::finish_answer(Decoded& out) {
  if (overflow_) return;
  const std::string_view text(reinterpret_cast<const char*>(sequence_.data()), length_);
  if (answer_lead_ == ']') {
    out.replies.push_back(Reply{Reply::Kind::Colours, 0, text.substr(PaletteIntroducer.size(), 4) == "rgb:" ? 256 : -1});
    return;
  }
  const size_t equals = text.find('=');
  const size_t from = CapabilityIntroducer.size();
  const std::string_view name = text.substr(from, equals == std::string_view::npos ? std::string_view::npos : equals - from);
  if (!hex_spells(name, "Co") && !hex_spells(name, "colors")) return;
  int count = -1;
  if (text[0] == '1' && equals != std::string_view::npos) {
    const std::string_view value = text.substr(equals + 1);
    count = hex_number(value.substr(0, value.find(';')));
  }
  out.replies.push_back(Reply{Reply::Kind::Colours, 0, count});
}

void KeyDecoder::finish_csi(uint8_t final_byte, Decoded& out) {
  const bool alt = meta_;
  meta_ = false;
  char marker = 0;
  // DECRPM, the answer to DECRQM about a private mode: "CSI ? mode ; state $ y". An answer
  // is never a key, nor text in a paste.
  if (final_byte == 'y' && length_ > 0 && sequence_[length_ - 1] == '$') {
    --length_;
    if (parse_parameters(marker) == 2 && marker == '?') {
      out.replies.push_back(Reply{Reply::Kind::Mode, parameters_[0], parameters_[1]});
    }
    return;
  }
  if (pasting_) {
    // Inside a paste only its closing bracket counts; any other sequence is no text.
    if (final_byte == '~' && parse_parameters(marker) == 1 && marker == 0 && parameters_[0] == 201) {
      pasting_ = false;
    }
    return;
  }
  if (length_ == 0 && final_byte == '[') {
    state_ = State::LinuxFunction;
    return;
  }
  if (length_ == 0 && final_byte == 'M') {
    state_ = State::X10Mouse;
    return;
  }
  const int count = parse_parameters(marker);
  if (count < 0) return;
  const int p0 = parameters_[0];
  const int p1 = parameters_[1];
  const auto modified = [alt](int modifier) { return alt ? with_alt(modifier) : modifier; };

  if (marker == '<' && (final_byte == 'M' || final_byte == 'm') && count == 3) {
    mouse(p0, p1 - 1, parameters_[2] - 1, final_byte == 'm', out);
    return;
  }
  if (marker != 0) return;
  // The urxvt encoding: the X10 values in decimal.
  if (final_byte == 'M' && count == 3) {
    const int code = p0 - 32;
    mouse(code, p1 - 1, parameters_[2] - 1, false, out);
    return;
  }

  Named named{};
  if (final_byte == '~' && p0 == 200 && count == 1) {
    pasting_ = true;
    pasted_ = 0;
    return;
  }
  // rxvt says Ctrl and Ctrl-Shift by the final byte: "CSI 3 ^" is Ctrl-Del. (Its Shift,
  // "CSI 3 $", ends in an intermediate byte and is no sequence the decoder can end.)
  const int tilde_modifier = final_byte == '~'   ? p1
                             : final_byte == '^' ? CtrlModifier
                             : final_byte == '@' ? CtrlShiftModifier
                                                 : -1;
  if (tilde_modifier >= 0) {
    if (tilde_key(p0, named)) emit_key(out, extended_code(named, modified(tilde_modifier)));
    return;
  }
  if (final_byte == 'Z') {
    emit_key(out, pc::key::ShiftTab);
    return;
  }
  // Keypad 5: "CSI G" on the Linux console; rxvt's Shift-arrows "CSI a" to "CSI d".
  if (final_byte == 'G' && count == 0) {
    emit_key(out, extended_code(Begin, modified(1)));
    return;
  }
  if (final_byte >= 'a' && final_byte <= 'd' && count == 0) {
    const auto arrow = static_cast<uint8_t>(final_byte - 'a' + 'A');
    if (final_key(arrow, named)) emit_key(out, extended_code(named, modified(ShiftModifier)));
    return;
  }
  if (final_key(final_byte, named)) emit_key(out, extended_code(named, modified(count >= 2 ? p1 : 1)));
}

void KeyDecoder::finish_ss3(uint8_t final_byte, Decoded& out) {
  const bool alt = meta_;
  meta_ = false;
  if (pasting_) return;
  char marker = 0;
  const int count = parse_parameters(marker);
  if (count < 0 || marker != 0) return;
  // Old xterms put the modifier straight after SS3 ("SS3 5 A"), newer ones after "1;";
  // rxvt's Ctrl-arrows are "SS3 a" to "SS3 d".
  int modifier = count == 0 ? 1 : parameters_[static_cast<size_t>(std::min(count, 2) - 1)];
  Named named{};
  bool found = final_key(final_byte, named);
  if (!found && final_byte >= 'a' && final_byte <= 'd' && count == 0) {
    found = final_key(static_cast<uint8_t>(final_byte - 'a' + 'A'), named);
    modifier = CtrlModifier;
  }
  if (found) {
    emit_key(out, extended_code(named, alt ? with_alt(modifier) : modifier));
    return;
  }
  uint8_t typed = 0;
  if (keypad_character(final_byte, typed)) emit_key(out, typed == '\r' ? pc::key::Enter : typed);
}

// `code` is the xterm button code: bits 0-1 the button (3: all released, in the forms
// without SGR's release flag), bit 5 motion, bit 6 the wheel, bit 7 the extra buttons;
// shift, alt and ctrl (bits 2-4) do not matter here.
void KeyDecoder::mouse(int code, int column, int row, bool release, Decoded& out) {
  if (code < 0) return;
  column = std::max(column, 0);
  row = std::max(row, 0);
  const int button = code & 0x03;
  int wheel = 0;
  if ((code & 0xC0) == 0x40) {
    if (button > 1) return;  // sideways: the PC's mouse had no such wheel
    wheel = button == 0 ? -1 : 1;
  } else if ((code & 0xC0) == 0) {
    const uint8_t bit = button == 0 ? 0x01 : button == 2 ? 0x02 : 0x00;
    if ((code & 0x20) != 0) {
      // Motion says which button is held, or none: it puts a missed release right.
      buttons_ = button == 3 ? 0 : static_cast<uint8_t>(buttons_ | bit);
    } else if (button == 3) {
      buttons_ = 0;
    } else if (release) {
      buttons_ = static_cast<uint8_t>(buttons_ & ~bit);
    } else {
      buttons_ = static_cast<uint8_t>(buttons_ | bit);
    }
  }
  out.events.push_back(pc::InputEvent::mouse_event(column, row, buttons_, wheel));
}

}  // namespace terminal
