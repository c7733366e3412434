/*
 * Runs the guest search for a clear standing point around a centre, with random draws and
 * collision answers scripted so that the chosen point can be worked out by hand. SetUp writes the
 * constants and the two input points into guest memory and puts doubles in place of the routines
 * the search calls. A test then queues its answers, calls Search, and reads back the point and the
 * call recorders. Answers are used in the order queued, so a test must queue them in the order the
 * search asks.
 */
#include <cmath>
#include <deque>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "player_control/player_view.h"
#include "player_control/clear_point.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

constexpr uint32_t kSearchRecord = 0x4E800000;
constexpr uint32_t kSearchCentre = 0x4E810000, kSearchStart = 0x4E810010;
constexpr uint32_t kSearchIgnored = 0x4E811000, kSearchFollowed = 0x4E812000;
constexpr float kPi = static_cast<float>(M_PI);

class ClearPointBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kSearchRecord).Slot(0).Current();
    // The margin m is added to 4 for the radius and taken off again for the reach, so open floor
    // gives 4.5 - 0.5 = 4.
    RecordWords{base(), kSearchRecord}.f(1496, 0.5f);  // m
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82003AF4, 4.0f);  // radius = m + 4
    WriteF32(0x82003748, kPi / 8);
    WriteF32(0x820019BC, 2 * kPi);
    // 2^-32, which turns the 32-bit word made from two draws into a fraction of one.
    WriteF32(0x820036CC, 1.0f / 4294967296.0f);
    WriteF32(0x82003264, 0.5f);  // distance factors 1 and 0.5
    WriteF32(0x82003AF8, 2.5f);
    // Lower and upper limit of the height band, as a rise from the centre's y of 5.
    WriteF32(0x82003AFC, -1.0f);
    WriteF32(0x8200371C, 1.0f);
    // The start lies straight above the centre, so x and z offsets are the same from either and
    // only heights tell the two apart.
    const float c[3] = {10, 5, 20}, s[3] = {10, 6, 20};
    for (uint32_t i = 0; i < 3; ++i) {
      WriteF32(kSearchCentre + 4 * i, c[i]);
      WriteF32(kSearchStart + 4 * i, s[i]);
    }
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws_); });
    enabled_ = &Double(slots::SetPositionEnabled);
    cleared_ = &Double(slots::ClearCollisionResult);
    // Answers 1 for a clear line and 0 for a blocked one, from the script first and then from
    // line_default_. The checks hold each call to the room word given to Search.
    lines_ = &Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(Load32(b, c.r3.u32), 0x77u);
      EXPECT_EQ(StackArgument(b, c, 10), 19u);
      c.r3.u64 = line_script_.empty() ? line_default_ : NextScriptedDraw(line_script_);
    });
    // Here -1 means there is room to stand and 0 means there is none, so an empty script finds
    // room everywhere.
    places_ = &Double(slots::CollisionDiscTest, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = static_cast<uint32_t>(place_script_.empty() ? -1 : static_cast<int32_t>(NextScriptedDraw(place_script_)));
    });
    Double(slots::TileFloorHeight, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x77u);
      c.f1.f64 = ground_;
    });
    edge_ = &Double(slots::CollisionEdgeCrossing, [this](PPCContext& c, uint8_t* b) {
      // The blocking point lies `edge_reach_` from the start along the direction.
      const uint32_t s = c.r3.u32, d = c.r4.u32, t = c.r5.u32;
      StoreF32(b, t, LoadF32(b, s) + edge_reach_ * LoadF32(b, d));
      StoreF32(b, t + 8, LoadF32(b, s + 8) + edge_reach_ * LoadF32(b, d + 8));
    });
  }
  uint32_t Search(float minimum) {
    return Call(slots::FindClearPointAround,
                {kSearchFollowed, kSearchCentre, kSearchIgnored, kSearchStart, 0x77}, {minimum}).u32();
  }
  // A fraction of exactly v (a multiple of 2^-31) as the two draws give it.
  void QueueFraction(double v) {
    // v must stay below 1, since 2^32 does not fit in 32 bits. For 0.25, w is 0x40000000 and the
    // draws are 0 and 0x20000000: the lowest bit first, then the upper 31.
    const uint32_t w = static_cast<uint32_t>(v * 4294967296.0);
    draws_.push_back(w & 1);
    draws_.push_back(w >> 1);
  }
  float Point(uint32_t i) const { return ReadF32(kViewSearchPoint + 4 * i); }

  std::deque<uint32_t> draws_, line_script_, place_script_;
  uint32_t line_default_ = 1;
  float ground_ = 4.0f, edge_reach_ = 0.0f;
  CallRecorder *enabled_, *cleared_, *lines_, *places_, *edge_;
};

