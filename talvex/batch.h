// TALVEX from a script: --list, --get and --set on drawings and on talvex.dat, answered
// on standard output and standard error without the terminal. Each works through the
// screen's own pieces: the value file's reader, the editing window's checks, the update
// script's writer and END's writing of a drawing.
#pragma once

#include "terminal/command_line.h"

// Runs the batch options taken by pc::answer_command_line and returns the exit status:
// 0; 1 when a file could not be read or written (one line on standard error for each,
// the other files done); 2 for a name or value the editing window would not take (one
// line each, and then no file has been written).
int RunBatch(const pc::BatchOptions& options);
