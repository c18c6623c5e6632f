// The resident clock: its tick handler, the settings and state held with the handler, and
// the installed flag, row and column held with the program.
#include "services/clock.h"

#include <array>
#include <cstddef>

#include "pc/machine.h"

namespace {

constexpr uint8_t TimerVector = 0x1C;
constexpr int TextLength = 10;
using ClockCells = std::array<char, TextLength>;
constexpr ClockCells InitialText{'0', '0', ':', '0', '0', ':', '0', '0', 'x', 'm'};

// What the handler reads at interrupt time; it needs nothing else of the program.
struct HandlerData {
  uint8_t interval = 0;
  uint8_t countdown = 0;
  uint8_t attribute = 0;
  uint16_t video_segment = pc::ColourSegment;
  uint16_t video_offset = 0;
  pc::InterruptVector previous{};
  ClockCells text = InitialText;
};

struct ProgramData {
  uint8_t row = 0;
  uint8_t column = 0;
  bool installed = false;
};

HandlerData Handler;
ProgramData Clock;

void put_two_digits(ClockCells& text, std::size_t at, int value) {
  text[at] = static_cast<char>('0' + value / 10);
  text[at + 1] = static_cast<char>('0' + value % 10);
}

// The computation in half ticks: 32771 make an hour, 546 a minute and 9 a second. As
// 546 / 9 exceeds 60, the seconds can reach 60 and carry, and the carry can reach 24 hours.
void compose(uint32_t tick_count, ClockCells& text) {
  const uint32_t half_ticks = (tick_count & 0xFFFFFF) / 2;
  uint32_t hours = half_ticks / 32771;
  const uint32_t rest = half_ticks % 32771;
  uint32_t minutes = rest / 546;
  uint32_t seconds = (rest % 546) / 9;
  while (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  put_two_digits(text, 6, static_cast<int>(seconds));
  while (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  put_two_digits(text, 3, static_cast<int>(minutes));
  if (hours >= 24) hours = 0;
  text[8] = 'a';
  if (hours >= 12) {
    text[8] = 'p';
    if (hours > 12) hours -= 12;
  }
  if (hours == 0) hours = 12;
  text[9] = 'm';
  put_two_digits(text, 0, static_cast<int>(hours));
  if (text[0] == '0') text[0] = ' ';
}

// Writes the cells byte by byte, skipping any that would fall outside the adapter's memory.
void write_cells(uint8_t* memory, uint16_t offset, const ClockCells& characters,
                 uint8_t attribute) {
  for (int i = 0; i < TextLength; ++i) {
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(i) * 2;
    if (at + 1 >= pc::Machine::SegmentBytes) return;
    memory[at] = static_cast<uint8_t>(characters[static_cast<std::size_t>(i)]);
    memory[at + 1] = attribute;
  }
}

void tick_handler(void* context) {
  HandlerData& data = *static_cast<HandlerData*>(context);
  if (--data.countdown != 0) {
    data.previous();
    return;
  }
  pc::Machine& m = pc::machine();
  compose(m.tick_count(), data.text);
  write_cells(m.segment(data.video_segment), data.video_offset, data.text, data.attribute);
  data.countdown = data.interval;
  data.previous();
}

}  // namespace

void CLOCKSET(const int16_t& hours_24, const int16_t& show_seconds, const int16_t& interval,
              const int16_t& row, const int16_t& column, const int16_t& attribute,
              const int16_t& fast) {
  (void)hours_24;
  (void)show_seconds;
  (void)fast;
  Handler.interval = static_cast<uint8_t>(interval & 0xFF);
  Handler.attribute = static_cast<uint8_t>(attribute & 0xFF);
  Clock.row = static_cast<uint8_t>(row & 0xFF);
  Clock.column = static_cast<uint8_t>(column & 0xFF);
}

void CLOCKSWITCH(const int16_t& on) {
  pc::Machine& m = pc::machine();
  const pc::BiosData& bios = m.bios();
  if (on != 0) {
    if (Clock.installed) return;
    Handler.video_offset = static_cast<uint16_t>(bios.columns * 2 * (Clock.row - 1) + 2 * (Clock.column - 1) +
                                                 bios.page_offset);
    Handler.video_segment =
        ((bios.crtc_port + 6) & 0xFF) == 0xDA ? pc::ColourSegment : pc::MonoSegment;
    Handler.countdown = 1;
    // No tick may see half a vector.
    m.cli();
    Handler.previous = m.get_vector(TimerVector);
    m.set_vector(TimerVector, pc::InterruptVector{tick_handler, &Handler});
    m.sti();
    Clock.installed = true;
    return;
  }
  if (!Clock.installed) return;
  Clock.installed = false;
  m.cli();
  m.set_vector(TimerVector, Handler.previous);
  m.sti();
  ClockCells blanks{};
  blanks.fill(' ');
  write_cells(m.segment(Handler.video_segment), Handler.video_offset, blanks, Handler.attribute);
}

std::string ClockText(uint32_t tick_count) {
  ClockCells text = InitialText;
  compose(tick_count, text);
  return std::string(text.begin(), text.end());
}

void ResetClock() {
  Handler = HandlerData{};
  Clock = ProgramData{};
}
