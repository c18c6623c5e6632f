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
    // 449 lines a frame, the last 49 of them its vertical retrace.
    EXPECT_EQ(status.line / 449, status.frame) << "at " << t;
    EXPECT_EQ(status.line % 449 >= 400, status.vertical_retrace) << "at " << t;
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

// The changes of a bit as read_crt_flips() gives them from a reading against the spans walked
// one by one from the same time: where the last one is and what is read there, how many changes of the value come up to it, and
// that no vertical retrace begins before it. Counts into `served` the times it gave any.
void CheckFlips(int64_t from, int64_t to, int64_t step, int64_t& served) {
  for (int64_t us = from; us < to; us += step) {
    for (const uint8_t bit : {uint8_t{0x01}, uint8_t{0x08}}) {
      // Bit 3 changes once before the vertical retrace begins, however many are asked for.
      for (const int64_t most : {1, 2, 7}) {
        if (bit == 0x08 && most > 2) continue;
        pc::CrtStatus status = pc::crt_status(us);
        pc::CrtFlips flips;
        pc::read_crt_flips(status, bit, most, flips);
        ASSERT_LE(flips.flips, most);
        if (flips.flips == 0) continue;
        ++served;
        int64_t at = us;
        int64_t seen = 0;
        int64_t changes = 0;
        while (seen < flips.flips) {
          ASSERT_FALSE(status.vertical_retrace) << "at " << us;
          const uint8_t before = status.value & bit;
          at = status.until_us;
          status = pc::crt_status(at);
          ++changes;
          if ((status.value & bit) != before) ++seen;
        }
        ASSERT_EQ(at, flips.at_us) << "at " << us << " bit " << int{bit};
        ASSERT_EQ(flips.status.value, status.value) << "at " << us;
        ASSERT_EQ(flips.status.until_us, status.until_us) << "at " << us;
        ASSERT_EQ(flips.status.frame, status.frame) << "at " << us;
        ASSERT_EQ(flips.status.line, status.line) << "at " << us;
        ASSERT_EQ(flips.status.vertical_retrace, status.vertical_retrace) << "at " << us;
        ASSERT_EQ(changes, flips.changes) << "at " << us << " bit " << int{bit};
      }
    }
  }
}

TEST(Crt, FlipsOfABitAreWhereTheSpansChangeIt) {
  int64_t served = 0;
  CheckFlips(0, 16000, 1, served);
  EXPECT_GT(served, 60000);
  // Around the first times whose fraction of a line is exactly four fifths.
  int ties = 0;
  for (int64_t t = 1; ties < 5; ++t) {
    if ((t * 31469) % 1000000 != 800000) continue;
    ++ties;
    CheckFlips(t - 100, t + 100, 1, served);
  }
  // Up to the end of the exact range, and none past it.
  served = 0;
  CheckFlips((int64_t{1} << 37) - 40000, (int64_t{1} << 37) + 100, 7, served);
  EXPECT_GT(served, 0);
}

}  // namespace
