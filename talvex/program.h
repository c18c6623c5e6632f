// TALVEX as a whole: start-up, the main screen, the main loop and its two exits.
#pragma once

#include <cstdint>
#include <string>

// The kit's numbers of the windows of the main screen and the dialogs.
constexpr int16_t DialogWindow = 10;  // the confirmation box and the HELP and INFO boxes
constexpr int16_t VariablesWindow = 15;
constexpr int16_t HelpWindow = 16;
constexpr int16_t IndexWindow = HelpWindow;  // the INDEX dialog takes the help window's number

// The row picked last (0 after Esc in the list) and the row current at the start of the
// loop's pass.
extern int16_t CurrentRow;
extern int16_t PreviousRow;

// Refreshes the current variable and value fields of the status section.
void SHOWSTATUS();

// Runs TALVEX on the current machine until QUIT or END and returns the exit code: 0, or 1
// after a file error, whose one-line message is put in `message` for the caller to print
// once the terminal is given back. The clock, the mouse and the screen are restored on
// every way out; a console that closes is passed on after that.
int RunTalvex(std::string& message);

// Back to the state at program start, every module of the program included (tests).
void ResetTalvex();

// The text of the bottom line, from column 22.
extern const char* const BannerText;
