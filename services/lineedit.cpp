// FieldParams, FIELDFORMAT and EDITFIELD. There is no text buffer while editing: every
// insertion and deletion moves the character bytes of the field's cells on the screen.
#include "services/lineedit.h"

#include <algorithm>
#include <cstddef>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/keys.h"

FieldParamsBlock FieldParams;

void ResetFieldParams() { FieldParams = FieldParamsBlock{}; }

void FIELDFORMAT(const std::string& format_code) {
  if (format_code == "A" || format_code == "a") {
    FieldParams.FldType = 0;
    FieldParams.CaseMode = 0;
  }
}

namespace {

constexpr uint8_t Blank = 32;
constexpr uint16_t InsertShape = 0x0607;
constexpr uint16_t OverwriteShape = 0x0107;

// The field's cells in video memory, each byte access paced by the horizontal retrace when
// the editor writes through the colour adapter without FldDirect.
class FieldCells {
 public:
  FieldCells(uint8_t* memory, std::size_t offset, bool paced) : memory_(memory), offset_(offset), paced_(paced) {}

  uint8_t character(int cell) {
    uint8_t value = 0;
    access([&] { value = memory_[offset_ + static_cast<std::size_t>(cell) * 2]; });
    return value;
  }
  void set_character(int cell, uint8_t value) {
    access([&] { memory_[offset_ + static_cast<std::size_t>(cell) * 2] = value; });
  }
  void set_attribute(int cell, uint8_t value) {
    access([&] { memory_[offset_ + static_cast<std::size_t>(cell) * 2 + 1] = value; });
  }

 private:
  template <class Access>
  void access(Access&& touch) {
    if (!paced_) {
      touch();
      return;
    }
    // Interrupts stay off only from the wait to the byte, so a tick runs between bytes.
    pc::Machine& m = pc::machine();
    m.cli();
    m.wait_horizontal_retraces(0);
    m.wait_horizontal_retraces(1);
    touch();
    m.sti();
  }

  uint8_t* memory_;
  std::size_t offset_;
  bool paced_;
};

class LineEditor {
 public:
  LineEditor(FieldCells& cells, const std::string& allowed) : cells_(cells), allowed_(allowed) {}

  void start(const std::string& initial) {
    const int length = FieldParams.FldLen;
    const auto attribute = static_cast<uint8_t>(FieldParams.FldAttr);
    for (int i = 0; i < length; ++i) cells_.set_attribute(i, attribute);
    const int shown = static_cast<int>(std::min<std::size_t>(initial.size(), static_cast<std::size_t>(length)));
    for (int i = 0; i < shown; ++i) cells_.set_character(i, static_cast<uint8_t>(initial[static_cast<std::size_t>(i)]));
    for (int i = shown; i < length; ++i) cells_.set_character(i, Blank);
    FieldParams.TextLen = static_cast<int16_t>(shown);
    position_ = 0;
    set_mode(true);
    place_cursor();
  }

  // Acts on one key; false when the key ends editing.
  bool act(uint16_t key) {
    const auto character = static_cast<uint8_t>(key & 0xFF);
    if (character == 0 && holds_a_longer_value()) {
      // Del and Ins would edit the shown start in place: the caller says how to change it.
      // Right and End would only lead there; they stay where they are, so that the pointer
      // drifting right over the field, which reaches here as Right, changes nothing.
      if (key == pc::key::Del || key == pc::key::Ins) {
        FieldParams.ExitCode = ExitLongerValue;
        return false;
      }
      if (key == pc::key::Right || key == pc::key::End) return true;
    }
    if (character != 0) {
      act_on_character(character);
      return character != pc::key::Enter && character != pc::key::Esc;
    }
    switch (key) {
      case pc::key::Left:
        if (position_ > 0) --position_;
        break;
      case pc::key::Right:
        if (position_ < FieldParams.TextLen) {
          ++position_;
          first_key_ = false;
        }
        break;
      case pc::key::Del:
        if (position_ < FieldParams.TextLen) {
          --FieldParams.TextLen;
          delete_at(position_);
          first_key_ = false;
        }
        break;
      case pc::key::Ins:
        set_mode(!insert_mode_);
        first_key_ = false;
        break;
      case pc::key::Home:
        position_ = 0;
        break;
      case pc::key::End:
        position_ = FieldParams.TextLen;
        first_key_ = false;
        break;
      default:
        break;
    }
    place_cursor();
    return true;
  }

  void copy_out(std::string& buffer) {
    const auto length = static_cast<std::size_t>(FieldParams.TextLen);
    if (buffer.size() < length) buffer.resize(length, ' ');
    for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(cells_.character(static_cast<int>(i)));
  }

