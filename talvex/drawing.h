// TALVEX on a drawing file (talvex DRAWING.dxf): the rows filled from the variables a DXF
// drawing of R10 to 2018 stores instead of from talvex.dat, and END writing the changed ones back
// into the file instead of the update script.
#pragma once

#include <string>
#include <vector>

struct DxfChange;

// Reads the drawing at `path` for the next run: "" when it can be opened, else the one line
// that says why not ("path: reason"), and then no drawing is open.
std::string OpenDrawing(const std::string& path);

// Whether a drawing is open, and the run works on it.
bool DrawingIsOpen();

// Start-up's filling of the row tables from the open drawing, in place of LOADVALUES:
// stored values in the editor's forms, "not in this file" for a HEADER variable it lacks
// (editable: it is added when set), "not stored in a drawing" for the variables that no
// drawing holds and "not in this release's drawings" for those its release dropped,
// read-only. Edits then start from and are checked against the file's forms.
void LOADDRAWING();

// Whether the open drawing may not be written: a one-line note at the start says why
// (SHOWDRAWINGNOTE), and END says that nothing can be written (NOTHINGTOSAVE).
bool DrawingIsReadOnly();
void SHOWDRAWINGNOTE();
void NOTHINGTOSAVE();

// What the help page of the variable on `row` would have wrong for the open drawing, in at
// most 60 characters: that its release no longer stores a variable the page calls saved in
// the drawing. Empty when the page holds as it is, and when no drawing is open.
std::string DrawingHelpNote(int16_t row);

// The rows END writes into a drawing: each changed row that is not read-only, with its
// value, in row order. The batch's --set on a drawing takes them the same way.
std::vector<DxfChange> ChangedDrawingRows();

// The END confirmation's question, naming the file.
std::string SaveQuestion();

// Writes the changed variables into the drawing. False, after a message box that says
// why, when it could not: the file changed since it was read, or the write failed; the
// file is then as it was and the edits stay.
bool SAVEDRAWING();

// No drawing open any more (tests, and the start of a run on talvex.dat).
void CloseDrawing();
