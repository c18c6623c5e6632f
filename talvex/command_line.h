// TALVEX's command line: its own options and what its help says of them. Beside --help and
// --version it takes --watch [FOLDER], a drawing file's name, or the batch options
// (--list, --get, --set with --json and --dry-run); the terminal's parser walks the line.
#pragma once

#include <string>

#include "talvex/batch.h"

// What the command line asks TALVEX to do: at most one of the three.
struct TalvexCommand {
  bool watch = false;
  std::string watch_folder = ".";  // the argument after --watch when it is not an option
  std::string drawing;             // the one operand, outside the batch options
  // The batch options, as written: only how they were written is checked here; the names
  // and values are RunBatch's to check.
  BatchRequest batch;
};

// Answers --help, --version and a usage error as every program does and returns the exit
// status to end with, or -1 when TALVEX is to run as `command` says. --watch and a
// drawing exclude each other; the batch options exclude both and each other, but for
// --set, which may be given many times, with any number of files.
int AnswerCommandLine(int argc, const char* const* argv, TalvexCommand& command);
