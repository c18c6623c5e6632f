// Start-up in its fixed order, the main screen, the main loop with its ordered tests, and
// the exits. Every way out removes the clock and switches the mouse off before the
// terminal is given back.
#include "talvex/program.h"

#include "pc/machine.h"
#include "services/clock.h"
#include "services/keys.h"
#include "services/lineedit.h"
#include "services/listcolours.h"
#include "services/windraw.h"
#include "services/winparams.h"
#include "services/video.h"
#include "talvex/catalogue.h"
#include "talvex/dialogs.h"
#include "talvex/editvalue.h"
#include "talvex/fatal.h"
#include "talvex/helppanel.h"
#include "talvex/script.h"
#include "talvex/textout.h"
#include "talvex/values.h"
#include "windows/memseg.h"
#include "windows/scroll.h"
#include "windows/wind_rez.h"

int16_t CurrentRow = 1;
int16_t PreviousRow = 0;

const char* const BannerText = " Pick a variable for its help, twice to change it ";

namespace {

constexpr uint8_t YellowOnCyan = 0x3E;
constexpr uint8_t BlackOnCyan = 0x30;
constexpr uint8_t GreyOnRed = 0x47;
constexpr uint8_t YellowOnBlack = 0x0E;

constexpr int16_t HelpWindow = 16;
constexpr int16_t VariablesWindow = 15;

enum class Pass { Continue, Quit, End };

std::string Line(char left, char middle_mark, char right, char fill) {
  std::string s(80, fill);
  s[0] = left;
  s[25] = middle_mark;
  s[79] = right;
  return s;
}

void ClearScreen() {
  int16_t attribute = 0;
  MAKEATTR(7, 0, attribute);
  WIPESCREEN(attribute);
}

void DrawMainScreen() {
  const std::string rule(80, '\xC4');
  WriteAt(1, 1, YellowOnCyan, rule);
  WriteAt(1, 31, BlackOnCyan, " TALVEN 1.2");
  WriteAt(25, 1, YellowOnCyan, rule);
  WriteAt(25, 22, BlackOnCyan, BannerText);
  WriteAt(2, 1, GreyOnRed, Line('\xC9', '\xD1', '\xBB', '\xCD'));
  WriteAt(3, 1, GreyOnRed,
          "\xBA   Date :               \xB3   Current Variable :                                \xBA");
  WriteAt(4, 1, GreyOnRed,
          "\xBA   Time :               \xB3      Current Value :                                \xBA");
  WriteAt(5, 1, GreyOnRed, Line('\xC8', '\xCF', '\xBC', '\xCD'));
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

void WriteDate() {
  const pc::Machine::Date d = pc::machine().dos_date();
  const std::string year = TwoDigits(d.year / 100) + TwoDigits(d.year % 100);
  WriteAt(3, 12, YellowOnBlack, TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + year);
}

void StartClock() {
  int16_t attribute = 0;
  MAKEATTR(14, 0, attribute);
  CLOCKSET(0, 1, 18, 4, 12, attribute, 1);
  CLOCKSWITCH(1);
}

void OpenMainWindows() {
  int16_t row = 6;
  int16_t column = 1;
  OpenWindow(HelpWindow, std::string(29, ' ') + "Help", row, column, 64, 19, 126, 102);
  row = 6;
  column = 65;
  OpenWindow(VariablesWindow, "   Variables", row, column, 16, 19, 31, 102);
}

void StartUp() {
  ResetTables();
  CurrentRow = 1;
  PreviousRow = 0;
  pc::machine().set_video_mode(pc::machine().monochrome() ? 7 : 3);
  ClearScreen();
  MOUSEMODE(1);
  MOUSEKEYS(13, 27);
  DrawMainScreen();
  WriteDate();
  StartClock();
  InitWindows(1, 0, 8, 1, 1, 0, 1);
  LOADVALUES();
  OpenMainWindows();
}

// Every way out but a closed terminal: the clock off first, so no late tick writes over
// the wipe, then the blank light grey screen, then the mouse off. QUIT also homes and
// hides the cursor; END and an error leave it.
void LeaveScreen(bool home_and_hide_cursor) {
  CLOCKSWITCH(0);
  int16_t attribute = 0;
  MAKEATTR(7, 0, attribute);
  if (home_and_hide_cursor) {
    pc::machine().set_cursor_position(0x0000);
    pc::machine().set_cursor_shape(0x2000);
  }
  WIPESCREEN(attribute);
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
  SelectWindow(VariablesWindow);
  PickList(RowName, LastRow, "", CurrentRow, 0);
  pc::machine().key_flush();

  if (CurrentRow == 2) SHOWINDEX();
  if (CurrentRow == 6 && Confirmed("About to abandon changes")) return Pass::Quit;
  if (CurrentRow == 4) HELPBOX();
  if (CurrentRow == 10) INFOBOX();
  if (CurrentRow == 8 && Confirmed("Okay to save changes ?")) {
    WRITESCRIPT();
    return Pass::End;
  }
  if (CurrentRow == PreviousRow && CurrentRow > 11) {
    if (!EDITVALUE(CurrentRow)) return Pass::Continue;
  }
  SHOWSTATUS();
  if (CurrentRow > 11) SHOWHELP(CurrentRow);
  if (CurrentRow < 12) CurrentRow = PreviousRow;
  SHOWSTATUS();
  return Pass::Continue;
}

}  // namespace

void SHOWSTATUS() {
  if (CurrentRow <= 11) return;
  WriteAt(3, 49, GreyOnRed, std::string(16, ' '));
  WriteAt(3, 49, YellowOnBlack, RowName[CurrentRow].substr(0, 16));
  WriteAt(4, 49, GreyOnRed, std::string(30, ' '));
  // A longer value is cut at column 78, so the frame stays whole.
  WriteAt(4, 49, YellowOnBlack, RowValue[CurrentRow].substr(0, 30));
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
    message = error.message;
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
  ResetDialogs();
  ResetHelpPanel();
  ResetTextOut();
  ResetWindowKit();
  SaveArea(0, -1);
  ResetWindowDrawing();
  ResetWindowParams();
  ResetListColours();
  ResetFieldParams();
  ResetKeys();
  ResetClock();
  ResetSavedCursor();
}
