// talvex --watch: the host side of TALH, for AutoCAD in a PC emulator with TALVEX on the
// host. It waits in the drawing's folder for TALH's request (a new talvex.dat, then TALH's
// placeholder $$$.lsp), runs TALVEX there full screen, says in one line how it ended, and
// waits again.
#pragma once

#include <string>

// Serves TALH's requests in `folder` until Ctrl-C, which ends the wait with 0; returns 1
// when the folder or the terminal cannot be used. Between runs the terminal is the user's,
// in the state it was found in; a run ended by a signal ends the process as TALVEX alone
// does. A talvex.dat that cannot be read is reported by its run and waited past.
int WatchFolder(const std::string& folder);

// TALVEX on the terminal, as the program runs it and as each of the watch's requests does:
// the exit status, a file error's one line printed once the terminal is given back.
int RunTalvexOnTerminal();
