// Comparing the program's tables of short strings in place. The fuzz targets compare whole
// tables on every run or wait, where a library call per string (and the sanitizer's check
// of it) costs more than the comparing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace testbench {

// Same length and characters; eight characters at a time, each eight one load.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The same strings in the same order.
template <typename A, typename B>
bool SameTexts(const A& a, const B& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](std::string_view x, std::string_view y) { return SameText(x, y); });
}

// An object's own bytes, kept and compared: for a table of strings, each string's length,
// where its characters are and, for a short string, the characters themselves. The same
// bytes as kept mean the same strings as then, but for those whose characters were held
// elsewhere (HeldElsewhere) when they were kept.
template <typename T>
using OwnBytes = std::array<unsigned char, sizeof(T)>;

template <typename T>
void KeepBytes(const T& object, OwnBytes<T>& bytes) {
  std::memcpy(bytes.data(), static_cast<const void*>(&object), sizeof(T));
}

template <typename T>
bool SameBytes(const T& object, const OwnBytes<T>& bytes) {
  return std::memcmp(static_cast<const void*>(&object), bytes.data(), sizeof(T)) == 0;
}

// Whether a string's characters lie outside its own bytes, as a long string's do.
inline bool HeldElsewhere(const std::string& text) {
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  const auto object = reinterpret_cast<std::uintptr_t>(&text);
  return at < object || at >= object + sizeof text;
}

}  // namespace testbench
