// The line editor: FieldParams, the block it shares with the input window, and FIELDFORMAT
// and EDITFIELD, which edit one field in place in video memory, the field's cells being
// the edit buffer.
#pragma once

#include <cstdint>
#include <string>

struct FieldParamsBlock {
  int16_t FldRow = 0;     // 1-based screen position of the field's first cell
  int16_t FldCol = 0;
  int16_t FldLen = 0;     // cells, and the longest text: 1-79
  int16_t FldAttr = 0;    // painted on every cell of the field when editing starts
  int16_t FldType = 0;    // 0: text field
  int16_t CaseMode = 0;   // 0: no case folding
  int16_t FldDirect = 0;  // nonzero: cells written at once; 0: each byte waits for a retrace
  int16_t FldMore = 0;    // nonzero: the initial text is the start of a longer value
  int16_t TextLen = 0;    // length of the text when editing ended
  int16_t TextEdited = 0; // 1 when a key changed the text, else 0
  int16_t ExitCode = 0;   // 0 after Enter, 27 after Esc, ExitLongerValue
  int16_t DecimalChar = 46;  // kept for the kit; nothing here reads it
};

extern FieldParamsBlock FieldParams;

// ExitCode when, with FldMore set, a key would have edited the shown start of the longer
// value in place (Del or Ins before any other change): that would drop the rest of it
// unseen. Right and End do nothing then, since they would only lead there. Typing a new
// text, Space first or Ctrl+E replace the value whole.
constexpr int16_t ExitLongerValue = 1;

// Back to the values at program start (tests).
void ResetFieldParams();

// With the code A (the only format): FldType = 0, CaseMode = 0. Any other code changes
// nothing.
void FIELDFORMAT(const std::string& format_code);

// Edits the field at FldRow/FldCol, FldLen cells, starting from `initial` (at most FldLen
// characters are used). On Enter or Esc copies the text into the first TextLen bytes of
// `buffer` (which is lengthened with blanks if it is shorter; later bytes keep what they
// held) and sets TextLen, TextEdited and ExitCode. An empty `allowed` admits every character.
void EDITFIELD(const std::string& initial, std::string& buffer, const std::string& allowed);
