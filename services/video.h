// Video attribute and cursor services: colour numbers to attribute bytes, the paced
// blinds wipe of the whole text screen, and the one saved hardware cursor that brackets
// an edit.
#pragma once

#include <cstdint>

// foreground 0-31 (16-31: blinking), background 0-15; only those bits are looked at.
void MAKEATTR(const int16_t& foreground, const int16_t& background, int16_t& attribute);
// Every cell of page 0 becomes a blank in the low byte of `attribute`, paced by the
// horizontal retrace so that the user sees the blinds close.
void WIPESCREEN(const int16_t& attribute);
// Remembers the cursor position and shape of page 0; a second call replaces the first.
void SAVECURSOR();
// Sets the remembered shape, then the remembered position, on page 0.
void RESTCURSOR();

// The saved cursor back to its state at program start: both words 0 (tests).
void ResetSavedCursor();
