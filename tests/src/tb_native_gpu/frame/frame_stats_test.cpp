// Frame statistics: the histogram's bucket bounds and the window's report.
#include <gtest/gtest.h>

#include "support/guest_bench.h"
#include "tb_native_gpu/frame/frame_stats.h"

namespace {

using namespace tb::native;

TEST(FrameStatsTest, BucketsIncludeTheirLowerBound) {
  // Most pairs sit on or just under a bound: 15.69 ms is still bucket 0, while 15.7 ms opens
  // bucket 1. The last bucket has no upper end, so 25.0 and 400.0 both land in 7.
  const std::pair<double, uint32_t> cases[] = {{0.0, 0}, {15.69, 0}, {15.7, 1}, {16.2, 2}, {16.69, 2},
                                               {16.7, 3}, {17.7, 5}, {24.99, 6}, {25.0, 7}, {400.0, 7}};
  for (auto [ms, bucket] : cases) EXPECT_EQ(FrameHistogramBucket(ms), bucket) << ms;
}

TEST(FrameStatsTest, AFullWindowReportsOnceWithThePresentsAndStartsAgain) {
  FrameStats stats;
  PresentBookkeeping presents;
  FramePacing pacing;
  tb::test::LogCapture log;
  // The first Swap has no interval: it neither fills the window nor reports.
  CountSwap(stats, presents, pacing, 3, true, 0.0, 1.0);
  EXPECT_TRUE(stats.intervals_ms.empty());
  // Both presents must be in place before the third interval arrives, because that Swap writes the
  // report and empties them.
  presents.intervals_ms = {16.0, 18.0};
  presents.pacing_wait_total_ms = 3.0;
  presents.double_steps = 1;
  CountSwap(stats, presents, pacing, 3, true, 16.2, 2.0);
  CountSwap(stats, presents, pacing, 3, true, 25.0, 3.0);
  EXPECT_FALSE(log.Contains("frame_stats"));
  CountSwap(stats, presents, pacing, 3, true, 15.0, 2.0);
  // The intervals 16.2, 25.0 and 15.0 average 56.2 / 3 = 18.733. The swap average counts the first
  // Swap's 1.0 ms too, although it brought no interval: (1 + 2 + 3 + 2) / 3 = 2.667.
  EXPECT_TRUE(log.Contains("TBNATIVE frame_stats native 3 frames: avg 18.733 ms p50 16.200 p99 25.000 max 25.000 | "
                           "swap avg 2.667 max 3.000 ms | thread "));
  EXPECT_TRUE(log.Contains("TBNATIVE frame_hist 1 0 1 0 0 0 0 1"));
  // 16.0 falls in bucket 1 and 18.0 in bucket 5. The deviation divides by the count of two, giving
  // 1.000, and the 3.0 ms of pacing wait is spread over the same two presents.
  EXPECT_TRUE(log.Contains("TBNATIVE present_hist 0 1 0 0 0 1 0 0 | interval mean 17.000 sd 1.000 max 18.00 ms | "
                           "pacing wait avg 1.50 ms, period 16.667 ms | 1 double steps"));
  EXPECT_TRUE(stats.intervals_ms.empty());
  EXPECT_TRUE(presents.intervals_ms.empty());
  EXPECT_EQ(presents.double_steps, 0u);
  // Without presents there is no present line; the classic renderer is named.
  for (int i = 0; i < 3; ++i) CountSwap(stats, presents, pacing, 3, false, 16.7, 1.0);
  EXPECT_TRUE(log.Contains("TBNATIVE frame_stats xenos 3 frames"));
  size_t present_lines = 0;
  for (const auto& line : log.lines()) present_lines += line.find("present_hist") != std::string::npos;
  EXPECT_EQ(present_lines, 1u);
}

TEST(FrameStatsTest, ALongFrameLogsWhatTheFrameBeforeItCost) {
  FrameStats stats;
  PresentBookkeeping presents;
  // The bound is exclusive: 30.0 ms stays silent and 41.26 ms is logged. The window of 300 never
  // fills here, so no statistics line mixes in.
  stats.long_frame_ms = 30.0;
  stats.last_present = {1.25, 0.5, 2.0, 8.0};
  stats.last_frame.pipelines = 3;
  stats.last_frame.textures = 7;
  stats.last_frame.texture_ms = 4.5;
  stats.last_frame.vertex_hits = 120;
  stats.last_frame.vertex_misses = 9;
  stats.last_frame.flushes = 1;
  stats.last_frame.flush_ms = 0.75;
  stats.last_frame.pool_ms = 0.25;
  tb::test::LogCapture log;
  // The first Swap (no interval) and one at the bound are not long.
  CountSwap(stats, presents, FramePacing{}, 300, true, 0.0, 1.0);
  CountSwap(stats, presents, FramePacing{}, 300, true, 30.0, 1.0);
  EXPECT_FALSE(log.Contains("long frame"));
  CountSwap(stats, presents, FramePacing{}, 300, true, 41.26, 1.5);
  // Exact ties round to the even digit: 1.25 prints as 1.2, 0.75 as 0.8 and 0.25 as 0.2.
  EXPECT_TRUE(log.Contains(
      "TBNATIVE long frame 41.3 ms (swap 1.5; present: acquire 1.2 submit 0.5 present 2.0 fence 8.0): 3 pipelines "
      "0.0 ms, 7 textures 4.5 ms; draws: parse 0.0 indices 0.0 decode 0.0 total 0.0 ms; vertex cache 120 hits 9 "
      "misses; texture decode 0.0 mips 0.0 ms; vertex decode 0.0 ms; 1 mid-frame flushes 0.8 ms; pool alloc 0.2 ms; "
      "vertex hash 0.0 ms"));
  // Off: no line at all.
  CountSwap(stats, presents, FramePacing{}, 0, true, 100.0, 1.0);
  size_t lines = 0;
  for (const auto& line : log.lines()) lines += line.find("long frame") != std::string::npos;
  EXPECT_EQ(lines, 1u);
}

TEST(FrameStatsTest, OffKeepsNothing) {
  FrameStats stats;
  PresentBookkeeping presents;
  // A window length of 0 turns the counting off, so neither the interval nor the swap time may
  // pile up.
  CountSwap(stats, presents, FramePacing{}, 0, true, 16.7, 1.0);
  EXPECT_TRUE(stats.intervals_ms.empty());
  EXPECT_DOUBLE_EQ(stats.swap_sum_ms, 0.0);
}

}  // namespace
