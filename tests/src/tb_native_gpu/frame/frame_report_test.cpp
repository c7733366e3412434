// The frame end's reports: GPU time per frame, the GPU profile of one frame
// and the geometry caches' budget.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/frame_report.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

using namespace tb::native;

TEST(FrameReportTest, GpuTimeIsReportedEvery600FramesWithTheCopyLead) {
  GpuFrameTimes t;
  const double ticks_per_ms = 1e6;  // nanoseconds
  for (uint32_t i = 0; i < 599; ++i) {
    // 2 ms frames whose copy started 0.5 ms before; one of 8 ms.
    uint64_t start = 1'000'000'000ull * (i + 1);
    uint64_t end = start + (i == 10 ? 8'000'000 : 2'000'000);
    EXPECT_FALSE(CountGpuFrame(t, start, end, start - 500'000, ticks_per_ms));
  }
  // The last: a copy start after the frame's (another frame's) counts 0.
  auto line = CountGpuFrame(t, 5'000'000, 7'000'000, 6'000'000, ticks_per_ms);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, fmt::format("TBNATIVE gpu time per frame: {:.2f} ms (max 8.00) + constants copy {:.2f} ms",
                               (599 * 2.0 + 6.0) / 600, 599 * 0.5 / 600));
  EXPECT_EQ(t.count, 0u);
  // An end before the start and a copy 100 ms or more before it count 0.
  CountGpuFrame(t, 300'000'000, 200'000'000, 100'000'000, ticks_per_ms);
  EXPECT_DOUBLE_EQ(t.sum_ms, 0.0);
  EXPECT_DOUBLE_EQ(t.lead_sum_ms, 0.0);
}

TEST(FrameReportTest, AProfileListsTheCostliestOperationsAndKinds) {
  const std::vector<std::string> labels = {
      "start",
      "draw#0 prim 4 idx 6 verts 4 vs 00000000000000AA ps 00000000000000BB blend 0",
      "draw#1 prim 4 idx 3 verts 3 vs 00000000000000AA ps 00000000000000BB blend 0",
      "clear 31",
      "resolve 51230000",
      "present copy",
  };
  const std::vector<uint64_t> ticks = {1000, 3000, 3500, 3500, 7000, 6000};  // the last runs backwards
  auto lines = ProfileReport(42, labels, ticks, 1000.0);
  const std::vector<std::string> expected = {
      "TBNATIVE profile frame 42: 5 operations, 5.000 ms GPU",
      "TBNATIVE profile op 3.500 ms resolve 51230000",
      "TBNATIVE profile op 2.000 ms draw#0 prim 4 idx 6 verts 4 vs 00000000000000AA ps 00000000000000BB blend 0",
      "TBNATIVE profile op 0.500 ms draw#1 prim 4 idx 3 verts 3 vs 00000000000000AA ps 00000000000000BB blend 0",
      "TBNATIVE profile op 0.000 ms clear 31",
      "TBNATIVE profile op 0.000 ms present copy",
      "TBNATIVE profile kind 3.500 ms resolve x1",
      "TBNATIVE profile kind 2.500 ms  vs 00000000000000AA ps 00000000000000BB blend 0 x2",
      "TBNATIVE profile kind 0.000 ms clear x1",
      "TBNATIVE profile kind 0.000 ms present x1",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(ProfileReport(1, std::vector<std::string>{"start"}, std::vector<uint64_t>{5}, 1.0).front(),
            "TBNATIVE profile frame 1: 0 operations, 0.000 ms GPU");
}

class GeometryBudgetTest : public tb::test::NativeFixture {};

TEST_F(GeometryBudgetTest, ExactlyTheBudgetKeepsEverythingAndMoreReleasesTheUnused) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  auto buffer = s.device->CreateBuffer({64, 1});
  s.frame_number = 1200;
  // 256 MiB in all: one old vertex entry, one recent, one old index entry.
  auto entry = [&](uint64_t capacity, uint64_t last) {
    GeometryEntry e;
    e.buffer = buffer.get();
    e.capacity = capacity;
    e.last_frame = last;
    return e;
  };
  s.draw->vertex.geometry[1] = entry(128ull << 20, 599);
  s.draw->vertex.geometry[2] = entry(64ull << 20, 1000);
  IndexEntry old_indices;
  static_cast<GeometryEntry&>(old_indices) = entry(64ull << 20, 0);
  s.draw->index.entries[3] = old_indices;
  tb::test::LogCapture log;
  CheckGeometryBudget(s, true);
  EXPECT_TRUE(log.Contains("TBNATIVE geometry cache 256 MB (2 vertex, 1 index buffers)"));
  EXPECT_EQ(s.draw->vertex.geometry.size(), 2u);
  s.draw->vertex.geometry[4] = entry(1, 600);  // 600 frames unused: kept
  CheckGeometryBudget(s, false);
  EXPECT_TRUE(log.Contains("TBNATIVE geometry cache 256 MB over budget: unused entries released"));
  EXPECT_EQ(s.draw->vertex.geometry.size(), 2u);
  EXPECT_TRUE(s.draw->vertex.geometry.count(2) && s.draw->vertex.geometry.count(4));
  EXPECT_TRUE(s.draw->index.entries.empty());
  // Their blocks wait three frames before they are handed out again.
  EXPECT_EQ(s.upload->retired.size(), 2u);
  s.upload->retired.clear();
  s.draw->vertex.geometry.clear();
}

TEST_F(GeometryBudgetTest, AProfiledFrameIsReportedAtItsEnd) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  cfg::profile_frame = 1;
  tb::test::LogCapture log;
  BeginFrame(s);
  ASSERT_TRUE(s.profiled);
  ProfileMark(s, "clear 31");
  PresentFrame(s);
  EXPECT_FALSE(s.profiled);
  // The null back end's timestamps count up by one tick (1 us) a label.
  EXPECT_TRUE(log.Contains("TBNATIVE profile frame 1: 1 operations, 0.001 ms GPU"));
  EXPECT_TRUE(log.Contains("TBNATIVE profile kind 0.001 ms clear x1"));
  PresentFrame(s);
  size_t reports = 0;
  for (const auto& line : log.lines()) reports += line.find("TBNATIVE profile frame") != std::string::npos;
  EXPECT_EQ(reports, 1u);
}

TEST_F(GeometryBudgetTest, ASlotsConstantsCopyTimeIsReadByOneFrameOnly) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  ASSERT_TRUE(s.timing_queries);
  s.end->copy_timed[1] = true;  // as the slot's constants copy leaves it
  ReadFrameTimestamps(s, 1);
  // The slot's next frame may copy no constants: its query then holds an old time.
  EXPECT_FALSE(s.end->copy_timed[1]);
  EXPECT_EQ(s.end->gpu_times.count, 1u);
}

}  // namespace
