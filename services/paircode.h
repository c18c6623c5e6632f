// The pair code of the help texts: the 128-pair table and the four routines that turn
// stored text into plain text and back. A stored byte below 80h is itself; a byte of 80h
// or above is entry (byte - 80h) of the table, two characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using PairTable = std::array<std::array<char, 2>, 128>;

// The table the help pages are stored with. The pages are packed with it at build time,
// so a change of the table goes with a rebuild of the pages, never on its own.
extern const PairTable Pairs;

void UNPACKLEN(const std::string& text, int16_t& count);
void UNPACK(const std::string& text, std::string& destination);
void PACKLEN(const std::string& text, int16_t& count);
void PACK(const std::string& text, std::string& destination);

// The same walks over any table: the routines above are these with `Pairs`. Tools that
// derive a table and tests of the walk itself use them directly.
//
// Counts are 16-bit like every text length of the system; a count that would pass 32767
// stays at 32767. The writing routines write at most as many characters as the
// destination holds, so a short destination is cut, never overrun.
int16_t UnpackedLength(const std::string& text);
void UnpackWith(const PairTable& table, const std::string& text, std::string& destination);
int16_t PackedLengthWith(const PairTable& table, const std::string& text);
void PackWith(const PairTable& table, const std::string& text, std::string& destination);
