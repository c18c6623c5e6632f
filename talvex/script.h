// WRITESCRIPT: the AutoLISP update script $$$.lsp that sets every changed variable when
// AutoCAD loads it, skipping any value AutoCAD refuses.
#pragma once

#include <string>

// The update script, by the name the loader loads.
inline constexpr const char* ScriptFile = "$$$.lsp";

// The whole script for the row tables as they stand, CR LF after every line: the head,
// one numbered setting block for each changed variable row whose value can be written,
// and the tail. Reads the row tables and changes nothing.
//
// Numeric and point values are written in the form AutoLISP reads as their kind: integers
// without leading zeros, reals always with a digit on both sides of the period (5 as 5.0,
// -.5 as -0.5), points as quoted lists of such reals. A value of a numeric or point type is
// written only when it holds nothing but the characters AllowedCharacters gives for its
// type and has that form: an integer of 0 ... 32767, a real within a double's range, a
// point of two or three reals. Any other such value, and every
// "RO" row or row of an unknown type, is left out without using up a block number, so
// no value can change what the script does beyond setting its own variable. A text
// ("S") value that is one well-formed AutoLISP string is written as it stands; any other
// is written as the string that holds it.
std::string ScriptText();

// Writes ScriptText() to $$$.lsp in the current directory, onto an existing $$$.lsp of any
// case (the newest where there are several, pc::dos_name) and under that name, creating
// $$$.lsp only where there is none: to a file without a name first (O_TMPFILE), linked in
// under the script's name once complete, so that nothing stays behind beside it whatever
// ends the program; where the file system cannot do that, to a named file beside it,
// renamed over it. An existing script (or a link by that name) is replaced whole, and a
// write that fails leaves the old one, if any, as it was. A replaced regular file's
// permission bits are kept, never a set-user-ID, set-group-ID or sticky bit; where the file
// system holds no modes (FAT), the mode is left to it. On failure FatalError says why, e.g.
// "$$$.lsp: No space left on device".
//
// Where the folder refuses a new file or the removal of the old one (EACCES, EPERM: a
// read-only folder, another user's $$$.lsp in a sticky one) but holds a regular $$$.lsp the
// user may write, that file is truncated, written and synced in place. The signals that end
// or stop the program wait until it is complete; a write that fails halfway leaves it empty
// and FatalError says why. Without such a file the folder's refusal is the error.
//
// Where the run started on TALH's placeholder and it is no longer there as it was
// (HandOffLost), nothing is written and FatalError says so. Once written,
// HandOff.script_written is set.
void WRITESCRIPT();
