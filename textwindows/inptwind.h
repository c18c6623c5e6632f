// INPTWIND: the kit's one-field input window.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// What `accepted` says of how the window ended.
constexpr int16_t InputLeft = 0;         // Esc, or Enter on a field no key changed
constexpr int16_t InputEntered = 1;      // Enter on a changed field: `value` is its text
constexpr int16_t InputLongerValue = 2;  // a key would have edited a value longer than the field in part

// Shows `value` in a field of `length` cells and lets the user edit it. `value` receives
// the typed text, trimmed, only with InputEntered; otherwise it stays exactly as it came.
// A value longer than the field, once trimmed, shows its first `length` characters and an
// arrow after the field; typing replaces it whole, and a key that would edit those
// characters in place ends the window with InputLongerValue, so that the caller can say
// so. Nothing of a value is ever cut.
void InputWindow(const std::string& caption, const std::string& mode, const int16_t& row,
                 const int16_t& column, const int16_t& length, const int16_t& colour,
                 const std::string& allowed, std::string& value, int16_t& accepted,
                 const int16_t& style);

}  // namespace kit
