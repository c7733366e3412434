#include "game_input/stick_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "players/local_players.h"
#include "players/pad_rumble.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

using tb::StickFilterRecord;

class StickFilterTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kX = 0x82F40000;
  static constexpr uint32_t kY = 0x82F40004;
  static constexpr float kTop = 32767.0f;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kImageHalf, 0.5f);
    WriteF32(tb::kConstA88, kTop);
    WriteF32(tb::kStickRangeBottom, -32768.0f);
    WriteF32(tb::kConstA90, 3600.0f);
    connected_ = &Double(tb::slots::IsPadConnected,
                         [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = pad_connected_; });
    for (uint32_t r = 0; r < tb::kStickFilterRecords; ++r) Start(r);
  }
  StickFilterRecord& Record(uint32_t r) {
    return tb::View<StickFilterRecord>(base(), tb::StickFilterRecordAddress(r));
  }
  // Record 0 started again, its last sample at the centre and ten rest
  // samples of x summing to `sum`.
  StickFilterRecord& AfterTenRestSamples(int32_t sum) {
    Start(0);
    auto& rec = Record(0);
    rec.previous_valid = 1;
    rec.previous[0] = 0;
    rec.previous[1] = 0;
    rec.rest_sum[0] = sum;
    rec.rest_count[0] = 10;
    return rec;
  }
  // The starting state the pad set-up gives every record.
  void Start(uint32_t r) {
    auto& rec = Record(r);
    for (unsigned a = 0; a < 2; ++a) {
      rec.centre[a] = 0.0f;
      rec.dead_band[a] = 0.0f;
      rec.fine_dead_band[a] = 0.0f;
      rec.finest_step[a] = 32767;
      rec.rest_sum[a] = 0;
      rec.rest_count[a] = 0;
    }
    rec.previous_valid = 0;
    rec.learning = 1;
  }
  std::pair<int32_t, int32_t> Filter(uint32_t r, int32_t x, int32_t y,
                                     const rex::GuestFunctionSlot& slot = tb::slots::StickFilter) {
    WriteU32(kX, static_cast<uint32_t>(x));
    WriteU32(kY, static_cast<uint32_t>(y));
    EXPECT_FALSE(Call(slot, {r, kX, kY}).stopped);
    return {static_cast<int32_t>(ReadU32(kX)), static_cast<int32_t>(ReadU32(kY))};
  }

  uint64_t pad_connected_ = 1;
  tb::test::CallRecorder* connected_ = nullptr;
};

TEST_F(StickFilterTest, ADisconnectedPadGivesZeroAndStartsItsRecordAgain) {
  // Records 5 and 6 over a pattern: the reset writes record 5's fields alone.
  for (uint32_t a = tb::StickFilterRecordAddress(5); a < tb::StickFilterRecordAddress(7); ++a) WriteU8(a, 0x5A);
  auto& rec = Record(5);
  rec.centre[0] = 120.0f;
  rec.fine_dead_band[1] = 40.0f;
  rec.previous_valid = 1;
  rec.previous[0] = 77;
  rec.previous[1] = -9;
  rec.finest_step[0] = 300;
  rec.rest_sum[1] = 5000;
  rec.rest_count[1] = 50;
  rec.learning = 0;
  pad_connected_ = 0;

  EXPECT_EQ(Filter(5, 9000, -9000), std::make_pair(0, 0));
  EXPECT_EQ(connected_->last().r[0], 1u);  // record 5 is pad 1's right stick
  EXPECT_EQ(float(rec.centre[0]), 0.0f);
  EXPECT_EQ(float(rec.fine_dead_band[1]), 0.0f);
  EXPECT_EQ(rec.previous_valid, 0u);
  EXPECT_EQ(rec.finest_step[0], 32767);
  EXPECT_EQ(rec.rest_sum[1], 0);
  EXPECT_EQ(rec.rest_count[1], 0);
  EXPECT_EQ(rec.learning, 1);
  for (unsigned a = 0; a < 2; ++a) {
    EXPECT_EQ(float(rec.centre[a]), 0.0f) << a;
    EXPECT_EQ(float(rec.dead_band[a]), 0.0f) << a;
    EXPECT_EQ(float(rec.fine_dead_band[a]), 0.0f) << a;
    EXPECT_EQ(rec.finest_step[a], 32767) << a;
    EXPECT_EQ(rec.rest_sum[a], 0) << a;
    EXPECT_EQ(rec.rest_count[a], 0) << a;
  }
  // The previous samples and the spare bytes are kept, the next record too.
  EXPECT_EQ(rec.previous[0], 77);
  EXPECT_EQ(rec.previous[1], -9);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(rec.reserved[i], 0x5A) << i;
  for (uint32_t a = tb::StickFilterRecordAddress(6); a < tb::StickFilterRecordAddress(7); ++a)
    ASSERT_EQ(ReadU8(a), 0x5A) << std::hex << a;
}

