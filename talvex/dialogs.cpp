// The dialogs of the options menu. They read the keyboard through the BIOS; only the
// index, being a pick list, takes the mouse too.
#include "talvex/dialogs.h"

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "talvex/layout.h"
#include "talvex/palette.h"
#include "talvex/program.h"
#include "talvex/textout.h"
#include "textwindows/scroll.h"
#include "textwindows/wind_rez.h"

int16_t IndexChoice = 0;

const char* const InfoLines[7] = {
    "TALVEN 1.2 is distributed   ",
    "free of charge, source and  ",
    "all, by the people who made ",
    "it: the TALVEN team.        ",
    "Written for AutoCAD Release ",
    "11/386. This version is of  ",
    "5 May 1992.                 ",
};

namespace {


void OpenDialog(int16_t window, const std::string& title, int16_t row, int16_t column,
                int16_t width, int16_t height, int16_t colour, int16_t style) {
  kit::OpenWindow(window, title, row, column, width, height, colour, style);
}

void CloseDialog() { kit::CloseWindow(DialogWindow, 1); }

void WaitForAnyKey() { pc::machine().key_read(); }

}  // namespace

void CONFIRMBOX(const std::string& message, int16_t& choice) {
  using layout::CancelButton, layout::ConfirmBox, layout::OkayButton;
  OpenDialog(DialogWindow, "", ConfirmBox.top, ConfirmBox.left, ConfirmBox.width, ConfirmBox.height, Palette.dialog, 22);
  WriteAt(layout::ConfirmMessageRow, layout::ConfirmMessageCentre - static_cast<int>(message.size() / 2), Palette.dialog,
          message);
  for (;;) {
    WriteAt(OkayButton.row, OkayButton.column, choice == 1 ? Palette.dialog : Palette.dialog_button, "< Okay >");
    WriteAt(CancelButton.row, CancelButton.column, choice == 2 ? Palette.dialog : Palette.dialog_button, "< Cancel >");
    const uint16_t key = pc::machine().key_read();
    if (key == pc::key::Enter) break;
    if (key == pc::key::Right || key == pc::key::Left || key == pc::key::Up || key == pc::key::Down ||
        key == pc::key::Tab) {
      choice = choice == 1 ? 2 : 1;
    }
  }
  CloseDialog();
}

void SHOWINDEX() {
  OpenDialog(IndexWindow, " TALVEN INDEX   \x07   <Esc> = Exit   \x07   <Enter> = Select", 5, 10, 61, 15,
             Palette.dialog, 122);
  kit::PickList(IndexSubject, SubjectCount, "", IndexChoice, 0);
  kit::CloseWindow(IndexWindow, 0);
  for (int16_t row = 1; row <= LastRow; ++row) {
    if (RowName[row] == IndexTarget[IndexChoice]) CurrentRow = row;
  }
}

void HELPBOX() {
  static const char* const lines[13] = {
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 HELP \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
      "                            ",
      "Use the  arrow  keys (\x18\x19) to",
      "select the variable  to set.",
      "Help for the  variable  will",
      "automatically appear  in the",
      "help screen.                ",
      nullptr,
      "Pick the variable  twice  to",
      "access the  editing  screen.",
      "Use END to save the  changes",
      "and exit.  Use QUIT to aban-",
      "don the changes and exit.   ",
  };
  OpenDialog(DialogWindow, "", 5, 25, 32, 17, Palette.note, 22);
  for (int i = 0; i < 13; ++i) {
    if (lines[i] != nullptr) WriteAt(6 + i, 27, Palette.note, lines[i]);
  }
  WriteAt(20, 27, Palette.press_any_key, "PRESS  ANY  KEY  TO CONTINUE");
  WaitForAnyKey();
  CloseDialog();
}

void INFOBOX() {
  OpenDialog(DialogWindow, "", 7, 25, 32, 13, Palette.note, 22);
  WriteAt(8, 27, Palette.note,
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 INFO \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  WriteAt(9, 27, Palette.note, "                            ");
  for (int i = 0; i < 7; ++i) WriteAt(10 + i, 27, Palette.note, InfoLines[i]);
  WriteAt(18, 27, Palette.press_any_key, "PRESS  ANY  KEY  TO CONTINUE");
  WaitForAnyKey();
  CloseDialog();
}

void ResetDialogs() { IndexChoice = 0; }
