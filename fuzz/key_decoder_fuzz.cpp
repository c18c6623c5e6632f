// The terminal input decoder on arbitrary bytes. The first byte of every piece says how
// many bytes follow in it and whether the terminal then fell silent (the console's wait
// for the rest of a sequence ran out). Whatever arrives: every key is a PC key code, every
// pasted key a printable character, every report one of an answer the console asks for,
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
      case pc::InputEvent::Kind::Report:
        FUZZ_CHECK(e.key == static_cast<uint16_t>(pc::Report::Mode) || e.key == static_cast<uint16_t>(pc::Report::Colours),
                   "a report of nothing the console asks");
        FUZZ_CHECK(e.column >= 0 && e.row >= -1, "a report of a negative mode or state");
        break;
    }
  }
}

// The buttons the reports so far leave held, as the next wheel report says them: a copy
// of the decoder, its wait for more run out, told of one notch.
uint8_t HeldButtons(terminal::KeyDecoder decoder) {
  std::vector<pc::InputEvent> out;
  decoder.expire(out);
  out.clear();
  decoder.feed("\x1b[<64;1;1M", out);
  return out.size() == 1 && out[0].kind == pc::InputEvent::Kind::Mouse ? out[0].buttons : 0xFF;
}

std::vector<pc::InputEvent> Decode(const std::string& bytes, std::size_t piece) {
  terminal::KeyDecoder decoder;
  std::vector<pc::InputEvent> out;
  out.reserve(bytes.size());  // about an event a byte, at most two
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.feed(std::string_view(bytes).substr(at, piece), out);
  }
  return out;
}

bool SameEvents(const std::vector<pc::InputEvent>& a, const std::vector<pc::InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].pasted != b[i].pasted ||
        a[i].column != b[i].column || a[i].row != b[i].row || a[i].buttons != b[i].buttons ||
        a[i].wheel != b[i].wheel) {
      return false;
    }
  }
  return true;
}

}  // namespace

int FuzzKeyDecoder(const uint8_t* data, size_t size) {
  terminal::KeyDecoder decoder;
  std::vector<pc::InputEvent> events;
  events.reserve(size);
  std::string stream;  // the bytes fed, pieces joined, up to the first time-out
  bool timed_out = false;
  std::size_t at = 0;
  std::size_t fed = 0;
  while (at < size) {
    const uint8_t head = data[at++];
    const std::size_t length = std::min<std::size_t>(head & 0x3F, size - at);
    const std::size_t before = events.size();
    decoder.feed(data + at, length, events);
    if (!timed_out) stream.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
    fed += length;
    // Over all bytes so far: the start of an answer that turns out to be keys is typed
    // with the byte that shows it, however many pieces before it came.
    FUZZ_CHECK(events.size() <= 2 * fed, "more events than two a byte");
    if ((head & 0x40) != 0) {
      decoder.expire(events);
      FUZZ_CHECK(!decoder.pending(), "still pending after the time-out");
      timed_out = true;
    }
    CheckEvents(events, before);
    for (std::size_t i = events.size(); i-- > before;) {
      if (events[i].kind == pc::InputEvent::Kind::Mouse) {
        FUZZ_CHECK(events[i].buttons == HeldButtons(decoder), "the buttons held are not what the last report left");
        break;
      }
    }
  }

  // Sequences split anywhere decode as when they arrive whole.
  const std::vector<pc::InputEvent> whole = Decode(stream, stream.size() + 1);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    FUZZ_CHECK(SameEvents(Decode(stream, piece), whole), "pieces of " + std::to_string(piece) +
                                                            " bytes decode otherwise than the whole");
  }
  FUZZ_CHECK(timed_out || SameEvents(whole, events), "the pieces decode otherwise than the whole");
  return 0;
}
