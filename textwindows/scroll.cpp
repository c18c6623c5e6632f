// SCROLL: the pick list. It shows a list of texts in the current window, one item a row,
// moves a selection bar by keyboard and mouse, and returns the item picked. Nothing of it
// outlives a call but the screen.
#include "textwindows/scroll.h"

#include <algorithm>

#include "pc/cp437.h"
#include "pc/keycodes.h"
#include "services/keys.h"
#include "services/listcolours.h"
#include "services/windraw.h"
#include "services/winparams.h"
#include "textwindows/wind_rez.h"

namespace kit {

namespace {

using pc::key::Enter;
using pc::key::Esc;
using pc::key::Tab;

class List {
 public:
  List(std::span<const std::string> items, int count, int rows)
      : items_(items), count_(count), rows_(rows), window_attr_(WindowParams.WinAttr) {}

  bool fits() const { return count_ <= rows_; }

  // Item `first` on row 1 and those after it below, as far as there are rows and items.
  void view_from(int first) {
    for (int row = 1; row <= rows_ && first + row - 1 <= count_; ++row) write_row(row, first + row - 1, false);
  }

  // The first item after `after` whose hot letter is `letter`; 0 for none. No wrap.
  int search(int after, int letter) const {
    for (int k = after + 1; k <= count_; ++k) {
      if (hot_letter(k) == letter) return k;
    }
    return 0;
  }

  // One blank for the marker column, the item, blanks to the inner width; the first
  // character of the item takes the hot colour.
  void write_row(int row, int item, bool bar) {
    WindowParamsBlock& p = WindowParams;
    const auto inner = static_cast<std::size_t>(std::max(0, p.WinWidth - 2));
    std::string& text = row_text_;
    text.assign(1, ' ');
    text.append(items_[static_cast<std::size_t>(item)]);
    text.resize(inner, ' ');
    p.WinAttr = bar ? ListColours.BarAttr : ListColours.RowAttr;
    p.HiliteAttr = bar ? ListColours.BarHotAttr : ListColours.RowHotAttr;
    p.HotKeyPos = 2;
    WINPRINT(text, static_cast<int16_t>(row), 1);
    p.WinAttr = window_attr_;
  }

 private:
  std::span<const std::string> items_;
  int count_;
  int rows_;
  int16_t window_attr_;
  // An empty item has no hot letter; 0 is no key that searches.
  int hot_letter(int item) const {
    const std::string& text = items_[static_cast<std::size_t>(item)];
    return text.empty() ? 0 : static_cast<unsigned char>(pc::upper_case(text.front()));
  }

  std::string row_text_;  // the row being written, its room kept from row to row
};

}  // namespace

void PickList(std::span<const std::string> items, const int16_t& count, const std::string& options,
              int16_t& choice, const int16_t& hot_colour) {
  (void)options;  // no option letters are defined
  ListColours.ListInverseHot = KitVariables.InverseHot;
  ListColours.ListAttr = WindowParams.WinAttr;
  ListColours.ListHotAttr = hot_colour;
  LISTCOLOURS();

  const int rows = WindowParams.WinHeight - 2;
  // Items beyond the caller's array are not there to show.
  const int available = items.empty() ? 0 : static_cast<int>(std::min<std::size_t>(items.size() - 1, 32767));
  const int n = std::min<int>(count, available);
  // Nothing to pick, or no row to show it on: the list ends as if left with Esc.
  if (n < 1 || rows < 1) {
    choice = 0;
    return;
  }
  List list(items, n, rows);

  if (choice < 1 || choice > n) choice = 1;
  int i = choice;
  int r = 0;
  if (list.fits()) {
    list.view_from(1);
    r = choice;
  } else {
    list.view_from(std::max(1, choice - rows + 1));
    r = std::min(static_cast<int>(choice), rows);
  }
  list.write_row(r, i, true);

  for (;;) {
    const uint16_t key = GETKEY();
    const bool from_mouse = WindowParams.KeyFromMouse == 1;
    int s = 0;
    switch (key) {
      case pc::key::Down:
        if (i < n) {
          s = 1;
        } else if (from_mouse) {
          continue;
        } else if (list.fits()) {
          s = 1 - i;
        }
        break;
      case pc::key::Up:
        if (i > 1) {
          s = -1;
        } else if (from_mouse) {
          continue;
        } else if (list.fits()) {
          s = n - i;
        }
        break;
      case pc::key::PgDn:
        s = i < n ? 2 * rows - r : 0;
        break;
      case pc::key::PgUp:
        s = i > 1 ? -(rows + r - 1) : 0;
        break;
      case pc::key::End:
        s = n - i;
        break;
      case pc::key::Home:
        s = 1 - i;
        break;
      case Enter:
        choice = static_cast<int16_t>(i);
        return;
      case Esc:
        choice = 0;
        return;
      case Tab:
        break;
      default:
        if (key >= 1 && key <= 255) {
          const int found = list.search(i, static_cast<unsigned char>(pc::upper_case(static_cast<char>(key))));
          if (found != 0) s = found - i;
        }
        break;
    }

    if (s == 0) {
      if (n != 1) ErrorSound();
      continue;
    }

    list.write_row(r, i, false);
    i = std::clamp(i + s, 1, n);
    const int moved = r + s;
    if (moved >= 1 && moved <= rows) {
      r = moved;
    } else if (moved < 1) {
      list.view_from(i);
      r = 1;
    } else {
      const int first = std::max(1, i - rows + 1);
      list.view_from(first);
      r = i - first + 1;
    }
    list.write_row(r, i, true);
  }
}

}  // namespace kit
