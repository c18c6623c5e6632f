// LOADVALUES: the current values of the catalogue's variables, read once at start-up from
// talvex.dat, which the AutoCAD-side loader has just written.
#pragma once

#include <cstddef>

// The values' file, by the name the loader gives it.
inline constexpr const char* ValueFile = "talvex.dat";

// The longest line of talvex.dat taken, in characters without its line end. The loader
// writes a value of a few dozen characters at most; anything longer is not such a file,
// and refusing it keeps an endless line from being read to its end.
constexpr std::size_t MaxValueLength = 4096;

// Reads lines 1 to 114 of talvex.dat in the current directory, whatever the case of its
// name (the newest where there are several, pc::dos_name), into RowValue of rows 12 to
// 125 (CR LF or LF line ends, a line taken whole, later lines ignored), fills RowName,
// RowType and the index tables from the catalogue, and puts point values into edit form:
// (1.0 2.0 0.0) becomes 1.0,2.0,0.0. A file that is missing, unreadable, not a regular
// file, shorter than 114 lines or with a line over MaxValueLength throws FatalError, and
// then nothing has been changed.
void LOADVALUES();
