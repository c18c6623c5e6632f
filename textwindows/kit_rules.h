// A small rule the modules of the window kit share: the remainder the kit takes of colour
// and style codes. (A letter's capital is code page 437's: pc::upper_case.)
#pragma once

#include <cstdint>

namespace kit {

// A remainder from 0 to divisor - 1, a negative value included.
inline int16_t modulo(int value, int divisor) { return static_cast<int16_t>(((value % divisor) + divisor) % divisor); }

}  // namespace kit