TEST_F(StickFilterTest, TheFinestStepPicksTheRestWindowAndTheDeadBand) {
  struct Case {
    const char* name;
    int32_t step;        // between the first two x samples
    int32_t probe;       // a third x sample
    int32_t finest;      // x's finest step after the probe
    bool probe_is_rest;  // counted in x's rest average
    float dead_band;     // in use for x after the probe
    int32_t y_rests;     // y's window stays 15000 whatever x does
  } cases[] = {
      {"fine steps: window 7000", 400, 7000, 400, true, 1000, 3},
      {"fine steps: 7001 is outside", 400, 7001, 400, false, 1000, 3},
      {"middle steps: window 11000", 500, 11000, 500, true, 0, 3},
      {"middle steps: 11001 is outside", 500, 11001, 500, false, 0, 3},
      {"449 is the coarsest fine step", 449, 7001, 449, false, 1000, 3},
      {"450 is a middle step", 450, 7001, 450, true, 0, 3},
      {"549 is the coarsest middle step", 549, 11001, 549, false, 0, 3},
      {"550 is a coarse step", 550, 11001, 550, true, 0, 3},
      {"a stick that never moved: window 15000", 0, 15000, 15000, true, 0, 3},
      {"a stick that never moved: 15001 is outside", 0, 15001, 15001, false, 0, 2},
  };
  for (const Case& c : cases) {
    Start(0);
    Record(0).fine_dead_band[0] = 1000.0f;
    Record(0).dead_band[0] = 500.0f;  // stale: each sample starts both axes from the neutral band
    Record(0).dead_band[1] = 500.0f;
    Filter(0, 0, 0);
    Filter(0, c.step, 0);
    const int32_t before = Record(0).rest_count[0];
    Filter(0, c.probe, 0);
    EXPECT_EQ(Record(0).finest_step[0], c.finest) << c.name;
    EXPECT_EQ(Record(0).rest_count[0], before + (c.probe_is_rest ? 1 : 0)) << c.name;
    EXPECT_EQ(float(Record(0).dead_band[0]), c.dead_band) << c.name;
    EXPECT_EQ(float(Record(0).dead_band[1]), 0.0f) << c.name;
    EXPECT_EQ(Record(0).rest_count[1], c.y_rests) << c.name;
  }
}

TEST_F(StickFilterTest, ExtremeSamplesNeverSetTheFinestStep) {
  struct Case {
    int32_t first, second;
  } cases[] = {{32767, 32000}, {32000, 32767}, {-32768, -32000}, {-32000, -32768}};
  for (const Case& c : cases) {
    Start(1);
    Filter(1, c.first, 0);
    Filter(1, c.second, 0);
    EXPECT_EQ(Record(1).finest_step[0], 32767) << c.first << " -> " << c.second;
  }
  // Only a smaller step than the finest so far replaces it, one smaller too.
  Start(1);
  for (int32_t x : {0, 300, 1000, 1200}) Filter(1, x, 0);
  EXPECT_EQ(Record(1).finest_step[0], 200);
  Filter(1, 1399, 0);
  EXPECT_EQ(Record(1).finest_step[0], 199);
}

