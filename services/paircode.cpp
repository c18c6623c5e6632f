// The pair code: its table and the packing and unpacking walks.
#include "services/paircode.h"

#include <array>
#include <cstddef>
#include <limits>

// Derived from the help pages by `helppack --pair-table` (tools/helppack.cpp): the set
// that packs the pages smallest under the greedy walk. Entry 68 is code C4h, the rule
// character, so it holds a pair that begins no line: a stored line beginning with C4h
// would be shown as stored.
// clang-format off
const PairTable Pairs = {{
    {' ', ' '}, {' ', 't'}, {'i', 'n'}, {'h', 'e'}, {'t', ' '}, {'t', 'h'}, {' ', 'd'}, {'s', ' '},
    {' ', 'a'}, {'o', 'n'}, {'i', 't'}, {'.', ' '}, {'r', 'a'}, {'e', 'n'}, {':', ' '}, {'d', ' '},
    {'n', 'g'}, {'e', 's'}, {'v', 'e'}, {'e', 'r'}, {'w', 'i'}, {' ', 'o'}, {' ', 's'}, {'i', 'm'},
    {'f', 'a'}, {'o', 'r'}, {'u', 'l'}, {'s', 'i'}, {'o', 'm'}, {',', ' '}, {'a', 'n'}, {'D', 'e'},
    {'n', 'd'}, {' ', 'i'}, {' ', 'l'}, {'I', 'M'}, {'i', 's'}, {' ', '-'}, {' ', 'c'}, {'a', 't'},
    {'S', 'a'}, {'l', 'e'}, {'a', 'l'}, {'t', 'o'}, {'=', ' '}, {'o', 'w'}, {'0', ' '}, {'S', 'e'},
    {'a', 'r'}, {'e', 'x'}, {'u', 'r'}, {' ', 'f'}, {'e', 'd'}, {'0', '.'}, {'n', ' '}, {'0', '0'},
    {'T', 'h'}, {'e', 'c'}, {'p', 't'}, {' ', 'p'}, {'t', 'i'}, {' ', 'w'}, {'o', 'u'}, {'r', 'e'},
    {'1', ' '}, {'m', 'a'}, {'C', 'A'}, {' ', 'b'}, {'e', ' '}, {'c', 'e'}, {'h', ' '}, {'o', 'f'},
    {'p', 'l'}, {'D', ' '}, {'c', 'h'}, {' ', 'm'}, {'A', 'u'}, {'n', 't'}, {'p', 'r'}, {'a', 's'},
    {' ', 'n'}, {'y', ' '}, {'a', 'c'}, {'i', 'g'}, {'o', 't'}, {'h', 'a'}, {'t', 's'}, {'m', 'e'},
    {'u', 't'}, {'e', 't'}, {'l', 'o'}, {'g', 'e'}, {'o', 'l'}, {' ', 'e'}, {'s', 'e'}, {'o', ' '},
    {'c', 'k'}, {'g', ' '}, {'r', 'i'}, {'i', 'r'}, {'a', 'd'}, {'s', 't'}, {'w', 'h'}, {' ', 'r'},
    {'s', 'h'}, {' ', 'v'}, {'u', 's'}, {'n', 'o'}, {'D', 'E'}, {'a', 'p'}, {'u', 'n'}, {'h', 't'},
    {'L', 'E'}, {'e', 'm'}, {' ', 'g'}, {'e', 'w'}, {'b', 'j'}, {' ', 'y'}, {'1', '.'}, {'I', 'T'},
    {'E', 'R'}, {'R', 'E'}, {'f', 'f'}, {' ', 'D'}, {'A', 'P'}, {'M', 'O'}, {'S', 'U'}, {'I', 'N'},
}};
// clang-format on

namespace {

constexpr std::size_t MaxCount = std::numeric_limits<int16_t>::max();

int16_t Count(std::size_t n) { return static_cast<int16_t>(n < MaxCount ? n : MaxCount); }

// A table's entries by their first character, each chain in table order, so that a
// character is tried against the entries it can begin rather than against all of them.
class PairIndex {
 public:
  static constexpr int16_t None = -1;

  explicit PairIndex(const PairTable& table) : table_(table) {
    first_.fill(None);
    for (std::size_t k = table.size(); k-- > 0;) {
      const auto c = static_cast<unsigned char>(table[k][0]);
      next_[k] = first_[c];
      first_[c] = static_cast<int16_t>(k);
    }
  }

  // The first entry that holds the pair (a, b), or None.
  int16_t find(char a, char b) const {
    int16_t entry = first_[static_cast<unsigned char>(a)];
    while (entry != None && table_[static_cast<std::size_t>(entry)][1] != b) entry = next_[static_cast<std::size_t>(entry)];
    return entry;
  }

 private:
  const PairTable& table_;
  std::array<int16_t, 256> first_{};
  std::array<int16_t, std::tuple_size_v<PairTable>> next_{};
};

// `use` with the index of `table`: the help texts' table, which every PACK and PACKLEN
// walks, is indexed once; any other (a tool deriving a table) at each call.
template <typename Use>
void WithIndex(const PairTable& table, Use use) {
  if (&table == &Pairs) {
    static const PairIndex pairs(Pairs);
    use(pairs);
  } else {
    use(PairIndex(table));
  }
}

// The greedy walk that PACK and PACKLEN share, so that the count and the bytes written
// can never disagree. `emit` receives each stored byte in turn.
template <typename Emit>
void Walk(const PairTable& table, const std::string& text, Emit emit) {
  const std::size_t n = text.size();
  if (n == 1) {
    emit(text[0]);
    return;
  }
  WithIndex(table, [&](const PairIndex& index) {
    std::size_t i = 0;
    while (i + 1 < n) {
      const int16_t entry = index.find(text[i], text[i + 1]);
      if (entry != PairIndex::None) {
        emit(static_cast<char>(0x80 + entry));
        i += 2;
      } else {
        emit(text[i]);
        i += 1;
      }
    }
    if (i < n) emit(text[i]);
  });
}

}  // namespace

int16_t UnpackedLength(const std::string& text) {
  std::size_t n = text.size();
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ++n;
  return Count(n);
}

void UnpackWith(const PairTable& table, const std::string& text, std::string& destination) {
  const std::size_t room = destination.size() < MaxCount ? destination.size() : MaxCount;
  std::size_t out = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      if (out >= room) return;
      destination[out++] = c;
    } else {
      for (const char p : table[byte - 0x80]) {
        if (out >= room) return;
        destination[out++] = p;
      }
    }
  }
}

int16_t PackedLengthWith(const PairTable& table, const std::string& text) {
  std::size_t n = 0;
  Walk(table, text, [&n](char) { ++n; });
  return Count(n);
}

void PackWith(const PairTable& table, const std::string& text, std::string& destination) {
  const std::size_t room = destination.size() < MaxCount ? destination.size() : MaxCount;
  std::size_t out = 0;
  Walk(table, text, [&](char c) {
    if (out < room) destination[out++] = c;
  });
}

void UNPACKLEN(const std::string& text, int16_t& count) { count = UnpackedLength(text); }

void UNPACK(const std::string& text, std::string& destination) { UnpackWith(Pairs, text, destination); }

void PACKLEN(const std::string& text, int16_t& count) { count = PackedLengthWith(Pairs, text); }

void PACK(const std::string& text, std::string& destination) { PackWith(Pairs, text, destination); }