 private:
  // The field still shows the start of a value longer than itself, untouched: it can only be
  // kept or replaced whole.
  bool holds_a_longer_value() const { return FieldParams.FldMore != 0 && first_key_ && FieldParams.TextLen != 0; }

  void act_on_character(uint8_t character) {
    switch (character) {
      case pc::key::Enter:
        return;
      case pc::key::Esc:
        FieldParams.ExitCode = pc::key::Esc;
        return;
      case pc::key::Backspace:
        if (position_ > 0) {
          --position_;
          --FieldParams.TextLen;
          delete_at(position_);
        }
        break;
      case pc::key::CtrlE:
        if (FieldParams.TextLen > 0) {
          blank_text();
          position_ = 0;
          set_mode(true);
        }
        break;
      case pc::key::CtrlBackspace:
        break;
      default:
        if (character == Blank && first_key_) {
          blank_text();
          position_ = 0;
          first_key_ = false;
        } else if (character >= 14) {
          enter(character);
        }
        break;
    }
    place_cursor();
  }

  void enter(uint8_t character) {
    if (!allowed_.empty() && allowed_.find(static_cast<char>(character)) == std::string::npos) return;
    // The first character typed replaces the old value, unless a cursor key came first.
    if (first_key_ && position_ == 0 && FieldParams.TextLen > 0) blank_text();
    first_key_ = false;
    const int length = FieldParams.FldLen;
    if (insert_mode_) {
      if (FieldParams.TextLen >= length) return;
      FieldParams.TextEdited = 1;
      for (int i = FieldParams.TextLen; i > position_; --i) cells_.set_character(i, cells_.character(i - 1));
      cells_.set_character(position_, character);
      ++FieldParams.TextLen;
      ++position_;
    } else {
      if (position_ >= length) return;
      FieldParams.TextEdited = 1;
      cells_.set_character(position_, character);
      ++position_;
      if (position_ > FieldParams.TextLen) FieldParams.TextLen = static_cast<int16_t>(position_);
    }
  }

  // TextLen has already been shortened: the cell at the new end is the one to blank.
  void delete_at(int cell) {
    FieldParams.TextEdited = 1;
    for (int i = cell; i < FieldParams.TextLen; ++i) cells_.set_character(i, cells_.character(i + 1));
    cells_.set_character(FieldParams.TextLen, Blank);
  }

  void blank_text() {
    if (FieldParams.TextLen > 0) FieldParams.TextEdited = 1;
    for (int i = 0; i < FieldParams.TextLen; ++i) cells_.set_character(i, Blank);
    FieldParams.TextLen = 0;
  }

  void set_mode(bool insert) {
    insert_mode_ = insert;
    pc::machine().set_cursor_shape(insert ? InsertShape : OverwriteShape);
  }

  void place_cursor() {
    const int row = FieldParams.FldRow - 1;
    const int column = FieldParams.FldCol + position_ - 1;
    pc::machine().set_cursor_position(static_cast<uint16_t>(((row & 0xFF) << 8) | (column & 0xFF)));
  }

  FieldCells& cells_;
  const std::string& allowed_;
  int position_ = 0;
  bool insert_mode_ = true;
  bool first_key_ = true;
};

}  // namespace

void EDITFIELD(const std::string& initial, std::string& buffer, const std::string& allowed) {
  pc::Machine& m = pc::machine();
  FieldParams.ExitCode = 0;
  FieldParams.TextEdited = 0;

  const pc::BiosData& bios = m.bios();
  const bool monochrome = (bios.equipment & 0x30) == 0x30;
  uint8_t* memory = m.segment(monochrome ? pc::MonoSegment : pc::ColourSegment);
  const long offset = ((static_cast<long>(FieldParams.FldRow) - 1) * bios.columns + FieldParams.FldCol - 1) * 2;
  const long end = offset + static_cast<long>(FieldParams.FldLen) * 2;
  // A field outside the adapter's memory would write into whatever lies beyond it: it is
  // not edited, and the caller sees the edit as abandoned.
  if (FieldParams.FldLen < 1 || offset < 0 || end > static_cast<long>(pc::Machine::SegmentBytes)) {
    FieldParams.TextLen = 0;
    FieldParams.ExitCode = pc::key::Esc;
    return;
  }

  FieldCells cells(memory, static_cast<std::size_t>(offset), !monochrome && FieldParams.FldDirect == 0);
  LineEditor editor(cells, allowed);
  editor.start(initial);
  while (editor.act(GETKEY())) {
  }
  editor.copy_out(buffer);
}
