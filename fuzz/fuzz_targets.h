// The fuzz targets' entry points. Each takes one input of arbitrary bytes, runs it through
// its part of TALVEN and checks what must hold for every input; a broken rule is thrown as
// FuzzFinding. libFuzzer calls them through main.cpp (which turns a finding into a
// crash); the regression test replays the kept inputs through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "testbench/finding.h"

// LOADVALUES on the bytes as talvex.dat.
int FuzzValues(const uint8_t* data, size_t size);
// The terminal input decoder on the bytes as a terminal's output, cut into pieces.
int FuzzKeyDecoder(const uint8_t* data, size_t size);
// UNPACK/UNPACKLEN on the bytes as stored text, PACK/PACKLEN on them as plain text.
int FuzzPairCode(const uint8_t* data, size_t size);
// The drawing file reader and writer on the bytes as a DXF file.
int FuzzDxf(const uint8_t* data, size_t size);
// The whole of TALVEX, driven through the scripted console by the keys, mouse events and
// waits the bytes stand for.
int FuzzTalvex(const uint8_t* data, size_t size);
