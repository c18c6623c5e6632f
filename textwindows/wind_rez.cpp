// WIND_REZ: the kit variables, opening and closing windows over the screen, the current
// window, the divider, the one-line message box and the error sound. The cells are drawn by
// the window drawing services; the saved screen areas belong to MEMSEG.
#include "textwindows/wind_rez.h"

#include <algorithm>
#include <string_view>

#include "pc/cp437.h"
#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/keys.h"
#include "services/lineedit.h"
#include "services/reset.h"
#include "services/windraw.h"
#include "services/winparams.h"
#include "textwindows/kit_rules.h"
#include "textwindows/memseg.h"

namespace kit {

KitVariablesBlock KitVariables;

namespace {

// A style code is accepted when its digits, followed by "*", stand in this text.
constexpr std::string_view AcceptedStyles = "140*141*142*130*131*132*120*121*122*110*111*112*100*101*102*";

// A print position beyond any text: nothing is highlighted.
constexpr int16_t NoHighlight = 81;

constexpr int16_t FirstSavedWindow = 1;
constexpr int16_t LastWindow = 22;

bool style_accepted(int16_t style) {
  if (style < 0) return false;
  const std::string digits = std::to_string(style) + "*";
  return AcceptedStyles.find(digits) != std::string_view::npos;
}

// The frame lines a window was drawn with: a code that is not accepted was drawn with a
// blank border, whatever its last digit says.
int16_t frame_lines(int16_t style) { return style_accepted(style) ? kit::modulo(style, 10) : int16_t{0}; }

// The kit's tables hold numbers 0 to 22 only; any other number names no window.
bool known_window(int16_t window) { return window >= 0 && window <= LastWindow; }

}  // namespace

void InitWindows(const int16_t& fast_video, const int16_t& sound, const int16_t& shadow_colour,
                 const int16_t& inverse_hot, const int16_t& decimal_point,
                 const int16_t& position_marker, const int16_t& date_format) {
  KitVariablesBlock& kit = KitVariables;
  if (kit.KitStarted == 0) {
    SaveArea(0, -1);
    kit.KitStarted = 1;
    kit.CurrentWindow = -1;
  }
  WindowParams.WinDirect = fast_video;
  FieldParams.FldDirect = fast_video;
  kit.SoundMode = sound;
  WindowParams.ShadowAttr = kit::modulo(shadow_colour, 128);
  kit.InverseHot = inverse_hot;
  FieldParams.DecimalChar = decimal_point != 0 ? int16_t{46} : int16_t{44};
  kit.PositionMarker = position_marker != 0 ? int16_t{1} : int16_t{0};
  kit.DateFormat = (date_format >= 1 && date_format <= 5) ? date_format : int16_t{1};
}

void OpenWindow(const int16_t& window, const std::string& title, int16_t& row, int16_t& column,
                const int16_t& width, const int16_t& height, const int16_t& colour,
                const int16_t& style) {
  WindowParamsBlock& p = WindowParams;
  KitVariablesBlock& kit = KitVariables;

  p.WinStatus = 1;
  p.WinFrameCode = style;
  p.WinAttr = colour;
  p.WinTitled = 0;
  p.FrameStyle = 0;
  p.ShadowPos = 0;
  if (style_accepted(style)) {
    p.WinTitled = style > 99 ? int16_t{1} : int16_t{0};
    p.FrameStyle = kit::modulo(style, 10);
    p.ShadowPos = static_cast<int16_t>(kit::modulo(style, 100) / 10);
  }
  kit.PreviousWindow = kit.CurrentWindow;
  if (kit.PopupKind > 2 && style == 0) p.WinStatus = 2;

  // A request that does not fit goes no further than the placing: its save box would lie
  // partly beyond the screen. Nothing is saved, drawn or recorded, the current window
  // stays, and the status code stays in WinStatus for the caller.
  if (window >= FirstSavedWindow && window <= LastWindow) {
    p.WinIndex = window;
    p.AreaTop = row;
    p.AreaLeft = column;
    p.AreaWidth = width;
    p.AreaHeight = height;
    WINPLACE();
  } else {
    p.WinStatus = 4;
  }
  if (p.WinStatus != 1 && p.WinStatus != 2) {
    p.WinTitled = 0;
    p.FrameStyle = 0;
    p.ShadowPos = 0;
    return;
  }

  SaveArea(window, 1);
  WINDRAW();

  std::string_view shown = title;
  int16_t title_column = 1;
  if (!shown.empty() && shown.front() == '@') {
    shown.remove_prefix(1);
    title_column = 100;
  }
  int16_t title_row = 0;
  int shown_length = width - 2;

  kit.CurrentWindow = window;

  if (p.WinTitled == 1) {
    int16_t line = p.FrameStyle;
    DrawSeparator(0, line);
    p.WinTitled = 0;
    title_row = -1;
  }

  if (kit.PopupKind > 2) {
    if (height == 1) {
      title_column = 0;
      shown_length = width;
    } else {
      p.WinAttr = static_cast<int16_t>(p.WinAttr & 127);
    }
    if (height == 3) {
      title_row = 1;
      title_column = 2;
    }
    row = p.PlacedTop;
    column = p.PlacedLeft;
  }

  shown = shown.substr(0, static_cast<std::size_t>(std::max(0, shown_length)));
  p.HotKeyPos = NoHighlight;
  WINPRINT(shown, title_row, title_column);

  p.FrameStyle = 0;
  p.ShadowPos = 0;
}

void CloseWindow(const int16_t& window, const int16_t& free) {
  if (!known_window(window)) return;
  SaveArea(window, 0);
  if (free != 0) FreeWindow(window);
}

void FreeWindow(const int16_t& window) {
  if (!known_window(window)) return;
  KitVariablesBlock& kit = KitVariables;
  SaveArea(window, 2);
  if (kit.PopupKind > 0) {
    kit.CurrentWindow = kit.PreviousWindow;
    if (kit.CurrentWindow != -1) SelectWindow(kit.CurrentWindow);
    kit.PopupKind = 0;
  }
  if (window == kit.CurrentWindow) kit.CurrentWindow = -1;
}

void SelectWindow(const int16_t& window) {
  if (!known_window(window)) return;
  WindowParams.WinIndex = window;
  WINSELECT();
  KitVariables.CurrentWindow = window;
}

void DrawSeparator(const int16_t& row, int16_t& line) {
  if (line != 0 && line != 2) line = 1;
  // Left end, line, right end, by the frame lines (rows) and the line asked for (columns).
  static constexpr unsigned char Ends[3][3][3] = {
      {{' ', ' ', ' '}, {' ', 0xC4, ' '}, {' ', 0xCD, ' '}},
      {{0xB3, ' ', 0xB3}, {0xC3, 0xC4, 0xB4}, {0xC6, 0xCD, 0xB5}},
      {{0xBA, ' ', 0xBA}, {0xC7, 0xC4, 0xB6}, {0xCC, 0xCD, 0xB9}},
  };
  const auto& pick = Ends[frame_lines(WindowParams.WinFrameCode)][line];
  const int inner = std::max(0, WindowParams.WinWidth - 2);
  // Built anew each time in a buffer whose room is kept.
  static std::string divider;
  divider.assign(1, static_cast<char>(pick[0]));
  divider.append(static_cast<std::size_t>(inner), static_cast<char>(pick[1]));
  divider.push_back(static_cast<char>(pick[2]));
  WindowParams.HotKeyPos = NoHighlight;
  WINPRINT(divider, row, 0);
}

void MessageBox(const std::string& text, const std::string& keys, std::string& answer,
                int16_t& row, int16_t& column, const int16_t& colour, const int16_t& style) {
  KitVariablesBlock& kit = KitVariables;
  const int16_t mouse_mode = WindowParams.MouseMode;
  WindowParams.MouseMode = 2;

  // Longer than a row, the text could not be shown anyway; the cap keeps the width a
  // 16-bit number that the placing refuses.
  const auto length = static_cast<int16_t>(std::min<std::size_t>(text.size(), 200));
  const int16_t height = style == 0 ? int16_t{1} : int16_t{3};
  const int16_t width = style == 0 ? length : static_cast<int16_t>(length + 4);

  kit.PopupKind = 4;
  OpenWindow(PopupWindow, text, row, column, width, height, kit::modulo(colour, 255), style);
  ErrorSound();

  const std::string wanted = pc::upper_case(keys);
  for (;;) {
    const char c = pc::upper_case(static_cast<char>(GETKEY() & 0xFF));
    answer.assign(1, c);
    if (c == pc::key::Esc) break;
    if (keys.empty()) {
      answer.clear();
      break;
    }
    if (c != 0 && wanted.find(c) != std::string::npos) break;
  }

  CloseWindow(PopupWindow, 1);
  WindowParams.MouseMode = mouse_mode;
}

void ErrorSound() {
  switch (KitVariables.SoundMode) {
    case 1:
      pc::machine().tone(1200, 0.07);
      break;
    case 2:
      pc::machine().bell();
      break;
    default:
      break;
  }
}

void ResetWindowKit() { KitVariables = KitVariablesBlock{}; }

void ResetWindows() {
  ResetWindowKit();
  SaveArea(0, -1);
  ResetServices();
}

}  // namespace kit
