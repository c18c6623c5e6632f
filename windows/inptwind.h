// INPTWIND: the kit's one-field input window.
#pragma once

#include <cstdint>
#include <string>

void InputWindow(const std::string& caption, const std::string& mode, const int16_t& row,
                 const int16_t& column, const int16_t& length, const int16_t& colour,
                 const std::string& allowed, std::string& value, int16_t& accepted,
                 const int16_t& style);
