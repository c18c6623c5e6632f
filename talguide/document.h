// The documentation TALGUIDE shows: 90 lines of code page 437 text, built into the program:
// the PC program's 71, then the set-up for AutoCAD in DOSBox.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t DocLineCount = 90;

// Line `number` of the document, 1 to DocLineCount, padded as the viewer shows it.
const std::string& DOCLINE(int16_t number);
