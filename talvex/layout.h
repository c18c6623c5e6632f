// Where TALVEX's main screen and its confirmation box show what, in the screen's rows and
// columns from 1: named once for the program, the help panel, the dialogs, the tests and
// the fuzz and soak checker.
#pragma once

#include <cstdint>

namespace layout {

// A field of one row.
struct Field {
  int16_t row;
  int16_t column;
  int16_t width;
  constexpr int16_t last_column() const { return static_cast<int16_t>(column + width - 1); }
};

// A block of rows and columns.
struct Area {
  int16_t top;
  int16_t left;
  int16_t width;
  int16_t height;
  constexpr int16_t bottom() const { return static_cast<int16_t>(top + height - 1); }
  constexpr int16_t right() const { return static_cast<int16_t>(left + width - 1); }
  constexpr bool holds(int row, int column) const {
    return row >= top && row <= bottom() && column >= left && column <= right();
  }
};

// The status section, rows 2 to 5: after "Date :" and "Time :", and after "Current
// Variable :" and "Current Value :".
constexpr Field DateField{3, 12, 10};
constexpr Field ClockField{4, 12, 10};
constexpr Field NameField{3, 49, 16};
constexpr Field ValueField{4, 49, 30};

// The two windows below it, frame and title included.
constexpr Area HelpBox{6, 1, 64, 19};
constexpr Area ListBox{6, 65, 16, 19};

// The rows each writes inside its window: the help panel's 15 lines (each cleared one cell
// beyond its 60 characters), the list's 15 items.
constexpr Area HelpText{9, 3, 61, 15};
constexpr Area ListItems{9, 66, 14, 15};

// The confirmation box: its message centred on a row, its two buttons below.
constexpr Area ConfirmBox{10, 27, 30, 5};
constexpr int16_t ConfirmMessageRow = 11;
constexpr int16_t ConfirmMessageCentre = 42;
constexpr Field OkayButton{13, 31, 8};
constexpr Field CancelButton{13, 43, 10};

}  // namespace layout
