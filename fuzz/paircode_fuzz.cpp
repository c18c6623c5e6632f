// The pair code on arbitrary bytes. As stored text: UNPACKLEN counts what UNPACK writes,
// UNPACK writes exactly that (each byte by itself) and never past a destination of any
// length. As plain text: PACKLEN counts what PACK writes, PACK never overruns, and for
// 7-bit text the packed form is no longer, unpacks to the text and takes every pair the
// greedy walk must take.
#include <array>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "services/paircode.h"

namespace {

constexpr char Guard = '\x5A';
constexpr std::size_t GuardLength = 7;

std::string Expanded(const std::string& stored) {
  std::string plain;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      plain += c;
    } else {
      plain += Pairs[byte - 0x80][0];
      plain += Pairs[byte - 0x80][1];
    }
  }
  return plain;
}

// For every pair of bytes, the first table entry that holds it, or -1: a plain reading of
// the table, made once.
const std::array<int16_t, 65536>& FirstEntries() {
  static const std::array<int16_t, 65536> first = [] {
    std::array<int16_t, 65536> entries{};
    entries.fill(-1);
    for (std::size_t k = Pairs.size(); k-- > 0;) {
      entries[static_cast<unsigned char>(Pairs[k][0]) * 256 + static_cast<unsigned char>(Pairs[k][1])] =
          static_cast<int16_t>(k);
    }
    return entries;
  }();
  return first;
}

int16_t FirstEntry(char first, char second) {
  return FirstEntries()[static_cast<unsigned char>(first) * 256 + static_cast<unsigned char>(second)];
}

bool InTable(char first, char second) { return FirstEntry(first, second) >= 0; }

// `write` into destinations shorter than, as long as and longer than `count`: each ends up
// holding the first characters of `want` as far as it reaches, the rest untouched.
template <typename Write>
void CheckDestinations(const std::string& what, int16_t count, const std::string& want, Write write) {
  const auto n = static_cast<std::size_t>(count);
  std::string exact(n, Guard);
  write(exact);
  FUZZ_CHECK(exact == want.substr(0, n), what + " did not write its count exactly");
  std::string longer(n + GuardLength, Guard);
  write(longer);
  FUZZ_CHECK(longer == want.substr(0, n) + std::string(GuardLength, Guard), what + " wrote past its count");
  std::string shorter(n / 2, Guard);
  write(shorter);
  FUZZ_CHECK(shorter == want.substr(0, n / 2), what + " overran a short destination");
}

}  // namespace

int FuzzPairCode(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Stored text.
  const std::string expanded = Expanded(bytes);
  int16_t count = -1;
  UNPACKLEN(bytes, count);
  FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == std::min<std::size_t>(expanded.size(), 32767),
            "UNPACKLEN is not the unpacked length");
  CheckDestinations("UNPACK", count, expanded, [&](std::string& d) { UNPACK(bytes, d); });

  // Plain text of any bytes: counts and bounds.
  PACKLEN(bytes, count);
  FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= bytes.size(), "PACKLEN is longer than the text");
  std::string packed(static_cast<std::size_t>(count), Guard);
  PACK(bytes, packed);
  CheckDestinations("PACK", count, packed, [&](std::string& d) { PACK(bytes, d); });

  // 7-bit plain text: the round trip, for texts whose counts stay clear of the 16-bit cap.
  if (bytes.size() > 16000) return 0;
  std::string plain = bytes;
  for (char& c : plain) c = static_cast<char>(c & 0x7F);
  PACKLEN(plain, count);
  packed.assign(static_cast<std::size_t>(count), Guard);
  PACK(plain, packed);
  FUZZ_CHECK(packed.size() <= plain.size(), "the packed form is longer than the text");
  int16_t unpacked_count = -1;
  UNPACKLEN(packed, unpacked_count);
  FUZZ_CHECK(static_cast<std::size_t>(unpacked_count) == plain.size(), "UNPACKLEN of the packed form is not the text's length");
  std::string unpacked(static_cast<std::size_t>(unpacked_count), Guard);
  UNPACK(packed, unpacked);
  FUZZ_CHECK(unpacked == plain, "unpacking the packed form does not give the text back");

  // Greedy: a character stored as itself, with a character after it, does not pair with it
  // (a one-character text is stored as it stands, table or not). A pair is stored as the
  // first entry that holds it.
  if (plain.size() > 1) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
      const auto byte = static_cast<unsigned char>(packed[i]);
      if (byte >= 0x80) {
        const auto& pair = Pairs[byte - 0x80];
        FUZZ_CHECK(FirstEntry(pair[0], pair[1]) == byte - 0x80, "a pair is stored with a later entry than its first");
        at += 2;
        continue;
      }
      FUZZ_CHECK(at + 1 >= plain.size() || !InTable(plain[at], plain[at + 1]),
                "PACK left a pair of the table unpacked at " + std::to_string(at));
      at += 1;
    }
  }
  return 0;
}