TEST_F(StickFilterTest, TheFirstSampleAfterAConnectionOnlyRecordsItself) {
  Filter(2, 1000, -2000);
  EXPECT_EQ(Record(2).finest_step[0], 32767);
  EXPECT_EQ(Record(2).previous_valid, 1u);
  EXPECT_EQ(Record(2).previous[0], 1000);
  EXPECT_EQ(Record(2).previous[1], -2000);
}

TEST_F(StickFilterTest, RestSamplesTeachTheCentreWhichIsThenTakenOff) {
  for (int i = 0; i < 10; ++i) Filter(3, 100, -50);
  EXPECT_EQ(float(Record(3).centre[0]), 100.0f);
  EXPECT_EQ(float(Record(3).centre[1]), -50.0f);
  EXPECT_EQ(Filter(3, 100, -50), std::make_pair(0, 0));
  // The shorter side's reach is stretched to the full range: 32767 - 100 on
  // x, and -50 leaves 32767 - 50 on y.
  Record(3).learning = 0;
  EXPECT_EQ(Filter(3, 32767, 0).first, 32767);
  EXPECT_EQ(Filter(3, 0, 32767 - 50 - 50).second, 32767);
  // The bottom of the range lies outside the circle.
  EXPECT_EQ(Filter(3, -32768, -50).first, -32767);
  // Half-way in x: (16433.5 - 100) / 32667 of the range, rounded.
  const int32_t half = Filter(3, 16434, -50).first;
  EXPECT_EQ(half, static_cast<int32_t>(std::floor(float(16334.0 / 32667.0) * 32767.0 + 0.5)));
}

// The reach is the centre's shorter side, also for a centre within a step of
// the middle.
TEST_F(StickFilterTest, TheReachIsTheCentresShorterSide) {
  for (float centre : {0.5f, 1.0f, -0.5f, -1.0f}) {
    Start(0);
    Record(0).learning = 0;
    Record(0).centre[0] = centre;
    const double reach = 32767.0 - std::fabs(centre);
    EXPECT_EQ(Filter(0, 16000, 0).first,
              static_cast<int32_t>(std::floor(float((16000.0 - centre) / reach) * 32767.0 + 0.5)))
        << centre;
  }
}

// Inside a fine stick's dead band around the centre a sample reads as the
// middle; past it the rest of the reach is stretched to the full range.
TEST_F(StickFilterTest, AFineSticksDeadBandReadsAsTheMiddle) {
  auto& rec = Record(0);
  rec.learning = 0;
  rec.fine_dead_band[0] = 1000.0f;
  Filter(0, 0, 0);
  EXPECT_EQ(Filter(0, 400, 0).first, 0);  // steps of 400: the fine band is in use
  EXPECT_EQ(Filter(0, -999, 0).first, 0);
  EXPECT_EQ(Filter(0, 999, 0).first, 0);
  EXPECT_EQ(Filter(0, 1500, 0).first, static_cast<int32_t>(std::floor(float(500.0 / 31767.0) * 32767.0 + 0.5)));
  // The band's edges themselves are past it.
  EXPECT_EQ(Filter(0, 1000, 0).first, 0);
  EXPECT_EQ(Filter(0, -1000, 0).first, 0);
  // Just past an edge a part of a step is kept: a centre of 0.75 puts -1000
  // at -0.77 of a step, -0.75 puts 1000 at +0.77.
  rec.centre[0] = 0.75f;
  EXPECT_EQ(Filter(0, -1000, 0).first, -1);
  rec.centre[0] = -0.75f;
  EXPECT_EQ(Filter(0, 1000, 0).first, 1);
  // A band under half a step: 0 lies below it (0.25 .. 0.75) by a quarter.
  rec.fine_dead_band[0] = 0.25f;
  rec.centre[0] = 0.5f;
  EXPECT_EQ(Filter(0, 0, 0).first, 0);
  // A coarse stick takes no band, whatever the fine one is.
  Start(1);
  Record(1).learning = 0;
  Record(1).fine_dead_band[0] = 1000.0f;
  EXPECT_EQ(Filter(1, 999, 0).first, 999);
}

