// Small rules the modules of the window kit share: how a letter is taken without regard to
// case, and the remainder the kit takes of colour and style codes.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// Only the ASCII letters have a case here; code page 437's other letters stay as they are.
inline char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper_case(std::string text) {
  for (char& c : text) c = upper_case(c);
  return text;
}

// A remainder from 0 to divisor - 1, a negative value included.
inline int16_t modulo(int value, int divisor) { return static_cast<int16_t>(((value % divisor) + divisor) % divisor); }

}  // namespace kit
