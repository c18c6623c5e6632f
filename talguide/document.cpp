// The text of the built-in documentation and the padding each line carries. The line
// positions matter: the viewer's page arithmetic and the opening slide take them as given
// (the slide is paced by the length of line 1).
#include "talguide/document.h"

#include <array>
#include <cstdlib>

namespace {

// A line shorter than its width is padded with blanks; AsWritten lines keep their length.
constexpr std::size_t AsWritten = 0;

struct SourceLine {
  std::size_t width;
  std::string text;
};

std::array<std::string, DocLineCount> build_document() {
  const std::array<SourceLine, DocLineCount> source = {{
      {73, "Talven 1.2 documentation **"},  // 1
      {73, "The system variables of AutoCAD Release 11/386, explained and edited"},  // 2
      {73, ""},  // 3
      {73, "AutoCAD Release 11 keeps more than one hundred system variables. They"},  // 4
      {73, "decide how the drawing editor works, from the snap and the grid to the"},  // 5
      {73, "look of every dimension, and they confuse many users. TALVEN explains"},  // 6
      {73, "each system variable, the dimensioning variables included, shows the"},  // 7
      {73, "value it has in the current drawing and lets you change it there and"},  // 8
      {73, "then, without looking anything up in the manuals."},  // 9
      {72, ""},  // 10
      {72, "INSTALLATION"},  // 11
      {72, "Copy TAL.LSP and TALVEX.EXE to the AutoCAD directory, then change two"},  // 12
      {72, "of AutoCAD's files, ACAD.PGP and ACAD.LSP, as shown below."},  // 13
      {72, "Add the following to ACAD.LSP:"},  // 14
      {72, ""},  // 15
      {73, "(DEFUN C:TAL()(LOAD \"path/TAL\"))"},  // 16
      {72, std::string(20, ' ') + "\xC0\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xD9"},  // 17
      {72, std::string(24, ' ') + "\xB3"},  // 18
      {72, std::string(24, ' ') + "\xC0\xC4\xC4\xC4\xC4\xC4 UPDATE THIS TO INCLUDE THE PATH TO WHERE"},  // 19
      {72, std::string(31, ' ') + "THE LISP ROUTINE IS LOCATED. USE FORWARD"},  // 20
      {72, std::string(31, ' ') + "SLASHES (/) INSTEAD OF BACKSLASHES (\\)."},  // 21
      {72, ""},  // 22
      {72, "If ACAD.LSP is protected or cannot be changed, start the program at"},  // 23
      {72, "the AutoCAD command prompt by typing (LOAD \"path/TAL\")."},  // 24
      {AsWritten, "Add the following line to your ACAD.PGP file:"},  // 25
      {AsWritten, ""},  // 26
      {AsWritten, "TALVEX,TALVEX,127000,,4"},  // 27
      {AsWritten, ""},  // 28
      {AsWritten, "Note: this entry assumes that TALVEX.EXE lies in a directory on the"},  // 29
      {AsWritten, "DOS search path. If it does not, either add that directory to the"},  // 30
      {AsWritten, "PATH statement in AUTOEXEC.BAT or move TALVEX.EXE to a directory"},  // 31
      {AsWritten, "that is already on the path."},  // 32
      {AsWritten, ""},  // 33
      {72, "USING TALVEN"},  // 34
      {72, "At the AutoCAD command prompt type TAL and press Return. AutoCAD flips"},  // 35
      {72, "to its text screen and TALVEX comes up. Its screen has three sections."},  // 36
      {72, ""},  // 37
      {72, "1. The status section, at the top of the screen, shows the time, the"},  // 38
      {72, "   date, the name of the current variable and the value it has in the"},  // 39
      {72, "   drawing."},  // 40
      {72, ""},  // 41
      {72, "2. The list of variables, on the right of the screen. Most of the"},  // 42
      {72, "   system variables of Release 11 are in the list, and some of them"},  // 43
      {72, "   are read-only: their values are shown but cannot be changed."},  // 44
      {72, "   To get help for a variable, move the highlight bar to it with the"},  // 45
      {72, "   arrow keys or the mouse, then press Return or the first mouse"},  // 46
      {72, "   button."},  // 47
      {72, "3. The help panel, on the left of the screen, shows the help for the"},  // 48
      {72, "   variable picked last."},  // 49
      {72, ""},  // 50
      {72, "CHANGING A VALUE"},  // 51
      {72, "Pick the variable a second time, or double-click it with the mouse. An"},  // 52
      {72, "editing window opens in the middle of the screen with the existing"},  // 53
      {72, "value as the default. It stays until a legal value has been entered."},  // 54
      {72, "Press Return to finish."},  // 55
      {72, ""},  // 56
      {72, "THE OPTIONS MENU"},  // 57
      {72, "The options stand at the top of the variable list and are picked like"},  // 58
      {72, "a variable. HELP shows a help screen, which any key clears. QUIT"},  // 59
      {72, "leaves without saving the changes. END leaves and has the changed"},  // 60
      {72, "variables updated when AutoCAD is re-entered. INFO shows a window of"},  // 61
      {72, "information about the program."},  // 62
      {72, ""},  // 63
      {72, "THE INDEX"},  // 64
      {72, "Pick INDEX from the options menu, find the subject you want in the"},  // 65
      {72, "index and pick it. The index takes you to the matching variable, ready"},  // 66
      {72, "for help or a change."},  // 67
      {72, ""},  // 68
      {72, "REQUIREMENTS"},  // 69
      {72, "TALVEN needs AutoCAD Release 11/386. It works with a colour or a"},  // 70
      {72, "monochrome display, and with a mouse when a mouse driver is loaded."},  // 71
  }};
  std::array<std::string, DocLineCount> lines;
  for (std::size_t i = 0; i < source.size(); ++i) {
    lines[i] = source[i].text;
    // A text longer than its width would push the slide and the page past column 76.
    if (source[i].width != AsWritten && lines[i].size() > source[i].width) std::abort();
    if (lines[i].size() < source[i].width) lines[i].resize(source[i].width, ' ');
  }
  return lines;
}

}  // namespace

const std::string& DOCLINE(int16_t number) {
  static const std::array<std::string, DocLineCount> document = build_document();
  if (number < 1 || number > DocLineCount) std::abort();
  return document[static_cast<std::size_t>(number - 1)];
}
