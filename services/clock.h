// The resident clock: a handler on the timer-tick vector (1Ch) that writes the time of day,
// computed from the BIOS tick count, into ten cells of video memory every few ticks, and
// CLOCKSET and CLOCKSWITCH, which configure, install and remove it.
#pragma once

#include <cstdint>
#include <string>

// Stores the settings. Only what this system passes is offered: a 12-hour clock with
// seconds, written straight into video memory; the three flags are accepted and not read.
// interval, row, column and attribute are read as their low bytes.
void CLOCKSET(const int16_t& hours_24, const int16_t& show_seconds, const int16_t& interval,
              const int16_t& row, const int16_t& column, const int16_t& attribute,
              const int16_t& fast);
// Nonzero installs the handler (the first redraw comes with the next tick); 0 removes it,
// puts the vector found at installation back and blanks the clock's cells in its
// attribute. Installing or removing twice does nothing the second time.
void CLOCKSWITCH(const int16_t& on);

// The ten characters the handler writes for a tick count since midnight, e.g. " 1:05:30pm".
std::string ClockText(uint32_t tick_count);

// Back to the state at program start (tests): not installed, nothing configured.
void ResetClock();