TEST_F(StickFilterTest, WithoutTheLearningFlagTheCentreStays) {
  Record(0).learning = 0;
  Record(0).centre[0] = 30.0f;
  for (int i = 0; i < 5; ++i) Filter(0, 500, 500);
  EXPECT_EQ(float(Record(0).centre[0]), 30.0f);
  EXPECT_EQ(Record(0).rest_count[0], 0);
}

TEST_F(StickFilterTest, OneAxisOutsideTheWindowKeepsBothAveragesUnchanged) {
  Filter(0, 0, 20000);
  EXPECT_EQ(Record(0).rest_count[0], 0);
  EXPECT_EQ(Record(0).rest_count[1], 0);
  Filter(0, 20000, 0);
  EXPECT_EQ(Record(0).rest_count[0], 0);
  EXPECT_EQ(Record(0).rest_count[1], 0);
  // The window's low edge on either axis is rest, one past it is not.
  const struct {
    int32_t x, y;
    bool rest;
  } edges[] = {{-15000, 0, true}, {0, -15000, true}, {-15001, 0, false}, {0, -15001, false}};
  for (const auto& e : edges) {
    Start(0);
    Filter(0, e.x, e.y);
    EXPECT_EQ(Record(0).rest_count[0], e.rest ? 1 : 0) << e.x << ", " << e.y;
    EXPECT_EQ(Record(0).rest_count[1], e.rest ? 1 : 0) << e.x << ", " << e.y;
  }
}

TEST_F(StickFilterTest, AfterTheCountLimitTheAverageRunsOver3600Samples) {
  auto& rec = Record(0);
  rec.rest_sum[0] = 3599 * 100;
  rec.rest_count[0] = 3599;
  Filter(0, 1000, 0);
  EXPECT_EQ(rec.rest_count[0], 3600);
  EXPECT_EQ(rec.rest_sum[0], 360900);  // 100.25 x 3600
  EXPECT_EQ(float(rec.centre[0]), 100.25f);
  Filter(0, 1000, 0);
  EXPECT_EQ(rec.rest_count[0], 3600);
  EXPECT_NEAR(float(rec.centre[0]), 100.25f + (1000 - 100.25f) / 3601, 0.01f);
  // One below the limit the sum runs on.
  Start(0);
  rec.rest_sum[0] = 3598 * 100;
  rec.rest_count[0] = 3598;
  Filter(0, 1000, 0);
  EXPECT_EQ(rec.rest_count[0], 3599);
  EXPECT_EQ(rec.rest_sum[0], 3598 * 100 + 1000);
  // The sum taken again is rounded to the nearest: 100.250275 x 3600 is
  // 360900.99.
  Start(0);
  rec.rest_sum[0] = 359901;
  rec.rest_count[0] = 3599;
  Filter(0, 1000, 0);
  EXPECT_EQ(rec.rest_sum[0], 360901);
  // The sum is taken again from the single-precision average as the count
  // reaches the limit, not one sample later: a large average loses its
  // fraction there (14999.00028 is 14999 in single precision).
  Start(0);
  rec.rest_sum[0] = 3599 * 14999;
  rec.rest_count[0] = 3599;
  Filter(0, 15000, 0);
  EXPECT_EQ(rec.rest_count[0], 3600);
  EXPECT_EQ(rec.rest_sum[0], 3600 * 14999);
}