TEST_F(ClearPointBench, OpenFloorTakesTheFirstCandidateWithinTheFullReach) {
  QueueFraction(0.0);   // bearing 0, the first tried pi / 8
  QueueFraction(0.5);   // distance: 1 + 0.5 x (reach 4 - 1)
  QueueFraction(0.25);  // height: ground + m + 0.25 x (2.5 - m)
  EXPECT_EQ(Search(1.0f), 1u);
  EXPECT_EQ(ReadU32(kViewLookAtObject), kSearchFollowed);
  EXPECT_NEAR(Point(0), 10.0f + 2.5f * std::sin(kPi / 8), 1e-5);
  EXPECT_NEAR(Point(2), 20.0f + 2.5f * std::cos(kPi / 8), 1e-5);
  EXPECT_FLOAT_EQ(Point(1), 4.0f + 0.5f + 0.5f);  // rise 0.0 from the centre: inside (-1, 1)
  // One line for the bearing, one for the candidate.
  EXPECT_EQ(lines_->count(), 2u);
  ASSERT_EQ(places_->count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(places_->last().f[2]), 0.5f);  // the margin as the radius
  EXPECT_EQ(places_->last().r[0], lines_->last().r[0]);             // the same room word
  EXPECT_EQ(edge_->count(), 0u);
  ASSERT_EQ(enabled_->count(), 4u);
  // Off, on, off, on: one pair for each of the two line tests.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(enabled_->calls[i].r[0], kSearchIgnored);
    EXPECT_EQ(enabled_->calls[i].r[1], i % 2);
  }
}

TEST_F(ClearPointBench, ABlockedBearingReachesOnlyToTheBlockAndRetriesSmallerDistances) {
  line_script_ = {0, 1, 1};  // the bearing's line blocked, then both candidates clear
  edge_reach_ = 3.0f;        // reach 3 - m = 2.5
  place_script_ = {0};       // the first candidate has no room to stand
  QueueFraction(0.0);
  QueueFraction(0.5);  // f = 1: 1 + 0.5 x 1.5
  // The first candidate is refused before a height is drawn, so this fraction goes to the second
  // distance, giving 1.375 where the first had 1.75.
  QueueFraction(0.5);  // f = 0.5: 1 + 0.5 x 1.5 x 0.5
  EXPECT_EQ(Search(1.0f), 1u);
  ASSERT_EQ(edge_->count(), 1u);
  const RecordedCall& e = edge_->last();
  EXPECT_EQ(e.r[0], kSearchStart);
  EXPECT_NEAR(ReadF32(static_cast<uint32_t>(e.r[1])), std::sin(kPi / 8), 1e-6);
  EXPECT_EQ(ReadF32(static_cast<uint32_t>(e.r[1]) + 4), 0.0f);
  const float dist = 1.0f + 0.5f * 1.5f * 0.5f;
  EXPECT_NEAR(Point(0), 10.0f + dist * std::sin(kPi / 8), 1e-5);
  EXPECT_NEAR(Point(2), 20.0f + dist * std::cos(kPi / 8), 1e-5);
}

TEST_F(ClearPointBench, EveryBearingBlockedTooCloseGivesUpAfter128Attempts) {
  line_default_ = 0;
  edge_reach_ = 1.2f;  // reach 0.7 < 1
  EXPECT_EQ(Search(1.0f), 0u);
  // 128 attempts of 16 bearings, with a single line test each, as no candidate gets far enough to
  // need its own.
  EXPECT_EQ(lines_->count(), 128u * 16u);
  EXPECT_EQ(cleared_->count(), 128u * 16u);
  EXPECT_EQ(places_->count(), 0u);
  EXPECT_EQ(enabled_->count(), 2u * 128u * 16u);
  EXPECT_EQ(enabled_->last().r[1], 1u);  // switched back on after the last test
}

TEST_F(ClearPointBench, ACandidateOutsideTheHeightBandIsRejectedButLeftInThePoint) {
  ground_ = 6.0f;  // rise 6 + 0.5 - 5 = 1.5: above the band
  EXPECT_EQ(Search(1.0f), 0u);
  // Both distance factors are tried on each bearing, and the place test passes before the height
  // rejects.
  EXPECT_EQ(places_->count(), 128u * 16u * 2u);
  // The last candidate: the sixteenth bearing (a full turn, wrapped) at the least distance.
  EXPECT_NEAR(Point(0), 10.0f, 1e-4);
  EXPECT_NEAR(Point(2), 21.0f, 1e-4);
  // Ground 6 plus margin 0.5. The point is written even when the search returns 0, so only the
  // return value tells whether it can be used.
  EXPECT_FLOAT_EQ(Point(1), 6.5f);
}

}  // namespace
}  // namespace tb::test
