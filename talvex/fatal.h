// The fatal file error of TALVEX: thrown where a file it must read or write fails, caught
// in RunTalvex, which removes the clock, switches the mouse off, restores the screen and
// hands the message back; the program's start then gives the terminal back, prints the
// message on one line to standard error and ends with a non-zero code. A drawing's reader
// and writer throw it too: opening a drawing hands its message back, and END on a drawing
// shows it on the screen and keeps the edits.
#pragma once

#include "pc/error.h"

// Its message is one line: the file, a colon, the reason.
struct FatalError : pc::Error {
  using Error::Error;
};
