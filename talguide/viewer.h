// TALGUIDE's viewer: the opening slide, the page loop with its keys, and the way out.
#pragma once

// Runs the viewer on the current PC (pc::machine()) until Esc; returns the exit code, 0.
int TALGUIDE();
