// The CRT status in whole numbers against the same reading from the rates in floating
// point, microsecond by microsecond: every span's value and end, near time 0 and far from
// it, and where a line's fraction is exactly the start of its horizontal retrace.
#include <gtest/gtest.h>

#include "pc/crt.h"

namespace {

// Walks the spans from `from` until `to`, checking each microsecond.
void CheckSpans(int64_t from, int64_t to) {
  int64_t frames = 0;
  int64_t last_frame = -1;
  for (int64_t t = from; t < to;) {
    const pc::CrtStatus status = pc::crt_status(t);
    ASSERT_EQ(status.value, pc::crt_status_by_rates(t)) << "at " << t;
    ASSERT_GT(status.until_us, t);
    for (int64_t u = t + 1; u < status.until_us; ++u) ASSERT_EQ(pc::crt_status_by_rates(u), status.value) << "at " << u;
    ASSERT_NE(pc::crt_status_by_rates(status.until_us), status.value) << "at " << status.until_us;
    EXPECT_EQ(status.vertical_retrace, (status.value & 0x08) != 0);
    if (status.vertical_retrace && status.frame != last_frame) {
      ++frames;
      last_frame = status.frame;
    }
    t = status.until_us;
  }
  // 70 frames a second.
  EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(to - from) * 70.09e-6, 2.0);
}

TEST(Crt, SpansAgreeWithTheRatesMicrosecondByMicrosecond) {
  CheckSpans(0, 3000000);
  // A console clock of a day since boot, and the far side of the exact range.
  CheckSpans(86400000000, 86401000000);
  CheckSpans((int64_t{1} << 37) - 500000, (int64_t{1} << 37) + 500000);
}

TEST(Crt, AFractionOfExactlyFourFifthsIsAsTheRatesRoundIt) {
  // us x 31469 = n x 1000000 + 800000: one microsecond in every second.
  int checked = 0;
  for (int64_t t = 1; checked < 40 && t < 400000000; ++t) {
    if ((t * 31469) % 1000000 != 800000) continue;
    ++checked;
    EXPECT_EQ(pc::crt_status(t).value, pc::crt_status_by_rates(t)) << "at " << t;
    for (int64_t from = t - 40; from < t; ++from) {
      const pc::CrtStatus status = pc::crt_status(from);
      if (status.until_us > t) continue;
      // The span that ends at or before the tie ends where the rates change.
      EXPECT_NE(pc::crt_status_by_rates(status.until_us), status.value) << "from " << from;
      EXPECT_EQ(pc::crt_status_by_rates(status.until_us - 1), status.value) << "from " << from;
    }
  }
  EXPECT_EQ(checked, 40);
}

}  // namespace
