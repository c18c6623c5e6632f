// TALVEX: the system-variable editor that AutoCAD starts as an external command. Like the
// DOS program it takes no arguments to run on talvex.dat; a drawing file's name, the one
// operand, runs it on that drawing. --help and --version answer without either, and
// --watch [FOLDER] serves TALH, for AutoCAD in a PC emulator; --list, --get and --set
// answer scripts, without the terminal.
#include <cstdio>
#include <string>

#include "talvex/batch.h"
#include "talvex/drawing.h"
#include "talvex/watch.h"
#include "terminal/command_line.h"

namespace {

// The batch options the command line took, as TALVEX's request.
BatchRequest RequestOf(const pc::BatchOptions& batch) {
  using Action = pc::BatchOptions::Action;
  BatchRequest request;
  request.action = batch.action == Action::List  ? BatchRequest::Action::List
                   : batch.action == Action::Get ? BatchRequest::Action::Get
                                                 : BatchRequest::Action::Set;
  request.json = batch.json;
  request.dry_run = batch.dry_run;
  request.names = batch.names;
  request.settings = batch.settings;
  request.files = batch.files;
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  pc::WatchOption watch;
  std::string drawing;
  pc::BatchOptions batch;
  const int answered = pc::answer_command_line(
      argc, argv, "talvex",
      "Shows, explains and changes the system variables of AutoCAD Release 11. AutoCAD\n"
      "starts it as an external command in the drawing's folder: it reads talvex.dat\n"
      "there and, on END, writes the update script $$$.lsp.\n"
      "\n"
      "talvex DRAWING.dxf opens the variables a DXF drawing stores instead: releases\n"
      "R10 to 2018 (AC1006 to AC1032), ASCII or binary; END writes the changed values\n"
      "back into that file, every other byte kept.\n"
      "\n"
      "--list, --get and --set do the same from a script, on any number of drawings\n"
      "or on talvex.dat, without the screen. Exit status: 0; 1 when a file could not\n"
      "be read or written; 2 for a bad option, name or value, and then nothing is\n"
      "written.\n",
      &watch, &drawing, &batch);
  if (answered >= 0) return answered;
  if (batch.action != pc::BatchOptions::Action::None) return RunBatch(RequestOf(batch));
  if (watch.given) return WatchFolder(watch.folder);
  if (!drawing.empty()) {
    // Read before the terminal is taken, so a refused file costs the user no screen.
    const std::string refusal = OpenDrawing(drawing);
    if (!refusal.empty()) {
      std::fprintf(stderr, "talvex: %s\n", refusal.c_str());
      return 1;
    }
  }
  return RunTalvexOnTerminal();
}
