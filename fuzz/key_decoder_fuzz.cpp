// The terminal input decoder on arbitrary bytes. The first byte of every piece says how
// many bytes follow in it and whether the terminal then fell silent (the console's wait
// for the rest of a sequence ran out). Whatever arrives: every key is a PC key code, every
// pasted key a printable character, every reply one of an answer the console asks for,
// every mouse event a cell with buttons 0-3 and a wheel step of at most one, the buttons
// held are those of the last report, nothing is pending (no paste open) after a time-out,
// and cutting the same bytes into other pieces without a time-out gives the same events.
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "terminal/key_decoder.h"

namespace {

void CheckEvents(const std::vector<pc::InputEvent>& events, std::size_t from) {
  for (std::size_t i = from; i < events.size(); ++i) {
    const pc::InputEvent& e = events[i];
    switch (e.kind) {
      case pc::InputEvent::Kind::Key:
        FUZZ_CHECK(e.key != 0 && ((e.key & 0xFF) == 0 || (e.key >> 8) == 0),
                  "key code " + std::to_string(e.key) + " is neither a character nor an extended key");
        FUZZ_CHECK(!e.pasted || (e.key >= 0x20 && e.key <= 0xFF && e.key != 0x7F),
                   "a paste typed key code " + std::to_string(e.key) + ", which is no printable character");
        break;
      case pc::InputEvent::Kind::Mouse:
        FUZZ_CHECK(e.column >= 0 && e.row >= 0, "a mouse report off the top or the left of the screen");
        FUZZ_CHECK((e.buttons & ~0x03) == 0, "buttons beyond left and right");
        FUZZ_CHECK(e.wheel >= -1 && e.wheel <= 1, "a wheel report of more than one notch");
        break;
      case pc::InputEvent::Kind::Mickeys:
        FUZZ_CHECK(false, "the decoder made raw mouse motion");
        break;
    }
  }
}

void CheckReplies(const std::vector<terminal::Reply>& replies, std::size_t from) {
  for (std::size_t i = from; i < replies.size(); ++i) {
    const terminal::Reply& r = replies[i];
    FUZZ_CHECK(r.kind == terminal::Reply::Kind::Mode || r.kind == terminal::Reply::Kind::Colours,
               "a reply of nothing the console asks");
    FUZZ_CHECK(r.mode >= 0 && r.value >= -1, "a reply of a negative mode or state");
  }
}

// The buttons the reports so far leave held, as the next wheel report says them: a copy
// of the decoder, its wait for more run out, told of one notch.
uint8_t HeldButtons(terminal::KeyDecoder decoder) {
  terminal::Decoded out;
  decoder.expire(out);
  out.clear();
  decoder.feed("\x1b[<64;1;1M", out);
  return out.events.size() == 1 && out.events[0].kind == pc::InputEvent::Kind::Mouse ? out.events[0].buttons : 0xFF;
}

terminal::Decoded Decode(const std::string& bytes, std::size_t piece) {
  terminal::KeyDecoder decoder;
  terminal::Decoded out;
  out.events.reserve(bytes.size());  // about an event a byte, at most two
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.feed(std::string_view(bytes).substr(at, piece), out);
  }
  return out;
}

bool SameEvents(const terminal::Decoded& a, const terminal::Decoded& b) {
  if (a.events.size() != b.events.size() || a.replies != b.replies) return false;
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    const pc::InputEvent& x = a.events[i];
    const pc::InputEvent& y = b.events[i];
    if (x.kind != y.kind || x.key != y.key || x.pasted != y.pasted || x.column != y.column || x.row != y.row ||
        x.buttons != y.buttons || x.wheel != y.wheel) {
      return false;
    }
  }
  return true;
}

}  // namespace

int FuzzKeyDecoder(const uint8_t* data, size_t size) {
  terminal::KeyDecoder decoder;
  terminal::Decoded decoded;
  decoded.events.reserve(size);
  std::string stream;  // the bytes fed, pieces joined, up to the first time-out
  bool timed_out = false;
  std::size_t at = 0;
  std::size_t fed = 0;
  while (at < size) {
    const uint8_t head = data[at++];
    const std::size_t length = std::min<std::size_t>(head & 0x3F, size - at);
    const std::size_t events_before = decoded.events.size();
    const std::size_t replies_before = decoded.replies.size();
    decoder.feed(data + at, length, decoded);
    if (!timed_out) stream.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
    fed += length;
    // Over all bytes so far: the start of an answer that turns out to be keys is typed
    // with the byte that shows it, however many pieces before it came.
    FUZZ_CHECK(decoded.events.size() + decoded.replies.size() <= 2 * fed, "more events and replies than two a byte");
    if ((head & 0x40) != 0) {
      decoder.expire(decoded);
      FUZZ_CHECK(!decoder.pending(), "still pending after the time-out");
      timed_out = true;
    }
    CheckEvents(decoded.events, events_before);
    CheckReplies(decoded.replies, replies_before);
    for (std::size_t i = decoded.events.size(); i-- > events_before;) {
      if (decoded.events[i].kind == pc::InputEvent::Kind::Mouse) {
        FUZZ_CHECK(decoded.events[i].buttons == HeldButtons(decoder), "the buttons held are not what the last report left");
        break;
      }
    }
  }

  // Sequences split anywhere decode as when they arrive whole.
  const terminal::Decoded whole = Decode(stream, stream.size() + 1);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    FUZZ_CHECK(SameEvents(Decode(stream, piece), whole), "pieces of " + std::to_string(piece) +
                                                            " bytes decode otherwise than the whole");
  }
  FUZZ_CHECK(timed_out || SameEvents(whole, decoded), "the pieces decode otherwise than the whole");
  return 0;
}
