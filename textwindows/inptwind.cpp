// INPTWIND: the one-field input window. A titled pop-up with the caption in its title bar
// and an edit field below the divider; the line editor edits the value in place, and the
// window goes away again with the screen beneath restored.
#include "textwindows/inptwind.h"

#include <algorithm>
#include <string>

#include "pc/cp437.h"
#include "pc/keycodes.h"
#include "services/lineedit.h"
#include "services/video.h"
#include "services/windraw.h"
#include "services/winparams.h"
#include "textwindows/kit_rules.h"
#include "textwindows/wind_rez.h"

namespace kit {

namespace {

constexpr int16_t Height = 5;
// The arrow right (code page 437's 26) in the blank column after the field.
constexpr char MoreFollows = '\x1A';

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// (whole + half / 2), a half going to the even neighbour.
int16_t half_to_even(int whole, int half) {
  const int twice = 2 * whole + half;
  if (twice % 2 == 0) return static_cast<int16_t>(twice / 2);
  const int below = (twice - 1) / 2;
  return static_cast<int16_t>(below % 2 == 0 ? below : below + 1);
}

}  // namespace

void InputWindow(const std::string& caption, const std::string& mode, const int16_t& row,
                 const int16_t& column, const int16_t& length, const int16_t& colour,
                 const std::string& allowed, std::string& value, int16_t& accepted,
                 const int16_t& style) {
  FieldParamsBlock& f = FieldParams;
  // A field without a cell cannot be edited; the value stays as it is, as after Esc.
  if (length < 1) {
    accepted = InputLeft;
    return;
  }
  accepted = InputEntered;
  const std::string format = pc::upper_case(mode);

  const int window_colour = kit::modulo(colour, 1000);
  const int w = window_colour & 127;
  f.FldLen = length;
  f.FldAttr = static_cast<int16_t>(w);
  FIELDFORMAT(format);

  KitVariables.PopupKind = 3;

  const int caption_length = static_cast<int>(std::min<std::size_t>(caption.size(), 200));
  const int extra = caption_length > length ? caption_length - length : 0;
  const auto width = static_cast<int16_t>(length + extra + 4);

  int16_t r = row;
  int16_t c = column;
  OpenWindow(PopupWindow, caption, r, c, width, Height, static_cast<int16_t>(window_colour & 255), style);
  // A window that does not fit has no field on the screen to edit.
  if (WindowParams.WinStatus != 0) {
    accepted = InputLeft;
    CloseWindow(PopupWindow, 1);
    return;
  }

  f.FldRow = static_cast<int16_t>(r + 3);
  f.FldCol = half_to_even(c + 2, extra);
  f.FldAttr = static_cast<int16_t>((w & 7) * 16 + (w & 112) / 16 + (colour > 999 ? 8 : 0));

  SAVECURSOR();

  // Only what the user changes may change: the value goes back as it came after Esc, after
  // Enter on a field no key has changed, and when a key would edit a value longer than
  // the field in part. Such a value shows its start, and a mark after the field says
  // that more follows; a new text typed replaces it whole.
  const std::string given = value;
  std::string shown = trimmed(value);
  const bool longer = shown.size() > static_cast<std::size_t>(length);
  if (longer) {
    shown.resize(static_cast<std::size_t>(length));
    WINPRINT(std::string(1, MoreFollows), static_cast<int16_t>(f.FldRow - WindowParams.WinTop),
             static_cast<int16_t>(f.FldCol + length - WindowParams.WinLeft));
  }
  f.FldMore = longer ? 1 : 0;

  std::string buffer(static_cast<std::size_t>(length) + 10, ' ');
  EDITFIELD(shown, buffer, allowed);
  f.FldMore = 0;

  if (f.ExitCode == ExitLongerValue) {
    value = given;
    accepted = InputLongerValue;
  } else if (f.ExitCode == pc::key::Esc || f.TextEdited == 0) {
    value = given;
    accepted = InputLeft;
  } else {
    const auto typed = static_cast<std::size_t>(std::max<int16_t>(f.TextLen, 0));
    value = trimmed(buffer.substr(0, std::min(typed, buffer.size())));
  }

  RESTCURSOR();
  CloseWindow(PopupWindow, 1);
}

}  // namespace kit
