// The main program's text output: a colour, a cursor at a row and column, and strings
// written at the cursor without a line feed, straight into video memory. The hardware
// cursor follows every write, so the next write goes on where the last one ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The attribute the next writes use (background x 16 + foreground).
void TextColour(uint8_t attr);
// Places the cursor, 1-based: row 1-25, column 1-80.
void GotoRowColumn(int row, int column);
// Writes each byte of `s` as a character cell in the current colour, the cursor moving on.
// Past column 80 the text goes on at column 1 of the next row; what would fall beyond the
// last cell of the screen is dropped, the screen never scrolls.
void WriteText(std::string_view s);

// The three at once: `s` in colour `attr` from a 1-based row and column.
void WriteAt(int row, int column, uint8_t attr, std::string_view s);

// `count` blanks, at most a screen row's: what clears a field.
std::string_view Blanks(std::size_t count);

// The colour as the program starts with it: light grey on black (tests).
void ResetTextOut();
