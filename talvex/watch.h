// talvex --watch: the host side of TALH, for AutoCAD in a PC emulator with TALVEX on the
// host. It waits in AutoCAD's current directory for TALH's request (a new talvex.dat, then TALH's
// placeholder $$$.lsp), runs TALVEX there full screen, says in one line how it ended, and
// waits again.
#pragma once

#include <string>

// Serves TALH's requests in `folder` until Ctrl-C, which ends the wait with 0; returns 1
// after one line on standard error when the folder or the terminal cannot be used: an
// empty name, a folder that cannot be entered or listed, one another watch already serves.
// A folder that is removed or moved away is waited for by its name and served again once
// a folder has it. Between runs the terminal is the user's, in the state it was found in;
// a run ended by a signal ends the process as TALVEX alone does. Each run serves the
// request it read its values beside, and its line says what it did and whether AutoCAD
// still waits for Return; a talvex.dat that cannot be read is reported by its run and
// waited past.
int WatchFolder(const std::string& folder);

// TALVEX on the terminal, as the program runs it and as each of the watch's requests does:
// the exit status, a file error's one line printed once the terminal is given back.
int RunTalvexOnTerminal();
