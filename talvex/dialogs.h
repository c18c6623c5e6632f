// The dialogs of the options menu: the confirmation box for QUIT and END, the subject
// index, and the HELP and INFO boxes.
#pragma once

#include <cstdint>
#include <string>

// Shows `message` with the buttons Okay (choice 1) and Cancel (choice 2), starting on the
// caller's choice, until Enter; `choice` receives the button then chosen.
void CONFIRMBOX(const std::string& message, int16_t& choice);
// The subject index; a chosen subject makes its variable's row current.
void SHOWINDEX();
void HELPBOX();
void INFOBOX();

// The subject chosen last in the index, 0 after Esc or before the first use.
extern int16_t IndexChoice;

// The seven lines of product information in the INFO box, 28 characters each.
extern const char* const InfoLines[7];

// Back to the state at program start (tests).
void ResetDialogs();
