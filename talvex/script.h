// WRITESCRIPT: the AutoLISP update script $$$.lsp that sets every changed variable when
// AutoCAD loads it, skipping any value AutoCAD refuses.
#pragma once

#include <string>

// The whole script for the row tables as they stand, CR LF after every line: the head,
// one numbered setting block for each changed variable row whose value can be written,
// and the tail. Reads the row tables and changes nothing.
//
// Numeric and point values get a "0" before every period that follows no digit. A value
// of a numeric or point type is written only when it is not empty and holds nothing but
// the characters AllowedCharacters gives for its type; any other such value, and every
// "RO" row or row of an unknown type, is left out without using up a block number, so
// no value can change what the script does beyond setting its own variable. A text
// ("S") value that is one well-formed AutoLISP string is written as it stands; any other
// is written as the string that holds it.
std::string ScriptText();

// A number as AutoLISP reads it: a "0" before every period that follows no digit, so .5
// becomes 0.5 and -.5 -0.5.
std::string NormaliseNumber(const std::string& value);

// Writes ScriptText() to $$$.lsp in the current directory: to a new file beside it first,
// then renamed over it, so an existing $$$.lsp (or a link by that name) is replaced whole
// and an interrupted write leaves the old one, if any, as it was. A replaced regular file's
// mode is kept. On failure the new file is removed and FatalError says why, e.g.
// "$$$.lsp: No space left on device".
//
// Where the folder refuses a new file (EACCES, EPERM) but holds a regular $$$.lsp the user
// may write, that file is truncated, written and synced in place. The signals that end or
// stop the program wait until it is complete; a write that fails halfway leaves it empty
// and FatalError says why. Without such a file the folder's refusal is the error.
void WRITESCRIPT();
