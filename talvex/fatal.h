// The fatal file error of TALVEX: thrown where a file it must read or write fails, caught
// by the program's main, which restores the clock, the mouse, the screen and the terminal,
// prints the message on one line to standard error and ends with a non-zero code.
#pragma once

#include "pc/error.h"

// Its message is one line: the file, a colon, the reason.
struct FatalError : pc::Error {
  using Error::Error;
};
