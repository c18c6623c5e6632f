// WIND_REZ: the window module of the kit. Windows that open over the screen and close
// without a trace, the kit's settings and variables, the current window, the divider, the
// one-line message box and the error sound.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// The window the kit's pop-ups open in: the message box and the input window.
constexpr int16_t PopupWindow = 21;

// The kit variables, shared by the kit's modules.
struct KitVariablesBlock {
  int16_t CurrentWindow = -1;
  int16_t PreviousWindow = -1;
  int16_t PopupKind = 0;
  int16_t KitStarted = 0;
  int16_t SoundMode = 0;
  int16_t InverseHot = 0;
  int16_t PositionMarker = 0;
  int16_t DateFormat = 1;
};

extern KitVariablesBlock KitVariables;

void InitWindows(const int16_t& fast_video, const int16_t& sound, const int16_t& shadow_colour,
                 const int16_t& inverse_hot, const int16_t& decimal_point,
                 const int16_t& position_marker, const int16_t& date_format);
// `row` and `column` receive the placed corner while a pop-up is opening.
void OpenWindow(const int16_t& window, const std::string& title, int16_t& row, int16_t& column,
                const int16_t& width, const int16_t& height, const int16_t& colour,
                const int16_t& style);
void CloseWindow(const int16_t& window, const int16_t& free);
void FreeWindow(const int16_t& window);
void SelectWindow(const int16_t& window);
// A `line` other than 0 and 2 is set to 1 in the caller's variable.
void DrawSeparator(const int16_t& row, int16_t& line);
void MessageBox(const std::string& text, const std::string& keys, std::string& answer,
                int16_t& row, int16_t& column, const int16_t& colour, const int16_t& style);
void ErrorSound();

// Back to the state at program start (tests).
void ResetWindowKit();
// The kit, its save areas and every service under it back to program start (tests).
void ResetWindows();

}  // namespace kit