// The restarted average is rounded to the nearest whole value, a half up.
TEST_F(StickFilterTest, AFinerClassRestartsTheAverageAtItsValue) {
  const struct {
    int32_t sum, average;
  } cases[] = {{3000, 300}, {3004, 300}, {3005, 301}, {0, 0}};  // a sum of 0 restarts too
  for (const auto& c : cases) {
    auto& rec = AfterTenRestSamples(c.sum);
    Filter(0, 400, 0);  // a step of 400: fine from coarse
    EXPECT_EQ(rec.rest_count[0], 2) << c.sum;
    EXPECT_EQ(rec.rest_sum[0], c.average + 400) << c.sum;
    EXPECT_EQ(float(rec.centre[0]), (c.average + 400) / 2.0f) << c.sum;
  }
}

// The average restarts when the finest step moves below a class bound it
// stood on or above: a finest step of 450 or 550 is still the coarser class.
TEST_F(StickFilterTest, TheAverageRestartsOnlyWhenTheFinestStepCrossesAClassBound) {
  const struct {
    int32_t finest_before, step, count_after;
  } cases[] = {{450, 400, 2}, {449, 400, 11}, {550, 500, 2}, {549, 500, 11}};
  for (const auto& c : cases) {
    auto& rec = AfterTenRestSamples(3000);
    rec.finest_step[0] = c.finest_before;
    Filter(0, c.step, 0);
    EXPECT_EQ(rec.rest_count[0], c.count_after) << c.finest_before << " then " << c.step;
  }
}

TEST_F(StickFilterTest, PairsOutsideTheCircleAreBroughtBackOntoIt) {
  Record(0).learning = 0;
  auto [x, y] = Filter(0, 30000, -30000);
  EXPECT_EQ(x, -y);
  EXPECT_NEAR(std::hypot(double(x), double(y)), kTop, 1.0);
  auto [x2, y2] = Filter(0, 31000, 12000);
  EXPECT_NEAR(std::hypot(double(x2), double(y2)), kTop, 1.0);
  EXPECT_NEAR(double(x2) / y2, 31000.0 / 12000.0, 1e-3);
  // Inside the circle nothing is scaled.
  EXPECT_EQ(Filter(0, 20000, 20000), std::make_pair(20000, 20000));
  // Each axis is clamped to the range before the pair is: past the top, x
  // keeps the top's share of the direction.
  Record(0).centre[0] = -100.0f;
  auto [x3, y3] = Filter(0, 32767, 2000);
  EXPECT_NEAR(double(x3) / y3, 32767.0 / 2000.0, 0.02);
  // The bottom's clamp starts at the bottom itself: a centre of 0.25 puts
  // -32767 at -32767.5 of the range, which keeps its share of the direction.
  Record(0).centre[0] = 0.25f;
  EXPECT_EQ(Filter(0, -32768, -15195), std::make_pair(-29726, -13785));  // -32768.5 taken as the bottom
  EXPECT_EQ(Filter(0, -32767, -32753), std::make_pair(-23175, -23165));
  Record(0).centre[0] = -0.25f;
  EXPECT_EQ(Filter(0, 32767, 15719), std::make_pair(29543, 14173));  // 32767.5 taken as the top
  // Just inside the top and the circle: 32766.4 is neither clamped nor
  // scaled, and rounds down.
  Record(0).centre[0] = -0.2f;
  EXPECT_EQ(Filter(0, 32766, 0).first, 32766);
}

TEST_F(StickFilterTest, TheHooksUseTheLeftAndRightRecordsOfThePad) {
  for (uint32_t r = 0; r < tb::kStickFilterRecords; ++r) {
    Filter(r, 0, 0);
    EXPECT_EQ(connected_->last().r[0], r % 4) << r;  // records 4..7: the right sticks
  }
  Filter(2, 1234, 0, tb::slots::StickFilterLeft);
  EXPECT_EQ(connected_->last().r[0], 2u);
  EXPECT_EQ(Record(2).previous[0], 1234);
  Filter(2, 4321, 0, tb::slots::StickFilterRight);
  EXPECT_EQ(connected_->last().r[0], 2u);
  EXPECT_EQ(Record(6).previous[0], 4321);
  EXPECT_EQ(Record(2).previous[0], 1234);
}

}  // namespace
