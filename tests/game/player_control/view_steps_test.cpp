/*
 * Runs the player's per-frame view steps one at a time: the ground walk, eye height and smoothing,
 * the floor probe, the sway of the view and the final orientation. The fixture replaces collision,
 * animation and smoothing calls with doubles whose answers encode their inputs, so a result shows
 * which triangle, position or matrix it came from. State lives in the player record, which tests
 * read and write by byte offset, and it carries over between calls within a test. Several tests
 * use that on purpose, to check what a second call does with the values the first one left. Tick
 * counts of zero, one and more check that smoothing is applied once per tick.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "player_control/view_steps.h"
#include "rex/cvar.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/view_motion.h"
#include "game_state.h"

namespace tb::test {
namespace {

using namespace tb::frame;
using namespace tb::view_steps;

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40130000;
// Four vectors of three floats, 16 bytes apart so that none overlaps the next.
constexpr uint32_t kA = 0x40150000, kB = kA + 16, kC = kA + 32, kM = kA + 48;
constexpr uint32_t kAltRecord = 0x40160000, kAltObject = 0x40160100, kAltPosition = 0x40160200;

// Gives the full address of a constant from its low part; the OR works as an addition because the
// low parts used here leave the top byte clear.
uint32_t Kaddr(uint32_t low) { return 0x82000000u | low; }

// Sets up a player at (1, 2, 3) on triangle 0x900, with one tick per frame and an eye-level scale
// of 2. The members below are either answers the doubles give or arguments they captured.
class ViewStepsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(1, 2, 3, 0x900).Body(kBody);
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);
    WriteF32(kPlayerStatsRecords + 100, 2.0f);  // eye-level scale s

    log_ = std::make_unique<CallLog>();
    log_->Watch(*this, {&slots::AnimAdvance, &slots::ModelUpdateRootNode, &slots::CycleAnimSelect,
                        &slots::CycleAnimSetSpeed, &slots::AnimStart, &slots::SetViewSmoothing,
                        &slots::ModelSetRootPosition});
    log_->Watch(*this, slots::SmoothViewVectors, [this](PPCContext& c, uint8_t* b) {
      // Copies both vectors at the call, before any smoothing, so that tests see what the sway
      // step itself produced.
      for (uint32_t i = 0; i < 3; ++i) {
        fwd_[i] = LoadF32(b, c.r3.u32 + 4 * i);
        up_[i] = LoadF32(b, c.r4.u32 + 4 * i);
      }
    });
    log_->Watch(*this, slots::AnimSpeedMagnitude, [this](PPCContext& c, uint8_t*) { c.f1.f64 = speed_; });
    log_->Watch(*this, slots::AnimUpdateMatrices, [this](PPCContext& c, uint8_t* b) {
      // The root joint's matrix lands where the request's fifth word points.
      const uint32_t out = Load32(b, c.r3.u32 + 16);
      for (uint32_t i = 0; i < 16; ++i) StoreF32(b, out + 4 * i, root_[i]);
    });
    log_->Watch(*this, slots::ModelGetRootPosition, [](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 3; ++i) StoreF32(b, c.r4.u32 + 4 * i, 10.0f);
    });
    log_->Watch(*this, slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    log_->Watch(*this, slots::GetPlayerOptionBit18, [this](PPCContext& c, uint8_t*) { c.r3.u64 = roll_; });
    log_->Watch(*this, slots::CollisionWalkTilesPlain, [this](PPCContext& c, uint8_t* b) {
      walks_.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f3.f64)});
      // The walk count picks the scripted answer, so clearing walks_ also restarts reach_ from its
      // first entry. Walks past the end of the script succeed.
      const size_t n = walks_.size() - 1;
      // Each walk moves its triangle on by 0x10, which shows where it started: 0x210 can only come
      // from a walk begun on 0x200.
      Store32(b, c.r3.u32, Load32(b, c.r3.u32) + 0x10);
      c.r3.u64 = n < reach_.size() ? reach_[n] : 1;
    });
    log_->Watch(*this, slots::TileFloorHeight, [](PPCContext& c, uint8_t*) {
      // The height is the triangle's low 12 bits plus x, so one number tells which triangle and
      // which x were asked for. Triangle 0x210 at x = 4 gives 532.
      c.f1.f64 = static_cast<double>(c.r3.u32 & 0xFFF) + c.f1.f64;
    });
    // The identity matrix: in a 4 x 4 array the diagonal entries are 0, 5, 10 and 15.
    for (uint32_t i = 0; i < 16; ++i) root_[i] = i % 5 == 0 ? 1.0f : 0.0f;
  }
  RecordWords words() { return {base(), kRecord}; }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  void SetK(uint32_t low, float v) { WriteF32(Kaddr(low), v); }
  void Vec(uint32_t a, float x, float y, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
  }

  std::unique_ptr<CallLog> log_;
  float speed_ = 0, root_[16], fwd_[3], up_[3];
  uint32_t roll_ = 1;
  std::vector<uint32_t> reach_;
  struct Walk {
    float from_x, to_x;
  };
  std::vector<Walk> walks_;
};

// The first walk goes from the fifth argument's point to the first argument's point. If it stops
// short and a previous triangle is stored, a second walk starts from the previous ground point.
// The second walk's triangle is used only when it arrives; otherwise the first walk's is kept.
TEST_F(ViewStepsTest, GroundStepWalksOnlyOnChangedInputs) {
  Vec(kA, 4, 0, 5);
  Vec(kB, 0, 0, 1);
  Vec(kC, 0, 1, 0);
  Vec(kM, 3, 0, 5);
  reach_ = {1};
  ASSERT_FALSE(Call(slots::PlayerGroundStep, {kA, kB, kC, 0x200, kM}).stopped);
  EXPECT_EQ(words().u(180), 0x210u);
  EXPECT_FLOAT_EQ(words().f(172), 0x210 + 4.0f);  // the plane height double: triangle + x
  EXPECT_FLOAT_EQ(words().f(168), 4.0f);
  EXPECT_FLOAT_EQ(words().f(176), 5.0f);
  // The walk sets out from kM, whose x is 3, not from kA.
  ASSERT_EQ(walks_.size(), 1u);
  EXPECT_FLOAT_EQ(walks_[0].from_x, 3.0f);
  // Same inputs: nothing.
  ASSERT_FALSE(Call(slots::PlayerGroundStep, {kA, kB, kC, 0x200, kM}).stopped);
  EXPECT_EQ(walks_.size(), 1u);
  // b alone changed: the walk runs again.
  Vec(kB, 0, 0, -1);
  ASSERT_FALSE(Call(slots::PlayerGroundStep, {kA, kB, kC, 0x200, kM}).stopped);
  EXPECT_EQ(walks_.size(), 2u);
  // Both walks stop short: the first walk's triangle.
  walks_.clear();
  reach_ = {0, 0};
  Vec(kA, 6, 0, 5);
  ASSERT_FALSE(Call(slots::PlayerGroundStep, {kA, kB, kC, 0x300, kM}).stopped);
  ASSERT_EQ(walks_.size(), 2u);
  EXPECT_FLOAT_EQ(walks_[1].from_x, 4.0f);  // from the previous ground point
  EXPECT_EQ(words().u(180), 0x310u);
  // The second walk reaching: its triangle.
  walks_.clear();
  reach_ = {0, 1};
  Vec(kA, 7, 0, 5);
  // The stored triangle is 0x310 by now, so the second walk ends on 0x320 while the first would
  // again give 0x310.
  ASSERT_FALSE(Call(slots::PlayerGroundStep, {kA, kB, kC, 0x300, kM}).stopped);
  EXPECT_EQ(words().u(180), 0x320u);
  // No previous triangle: a failed first walk is not retried.
  walks_.clear();
  reach_ = {0};
  // Zero means that no triangle is stored, so there is nothing to start a second walk from.
  words().u(180, 0);
  ASSERT_FALSE(Call(slots::PlayerGroundStep, {kA, kB, kC, 0x400, kM}).stopped);
  EXPECT_EQ(walks_.size(), 1u);
  EXPECT_EQ(words().u(180), 0x410u);
}

// The body's copy of the position follows the eye height, and the smoothing loop must give the
// same result for a frame of several ticks as for that many single ticks.
TEST_F(ViewStepsTest, EyeHeightHasAFloorAndTheViewSmoothsPerTick) {
  SetK(0x3690, 1.0f);
  SetK(0x0C28, 0.5f);
  SetK(0x36F0, 0.5f);
  SetK(0x3B1C, 0.5f);
  struct Case {
    float offset, terms, eye;
  };
  // h = (+396 + +420) s + (+1576 s + 1), at least 0.5; eye = ground 2 + h.
  for (const Case& c : {Case{0, 1, 2 + 3}, Case{0.5f, 0, 2 + 2}, Case{-1, -1, 2 + 0.5f}}) {
    words().f(1576, c.offset);
    words().f(396, c.terms);
    words().f(420, 0);
    words().f(372, 2.0f);
    ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
    EXPECT_FLOAT_EQ(words().f(1464), c.eye) << c.offset << " " << c.terms;
    EXPECT_FLOAT_EQ(words().f(1504), c.eye);
  }
  // The body gets the player's triangle, and its height is that of the last case, 2 + 0.5.
  EXPECT_EQ(ReadU32(kBody + 24), 0x900u);
  EXPECT_FLOAT_EQ(ReadF32(kBody + 16), 2.5f);
  for (uint32_t ticks : {0u, 1u, 3u, 60u}) {
    // Starts at the steady value, 2 x 0.5 + 1 = 2, so the accumulator stays at 2 and the shown
    // value at 1 for these tick counts.
    words().f(1248, 2.0f);
    WriteU32(kFrameStep, ticks);
    ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
    // acc = acc 0.5 + x (x = 1) per tick; shown at half.
    float acc = 2.0f;
    for (uint32_t t = 0; t < ticks; ++t) acc = acc * 0.5f + 1.0f;
    EXPECT_FLOAT_EQ(words().f(1248), acc) << ticks;
    EXPECT_FLOAT_EQ(words().f(1260), acc * 0.5f) << ticks;
  }
}

// The sink value at 8256 counts down by one per tick and lowers the shown eye, leaving the unsunk
// height at 1464 alone.
TEST_F(ViewStepsTest, SinkFreezeAndTheViewTriangle) {
  SetK(0x3264, 1.0f);
  words().f(372, 0.0f);
  player().death_state = 1;
  words().f(8256, 2.5f);
  words().f(612, -10.0f);
  words().f(624, 0.5f);
  ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
  EXPECT_FLOAT_EQ(words().f(8256), 1.5f);
  const float eye = words().f(1464);
  // The reduced value is the one used: 2.5 drops to 1.5 first, and the eye then sinks by 0.5 x 1.5
  // = 0.75.
  EXPECT_FLOAT_EQ(words().f(1504), eye - 0.5f * 1.5f);
  EXPECT_EQ(words().u(1536), 0x910u);  // where the walk ended
  EXPECT_FLOAT_EQ(words().f(1488), 0x910 + 1.0f);
  // Two more frames take 1.5 to 0.5 and then past zero, where it stops.
  ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
  ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
  EXPECT_EQ(words().f(8256), 0.0f);  // never below zero
  // Looking up: no sink.
  words().f(8256, 2.0f);
  player().death_state = 0;
  words().f(612, 0.0f);
  ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
  EXPECT_FLOAT_EQ(words().f(1504), words().f(1464));
  // Modes 5 to 7 with a body model keep the view where it was.
  WriteU32(kViewMode, 6);
  player().body_model = 0x40170000;
  // A value the step would not produce itself, since the player's x is 1. If 77 survives, the view
  // was left alone.
  words().f(1500, 77.0f);
  ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
  EXPECT_FLOAT_EQ(words().f(1500), 77.0f);
  WriteU32(kViewMode, 4);
  ASSERT_FALSE(Call(slots::PlayerViewPositionStep).stopped);
  EXPECT_FLOAT_EQ(words().f(1500), 1.0f);
}

// Three sources in rising priority: the triangle passed in, the pending triangle while 8428 is
// set, and the alternate object once its record is present.
TEST_F(ViewStepsTest, FloorProbeFollowsTheAlternateObjectOrThePendingTriangle) {
  auto probe = [&](uint32_t t, float x) { return Call(slots::AltControlProbe, {t}, {x, 0.0}).f32(); };
  EXPECT_FLOAT_EQ(probe(0x100, 2.0f), 0x100 + 2.0f);
  words().s(8428, 1);
  words().u(8432, 0x200);
  EXPECT_FLOAT_EQ(probe(0x100, 2.0f), 0x200 + 2.0f);
  // The object is reached through a chain: the record's word at +8, then the object's word at +16,
  // then the position's triangle at +24 and x at +12. The pending triangle is still set here and
  // loses to it.
  WriteU32(kAltControlRecord, kAltRecord);
  WriteU32(kAltRecord + 8, kAltObject);
  WriteU32(kAltObject + 16, kAltPosition);
  WriteU32(kAltPosition + 24, 0x300);
  WriteF32(kAltPosition + 12, 5.0f);
  WriteF32(kAltHeightOffset, 0.25f);
  EXPECT_FLOAT_EQ(probe(0x100, 2.0f), 0x300 + 5.0f + 0.25f);
  // Other arguments give the same height, so neither the passed triangle nor the passed x counts
  // any more.
  EXPECT_FLOAT_EQ(probe(0x700, 9.0f), 0x300 + 5.0f + 0.25f);
}

TEST_F(ViewStepsTest, OffsetSmoothingRunsPerTick) {
  SetK(0x3884, 0.5f);
  SetK(0x3880, 0.5f);
  SetK(0x3888, 2.0f);
  Vec(kA, 1, 2, 3);
  words().s(1540, 1);
  for (uint32_t ticks : {0u, 1u, 3u, 100u}) {
    WriteU32(kFrameStep, ticks);
    words().s(1540, 1);
    ASSERT_FALSE(Call(slots::SmoothViewOffset, {kA}).stopped);
    float ax = 0, ay = 4;
    for (uint32_t t = 0; t < ticks; ++t) {
      ax = ax * 0.5f + 1;
      ay = ay * 0.5f + 2;
    }
    EXPECT_FLOAT_EQ(words().f(1572), ax * 0.5f) << ticks;
    EXPECT_FLOAT_EQ(words().f(1576), ay * 0.5f) << ticks;
    EXPECT_EQ(words().s(1540), 0);
  }
}

// Adds the constants of the sway step. Most differ from one another so that a test can tell which
// one was used.
class ViewSwayTest : public ViewStepsTest {
 protected:
  void SetUp() override {
    ViewStepsTest::SetUp();
    SetK(0x0AA0, 2.0f);
    SetK(0x368C, 1.0f);
    SetK(0x3898, 0.5f);
    SetK(0x3894, 0.25f);
    SetK(0x36F0, 0.75f);
    SetK(0x0A84, 0.5f);
    SetK(0x388C, 0.1f);
    SetK(0x3890, 0.2f);
    SetK(0x3884, 0.3f);
    SetK(0x3880, 1.0f);
    SetK(0x3844, 0.0f);
    SetK(0x3848, 0.25f);
    SetK(0x0ADC, 0.0f);
    // One over 2 to the 32nd, which brings a 32-bit number into the range 0 to 1.
    SetK(0x36CC, 1.0f / 4294967296.0f);
    SetK(0x387C, 1.0f);
    SetK(0x3878, 1.0f);
    SetK(0x0F40, 1.0f);
    // The base eye height: vertical bob is measured from here, so without bob the offset's y is
    // 1.5.
    words().f(1656, 1.5f);
  }
  void Sway(float s = 1, float h = 0) { ASSERT_FALSE(Call(slots::ViewSwayStep, {}, {s, h}).stopped); }
};

// Index 0 takes its bob from the speed, 1, 0.5 or 0.25 for 3, 1.5 and 0.5. Index 1 has separate
// amounts for the two fields, 0.75 and 0.5. The indices -1 and 7 leave both at full strength.
TEST_F(ViewSwayTest, BobScalesByAnimationAndSpeed) {
  struct Case {
    int32_t index;
    float speed, bob, bob_x;
  };
  for (const Case& c : {Case{0, 3, 1, 1}, Case{0, 1.5f, 0.5f, 0.5f}, Case{0, 0.5f, 0.25f, 0.25f},
                        Case{1, 0.5f, 0.75f, 0.5f}, Case{-1, 0.5f, 1, 1}, Case{7, 0.5f, 1, 1}}) {
    words().s(1552, c.index);
    speed_ = c.speed;
    Sway();
    EXPECT_FLOAT_EQ(words().f(1564), c.bob) << c.index << " " << c.speed;
    EXPECT_FLOAT_EQ(words().f(1568), c.bob_x) << c.index << " " << c.speed;
  }
}

// Bob blends the root's vectors with the neutral ones: at 0.5, a forward z of 0.8 becomes (0.8 -
// 1) x 0.5 + 1 = 0.9.
TEST_F(ViewSwayTest, MovingModelGivesRootMotionBobbedVectorsAndOffset) {
  // Root matrix: up row (0.1, 0.9, 0), forward row (0.2, 0, 0.8), translation (2, 3, 4).
  const float m[16] = {1, 0, 0, 0, 0.1f, 0.9f, 0, 0, 0.2f, 0, 0.8f, 0, 2, 3, 4, 1};
  for (uint32_t i = 0; i < 16; ++i) root_[i] = m[i];
  words().s(1552, 0);
  speed_ = 1.5f;  // bob 0.5
  for (uint32_t ticks : {0u, 1u, 3u}) {
    WriteU32(kFrameStep, ticks);
    WriteF32(kFrameStepFloat, static_cast<float>(ticks));
    words().s(1560, 0);
    Sway(2.0f, 1.0f);
    // Root motion is stored per tick, so three ticks turn 4 x 2 = 8 into 8 / 3. A frame without
    // ticks divides by 1, not by zero.
    const float per = ticks > 0 ? static_cast<float>(ticks) : 1.0f;
    EXPECT_FLOAT_EQ(words().f(2096), (2 + 1) / per) << ticks;
    EXPECT_FLOAT_EQ(words().f(2104), (4 * 2) / per) << ticks;
    // Offset x = bob root x; y = (3 - 1.5) bob + 1.5 (no smoothing memory: k = 0.3 per tick).
    EXPECT_FLOAT_EQ(fwd_[0], 0.5f * 0.2f);
    EXPECT_FLOAT_EQ(fwd_[2], (0.8f - 1) * 0.5f + 1);
    EXPECT_FLOAT_EQ(up_[1], (0.9f - 1) * 0.5f + 1);
    EXPECT_FLOAT_EQ(up_[0], 0.5f * 0.1f);
    EXPECT_EQ(words().s(1560), static_cast<int32_t>(ticks));
    EXPECT_FLOAT_EQ(static_cast<float>(log_->Calls("SetViewSmoothing").back().f[0]), 0.2f);
  }
  // The model's root is set back by the translation it made.
  const RecordedCall set = log_->Calls("ModelSetRootPosition").back();
  EXPECT_EQ(set.r[0], kRecord + 1728);
  // After 60 ticks of movement the second factor.
  words().s(1560, 60);
  WriteU32(kFrameStep, 1);
  Sway();
  EXPECT_FLOAT_EQ(static_cast<float>(log_->Calls("SetViewSmoothing").back().f[0]), 0.3f);
  // Option bit 18 clear: neutral up, also while moving.
  roll_ = 0;
  Sway();
  EXPECT_EQ(up_[0], 0.0f);
  EXPECT_EQ(up_[1], 1.0f);
  EXPECT_EQ(up_[2], 0.0f);
}

// At speed 3 the bob would be full, giving a forward z of 0.8 and an offset y of 3. The neutral 1
// and the base 1.5 show that the setting removed it.
TEST_F(ViewSwayTest, ViewBobSettingOffGivesNeutralVectorsAndTheBaseEyeHeight) {
  bool storage = false;
  rex::cvar::FlagRegistrar setting(rex::cvar::BoolFlag("tb_view_bob", "view", "view bob", storage));
  const float m[16] = {1, 0, 0, 0, 0.1f, 0.9f, 0, 0, 0.2f, 0, 0.8f, 0, 2, 3, 4, 1};
  for (uint32_t i = 0; i < 16; ++i) root_[i] = m[i];
  speed_ = 3.0f;
  words().s(1540, 1);
  SetK(0x3888, 1.0f);
  // With no ticks the restart value is not smoothed further, so the stored offset is the start
  // value itself.
  WriteU32(kFrameStep, 0);
  Sway();
  EXPECT_EQ(fwd_[0], 0.0f);
  EXPECT_EQ(fwd_[2], 1.0f);
  EXPECT_EQ(up_[1], 1.0f);
  EXPECT_FLOAT_EQ(words().f(1576), 1.5f);  // restart: acc y = o.y x 1
}

// The drift blends between two slots of target vectors. Word 1724 names the slot it starts from
// and 1672 holds the phase from 0 to 1. On reaching 1 the slots trade roles, and the one just left
// receives a new target.
TEST_F(ViewSwayTest, IdleDriftAdvancesPerTickAndDrawsTheNextTarget) {
  speed_ = 0.0f;
  words().s(1724, 0);
  words().f(1672, 0.5f);
  Vec(kRecord + 1676, 0, 0, 1);
  Vec(kRecord + 1688, 1, 0, 1);
  Vec(kRecord + 1700, 0, 1, 0);
  Vec(kRecord + 1712, 0, 1, 1);
  WriteF32(kFrameStepFloat, 0.0f);
  WriteU32(kFrameStep, 0);
  Sway();
  EXPECT_FLOAT_EQ(words().f(1672), 0.5f);
  EXPECT_FLOAT_EQ(fwd_[0], 0.5f);  // halfway from target 0 to target 1
  EXPECT_FLOAT_EQ(up_[2], 0.5f);
  EXPECT_FLOAT_EQ(words().f(1576), 0.0f);  // no tick: the offset did not move
  WriteF32(kFrameStepFloat, 1.0f);
  WriteU32(kFrameStep, 1);
  Sway();
  EXPECT_FLOAT_EQ(words().f(1672), 0.75f);
  // The phase goes from 0.75 to 1 and restarts at 0, so forward x is exactly slot 1's value of 1.
  Sway();  // wraps: slot 0 gets a fresh target and slot 1 becomes the start
  EXPECT_FLOAT_EQ(words().f(1672), 0.0f);
  EXPECT_EQ(words().s(1724), 1);
  EXPECT_FLOAT_EQ(words().f(1676 + 8), 1.0f);
  EXPECT_FLOAT_EQ(fwd_[0], 1.0f);  // t = 0 from slot 1
}

// At intensity 2 the phase is 0.25 + 0.25 + 2 x 0.125 = 0.75. Forward x is then 0.625 between its
// targets 0.25 and 0.75, and doubling it gives 1.25.
TEST_F(ViewSwayTest, IdleSwayIntensitySpeedsTheDriftAndWidensTheSway) {
  // The intensity i speeds the phase by i x 0.125 a tick and scales the lerped
  // forward's x and y and up's x and z by 1 + i x 0.5; forward z and up y stay.
  SetK(0x3844, 0.125f);
  SetK(0x0ADC, 0.5f);
  struct Case {
    float intensity, phase, fwd[3], up[3];
  };
  for (const Case& c : {Case{0, 0.5f, {0.5f, 0.75f, 1}, {0.5f, 1, 0.75f}},
                        Case{2, 0.75f, {1.25f, 1.75f, 1}, {1.25f, 1, 1.75f}}}) {
    speed_ = 0.0f;
    player().speed_value = c.intensity;
    // Slot, phase and targets are set again for each case because the step before has moved the
    // phase on.
    words().s(1724, 0);
    words().f(1672, 0.25f);
    Vec(kRecord + 1676, 0.25f, 0.5f, 1);
    Vec(kRecord + 1688, 0.75f, 1, 1);
    Vec(kRecord + 1700, 0.25f, 1, 0.5f);
    Vec(kRecord + 1712, 0.75f, 1, 1);
    Sway();
    EXPECT_FLOAT_EQ(words().f(1672), c.phase) << c.intensity;
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(fwd_[i], c.fwd[i]) << c.intensity << " forward " << i;
      EXPECT_FLOAT_EQ(up_[i], c.up[i]) << c.intensity << " up " << i;
    }
  }
}

// A request at 1352 is used up even if the table is empty, so it cannot fire later when entries
// appear. It has to be set again before the second call.
TEST_F(ViewSwayTest, OneOffAnimationWithAnEmptyTableIsSkipped) {
  player().death_state = 1;
  words().s(1352, 1);
  WriteU32(kBodyPoseCount, 0);
  ASSERT_FALSE(Call(slots::ViewOrientStep, {}, {0, 0, 0}).stopped);
  EXPECT_EQ(log_->Count("AnimStart"), 0u);
  EXPECT_EQ(words().s(1352), 0);
  WriteU32(kBodyPoseCount, 1);
  // With a single entry in the table, the animation started can only be this one.
  WriteU32(kBodyPoseList, 0x1234);
  words().s(1352, 1);
  SetK(0x389C, 7.0f);
  ASSERT_FALSE(Call(slots::ViewOrientStep, {}, {0, 0, 0}).stopped);
  ASSERT_EQ(log_->Count("AnimStart"), 1u);
  const RecordedCall start = log_->Calls("AnimStart").back();
  EXPECT_EQ(start.r[0], kRecord + 1728);
  EXPECT_EQ(start.r[1], 0x1234u);
  EXPECT_FLOAT_EQ(static_cast<float>(start.f[1]), 0.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(start.f[2]), 7.0f);
  EXPECT_EQ(words().s(1552), -1);
}

// The sway step is replaced by an empty double so that the vectors planted at 1584 and 1596 reach
// the orientation unchanged.
TEST_F(ViewSwayTest, FinalVectorsTurnWithTheYaw) {
  SetK(0x36C4, 0.0f);
  SetK(0x369C, static_cast<float>(M_PI / 180.0));
  SetK(0x19B4, -1.0f);
  Vec(kRecord + 1584, 0, 0, 1);
  Vec(kRecord + 1596, 0, 1, 0);
  Double(slots::ViewSwayStep);
  auto forward = [&] {
    return std::vector<float>{player().view_direction[0], player().view_direction[1], player().view_direction[2]};
  };
  player().yaw = 0.0f;
  ASSERT_FALSE(Call(slots::ViewOrientStep, {}, {1, 1, 0}).stopped);
  const std::vector<float> f0 = forward();
  player().yaw = 90.0f;
  ASSERT_FALSE(Call(slots::ViewOrientStep, {}, {1, 1, 0}).stopped);
  const std::vector<float> f90 = forward();
  // A zero dot product means a quarter turn. Comparing the two directions avoids relying on which
  // way a positive yaw turns or which axis yaw 0 faces.
  EXPECT_NEAR(f0[0] * f90[0] + f0[1] * f90[1] + f0[2] * f90[2], 0.0f, 1e-5f);
  EXPECT_NEAR(f0[1], 0.0f, 1e-5f);
  EXPECT_NEAR(std::hypot(f90[0], f90[2]), 1.0f, 1e-5f);
  EXPECT_NEAR(player().view_up[1], 1.0f, 1e-5f);
  // Inputs of 1 and 1 select with 1, not with their combined length of about 1.41.
  EXPECT_FLOAT_EQ(static_cast<float>(log_->Calls("CycleAnimSelect").back().f[0]), 1.0f);
}

}  // namespace
}  // namespace tb::test
