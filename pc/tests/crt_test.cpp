// The CRT's timing in whole numbers against the rates themselves, microsecond by
// microsecond: the status each microsecond shows, and where the next line, retrace and
// frame begin, near time 0, a day on and decades on.
#include <gtest/gtest.h>

#include <vector>

#include "pc/crt.h"

namespace {

// The status from the rates in exact rationals: `us` x 31469 millionths of a line since
// time 0; bit 0 in the last fifth of a line and in lines 400 to 448 of a frame, bit 3 there.
__extension__ typedef __int128 Wide;

uint8_t status_by_rates(int64_t us) {
  const Wide position = static_cast<Wide>(us) * 31469;
  const auto line = static_cast<int64_t>(position / 1000000);
  const auto part = static_cast<int64_t>(position % 1000000);
  const bool vertical = line % 449 >= 400;
  return static_cast<uint8_t>((vertical || part >= 800000 ? 0x01 : 0) | (vertical ? 0x08 : 0));
}

bool starts(int64_t us, uint8_t bit) {
  return (status_by_rates(us) & bit) != 0 && (us == 0 || (status_by_rates(us - 1) & bit) == 0);
}

// Every microsecond of [from, to): its status, and the times the model gives from it
// against the ones found by walking on from it.
void CheckFrom(int64_t from, int64_t to) {
  int64_t next_picture = -1;
  int64_t next_vertical = -1;
  int64_t horizontal[5] = {-1, -1, -1, -1, -1};
  // Walks back from the end so that each time is the one found last.
  const int64_t reach = to + 40000;
  std::vector<uint8_t> status(static_cast<size_t>(reach - from));
  for (int64_t t = from; t < reach; ++t) status[static_cast<size_t>(t - from)] = status_by_rates(t);
  auto at = [&](int64_t t) { return status[static_cast<size_t>(t - from)]; };
  for (int64_t t = reach - 1; t >= from; --t) {
    const bool starts_horizontal = (at(t) & 0x01) != 0 && t > from && (at(t - 1) & 0x01) == 0;
    const bool starts_vertical = (at(t) & 0x08) != 0 && t > from && (at(t - 1) & 0x08) == 0;
    if ((at(t) & 0x01) == 0) next_picture = t;
    if (starts_vertical) next_vertical = t;
    if (starts_horizontal) {
      for (int n = 4; n > 0; --n) horizontal[n] = horizontal[n - 1];
      horizontal[0] = t;
    }
    if (t >= to || t == from) continue;
    ASSERT_EQ(pc::crt::status_at(t), at(t)) << "at " << t;
    ASSERT_EQ(pc::crt::picture_from(t), next_picture) << "at " << t;
    ASSERT_EQ(pc::crt::vertical_retrace_from(t), next_vertical) << "at " << t;
    for (int n = 1; n <= 4; ++n) ASSERT_EQ(pc::crt::horizontal_retrace_from(t, n), horizontal[n - 1]) << "at " << t << " n " << n;
  }
}

TEST(Crt, TimesFollowTheRatesMicrosecondByMicrosecond) {
  CheckFrom(0, 40000);
  // Around times whose fraction of a line is exactly four fifths, one in every second: the
  // retrace begins there.
  CheckFrom(200000 - 20000, 200000 + 20000);
  CheckFrom(4200000 - 20000, 4200000 + 20000);
  // A day on, and 30 years on: no product leaves 64 bits.
  CheckFrom(86400000000, 86400040000);
  CheckFrom(946080000000000, 946080000040000);
}

TEST(Crt, LinesAndFramesComeAtTheRealRates) {
  // In 70 whole frames, 400 lines each show their own horizontal retrace; 70 frames in the
  // first second, 31469 lines.
  const int64_t frames_end = pc::crt::line_start_us(70 * 449);
  int64_t lines = 0;
  int64_t frames = 0;
  for (int64_t us = 1; us < frames_end; ++us) {
    lines += starts(us, 0x01) ? 1 : 0;
    if (us < 1000000) frames += starts(us, 0x08) ? 1 : 0;
  }
  EXPECT_EQ(lines, 70 * 400);
  EXPECT_EQ(frames, 70);
  EXPECT_EQ(pc::crt::line_at(1000000), 31469);
  EXPECT_EQ(pc::crt::frame_at(frames_end), 70);
}

TEST(Crt, TheFrameAfterOneIsTheNextVerticalRetraceNotSeenYet) {
  const int64_t retrace = pc::crt::vertical_retrace_us(3);
  // In frame 3's retrace: at once if frame 3 was not seen, else frame 4's.
  EXPECT_EQ(pc::crt::retrace_of_frame_after(retrace + 100, 2), retrace + 100);
  EXPECT_EQ(pc::crt::retrace_of_frame_after(retrace + 100, 3), pc::crt::vertical_retrace_us(4));
  // Before frame 3's retrace, its start.
  EXPECT_EQ(pc::crt::retrace_of_frame_after(retrace - 100, 2), retrace);
  EXPECT_EQ(pc::crt::retrace_of_frame_after(retrace - 100, -1), retrace);
}

}  // namespace
