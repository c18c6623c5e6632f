// TALVEX from a script: --list, --get and --set on drawings and on talvex.dat, answered
// on standard output and standard error without the terminal. Each works through the
// screen's own pieces: the value file's reader, the editing window's checks, the update
// script's writer and END's writing of a drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a script asks of TALVEX: one batch option with its flags, names, settings and
// files, as the command line took them (talvex/command_line.h). None: no batch option,
// the screen runs.
struct BatchRequest {
  enum class Action : uint8_t { None, List, Get, Set };
  Action action = Action::None;
  bool json = false;                  // --json, with --list or --get
  bool dry_run = false;               // --dry-run, with --set
  std::vector<std::string> names;     // --get NAME[,NAME...]: each name as given, in order
  std::vector<std::string> settings;  // each --set's NAME=VALUE as given, in order
  std::vector<std::string> files;     // the operands: at most one for --list and --get
};

// Answers the request (one with an action) and returns the exit status: 0; 1 when a file could not be read or
// written (one line on standard error for each, the other files done); 2 for a name or
// value the editing window would not take (one line each, and then no file has been
// written).
int RunBatch(const BatchRequest& request);
