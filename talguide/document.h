// The documentation TALGUIDE shows: 71 lines of code page 437 text, built into the program.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t DocLineCount = 71;

// Line `number` of the document, 1 to DocLineCount, padded as the viewer shows it.
const std::string& DOCLINE(int16_t number);
