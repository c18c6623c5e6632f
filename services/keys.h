// Keys and mouse as one stream: GETKEY folds the mouse driver's buttons and motion into the
// keyboard's key codes; MOUSEKEYS and MOUSEMODE set what the mouse produces. The mouse
// variables themselves (MouseMode, KeyFromMouse) live in WindowParams.
#pragma once

#include <cstdint>

// Waits for one key and returns its code: a character (high byte 0), an extended key (low
// byte 0), a button code or an arrow made by the mouse. Sets WindowParams.KeyFromMouse.
uint16_t GETKEY();
// The low bytes become the codes of the left and the right button.
void MOUSEKEYS(const int16_t& left, const int16_t& right);
// WindowParams.MouseMode = mode; the driver is not touched.
void MOUSEMODE(const int16_t& mode);

// Back to the state at program start: button codes 13 and 27, mouse not yet detected.
void ResetKeys();
