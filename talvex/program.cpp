// Start-up in its fixed order, the main screen, the main loop with its ordered tests, and
// the exits. Every way out removes the clock and switches the mouse off before the
// terminal is given back.
#include "talvex/program.h"

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/clock.h"
#include "services/keys.h"
#include "services/video.h"
#include "talvex/catalogue.h"
#include "talvex/dialogs.h"
#include "talvex/drawing.h"
#include "talvex/editvalue.h"
#include "talvex/fatal.h"
#include "talvex/handoff.h"
#include "talvex/helppanel.h"
#include "talvex/layout.h"
#include "talvex/palette.h"
#include "talvex/script.h"
#include "talvex/textout.h"
#include "talvex/values.h"
#include "textwindows/scroll.h"
#include "textwindows/wind_rez.h"

int16_t CurrentRow = 1;
int16_t PreviousRow = 0;

const char* const BannerText = " Pick a variable for its help, twice to change it ";

namespace {

enum class Pass { Continue, Quit, End };

std::string Line(char left, char middle_mark, char right, char fill) {
  std::string s(80, fill);
  s[0] = left;
  s[25] = middle_mark;
  s[79] = right;
  return s;
}

int16_t ClearedAttribute() {
  int16_t attribute = 0;
  MAKEATTR(Palette.cleared.foreground, Palette.cleared.background, attribute);
  return attribute;
}

void ClearScreen() { WIPESCREEN(ClearedAttribute()); }

void DrawMainScreen() {
  const std::string rule(80, '\xC4');
  WriteAt(1, 1, Palette.rule, rule);
  WriteAt(1, 31, Palette.title, " TALVEN 1.2");
  WriteAt(25, 1, Palette.rule, rule);
  WriteAt(25, 22, Palette.title, BannerText);
  WriteAt(2, 1, Palette.status_frame, Line('\xC9', '\xD1', '\xBB', '\xCD'));
  WriteAt(3, 1, Palette.status_frame,
          "\xBA   Date :               \xB3   Current Variable :                                \xBA");
  WriteAt(4, 1, Palette.status_frame,
          "\xBA   Time :               \xB3      Current Value :                                \xBA");
  WriteAt(5, 1, Palette.status_frame, Line('\xC8', '\xCF', '\xBC', '\xCD'));
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

void WriteDate() {
  const pc::Machine::Date d = pc::machine().dos_date();
  const std::string year = TwoDigits(d.year / 100) + TwoDigits(d.year % 100);
  WriteAt(layout::DateField.row, layout::DateField.column, Palette.status_text, TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + year);
}

// The time of day in the status section, after "Time :".
void StartClock() {
  int16_t attribute = 0;
  MAKEATTR(Palette.clock.foreground, Palette.clock.background, attribute);
  const int16_t hours_24 = 0, show_seconds = 1, interval = 18, fast = 1;
  CLOCKSET(hours_24, show_seconds, interval, layout::ClockField.row, layout::ClockField.column, attribute, fast);
  CLOCKSWITCH(1);
}

void OpenMainWindows() {
  int16_t row = layout::HelpBox.top;
  int16_t column = layout::HelpBox.left;
  kit::OpenWindow(HelpWindow, std::string(29, ' ') + "Help", row, column, layout::HelpBox.width, layout::HelpBox.height,
                  Palette.help_window, 102);
  row = layout::ListBox.top;
  column = layout::ListBox.left;
  kit::OpenWindow(VariablesWindow, "   Variables", row, column, layout::ListBox.width, layout::ListBox.height,
                  Palette.variables_window, 102);
}

void StartUp() {
  ResetTables();
  CurrentRow = 1;
  PreviousRow = 0;
  pc::machine().set_video_mode(pc::machine().monochrome() ? 7 : 3);
  ClearScreen();
  MOUSEMODE(1);
  MOUSEKEYS(pc::key::Enter, pc::key::Esc);
  DrawMainScreen();
  WriteDate();
  StartClock();
  const int16_t fast_video = 1, sound = 0, shadow_colour = 8, inverse_hot = 1, decimal_point = 1;
  const int16_t position_marker = 0, date_format = 1;
  kit::InitWindows(fast_video, sound, shadow_colour, inverse_hot, decimal_point, position_marker, date_format);
  if (DrawingIsOpen()) {
    LOADDRAWING();
  } else {
    NoteHandOff();
    LOADVALUES();
  }
  OpenMainWindows();
  if (DrawingIsOpen()) SHOWDRAWINGNOTE();
}

// Every way out but a closed terminal: the clock off first, so no late tick writes over
// the wipe, then the blank light grey screen, then the mouse off. QUIT also homes and
// hides the cursor; END and an error leave it.
void LeaveScreen(bool home_and_hide_cursor) {
  CLOCKSWITCH(0);
  if (home_and_hide_cursor) {
    pc::machine().set_cursor_position(0x0000);
    pc::machine().set_cursor_shape(pc::Machine::HiddenCursor);
  }
  ClearScreen();
  MOUSEMODE(0);
}

bool Confirmed(const std::string& message) {
  int16_t choice = 1;
  CONFIRMBOX(message, choice);
  return choice == 1;
}

Pass OnePass() {
  if (CurrentRow != PreviousRow) PreviousRow = CurrentRow;
  pc::machine().key_flush();
  kit::SelectWindow(VariablesWindow);
  kit::PickList(RowName, LastRow, "", CurrentRow, 0);
  pc::machine().key_flush();

  if (CurrentRow == IndexRow) SHOWINDEX();
  if (CurrentRow == QuitRow && Confirmed("About to abandon changes")) return Pass::Quit;
  if (CurrentRow == HelpRow) HELPBOX();
  if (CurrentRow == InfoRow) INFOBOX();
  if (CurrentRow == EndRow && DrawingIsReadOnly()) {
    NOTHINGTOSAVE();
  } else if (CurrentRow == EndRow && Confirmed(DrawingIsOpen() ? SaveQuestion() : "Okay to save changes ?")) {
    // A drawing that could not be written keeps the edits on screen, to QUIT or try again.
    if (!DrawingIsOpen()) {
      WRITESCRIPT();
      return Pass::End;
    }
    if (SAVEDRAWING()) return Pass::End;
  }
  if (CurrentRow == PreviousRow && CurrentRow >= FirstVariableRow) {
    if (!EDITVALUE(CurrentRow)) return Pass::Continue;
  }
  SHOWSTATUS();
  if (CurrentRow >= FirstVariableRow) SHOWHELP(CurrentRow);
  if (CurrentRow < FirstVariableRow) CurrentRow = PreviousRow;
  SHOWSTATUS();
  return Pass::Continue;
}

}  // namespace

void SHOWSTATUS() {
  if (CurrentRow < FirstVariableRow) return;
  using layout::NameField, layout::ValueField;
  WriteAt(NameField.row, NameField.column, Palette.status_frame, Blanks(NameField.width));
  WriteAt(NameField.row, NameField.column, Palette.status_text, std::string_view(RowName[CurrentRow]).substr(0, NameField.width));
  WriteAt(ValueField.row, ValueField.column, Palette.status_frame, Blanks(ValueField.width));
  // A longer value is cut at the field's end, so the frame stays whole.
  WriteAt(ValueField.row, ValueField.column, Palette.status_text,
          std::string_view(RowValue[CurrentRow]).substr(0, ValueField.width));
}

int RunTalvex(std::string& message) {
  try {
    StartUp();
    for (;;) {
      const Pass pass = OnePass();
      if (pass != Pass::Continue) {
        LeaveScreen(pass == Pass::Quit);
        return 0;
      }
    }
  } catch (const FatalError& error) {
    LeaveScreen(false);
    message = error.what();
    return 1;
  } catch (const pc::ConsoleClosed&) {
    CLOCKSWITCH(0);
    MOUSEMODE(0);
    throw;
  }
}

void ResetTalvex() {
  CurrentRow = 1;
  PreviousRow = 0;
  ResetTables();
  ResetHandOff();
  CloseDrawing();
  ResetDialogs();
  ResetHelpPanel();
  ResetTextOut();
  kit::ResetWindows();
}
