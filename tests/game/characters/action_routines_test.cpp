/*
 * Checks guest routines that lead a character along routes and patrols, limit its action
 * animations, and scale speeds, amounts and damage by rating and difficulty. A test writes the
 * character's fields and tables into guest memory, puts doubles in place of the routines called
 * underneath, runs the routine through its slot, then checks memory, result or recorded arguments.
 * Constants the routines load must be in memory before the call, so SetUp writes the shared ones.
 */
#include <limits>

#include "ai_commands/ai_commands.h"
#include "characters/route_network.h"
#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game/characters/character_bench.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "characters/characters.h"

namespace {

using namespace tb;
using namespace tb::test;

using Vec = std::vector<float>;

class ActionRoutinesTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    // The double reads target_point_ when it is called, not when it is installed, so a test can
    // still change the point after SetUp.
    target_ = &Double(slots::CharacterWaypointTarget, [this](PPCContext& c, uint8_t* b) {
      for (unsigned k = 0; k < 3; ++k) StoreF32(b, c.r4.u32 + 4 * k, target_point_[k]);
      c.f1.f64 = target_point_[2];
    });
    Double(slots::AnimationRateForDifficulty, [this](PPCContext& c, uint8_t*) { c.f1.f64 = rate_; });
    WriteF32(kConstB80, 100.0f);
    WriteF32(kConstF40, 0.01f);
    WriteF32(kActionEndMargin, 2.0f);
  }
  CallRecorder* target_ = nullptr;
  Vec target_point_{1, 2, 3};
  // Zero adds nothing to the rating, so tests that leave it alone see the effect of the rating by
  // itself.
  float rate_ = 0;
};

TEST_F(ActionRoutinesTest, RouteAdvanceWalksThreeEntriesThenPlansAgain) {
  struct Case {
    uint8_t index;
    uint8_t next;
    bool plans;
  };
  // Below 3 the index just steps on; at 3 and at 5 a new plan is made and the index restarts at 1.
  // Installing the double again in each pass gives a fresh call count.
  for (const Case& c : {Case{0, 1, false}, Case{2, 3, false}, Case{3, 1, true}, Case{5, 1, true}}) {
    auto& plan = Double(slots::WaypointPathStep);
    // Each entry has its own value, so the plan's first argument shows where it starts: index 3
    // gives 0x34000003.
    for (uint32_t k = 0; k < 6; ++k) WriteU32(kChr + kRouteEntries + 4 * k, 0x34000000 + k);
    WriteU32(kChr + kRouteDestination, 0x35000000);
    WriteU8(kChr + kRouteIndex, c.index);
    WriteU16(kChr + 90, 0xFFFF);
    for (uint32_t k : {92u, 93u, 94u}) WriteU8(kChr + k, 0xFF);
    Call(slots::CharacterNextGoToWaypoint, {kChr});
    EXPECT_EQ(ReadU8(kChr + kRouteIndex), c.next);
    ASSERT_EQ(plan.count(), c.plans ? 1u : 0u) << int(c.index);
    if (c.plans) {
      const RecordedCall& p = plan.last();
      EXPECT_EQ((std::vector<uint64_t>{p.r[0], p.r[1], p.r[2], p.r[3]}),
                (std::vector<uint64_t>{0x34000000u + c.index, 0x35000000u, kChr + kRouteEntries, 6}));
    }
    EXPECT_EQ(target_->last().r[0], kChr);
    EXPECT_EQ(ReadVec(kChr + kRouteTarget), (Vec{1, 2, 3}));
    EXPECT_EQ(ReadU16(kChr + 90), 0u);
    for (uint32_t k : {92u, 93u, 94u}) EXPECT_EQ(ReadU8(kChr + k), 0u);
  }
}

TEST_F(ActionRoutinesTest, PatrolTargetIsThePadOfTheCurrentWaypoint) {
  constexpr uint32_t kPath = 0x36000000, kIds = 0x36000100, kWaypoints = 0x36001000, kPads = 0x36002000;
  WriteU32(kChr + kPatrolPath, kPath);
  WriteU32(kPath, kIds);
  // The step double returns 2, so id 2 of the path names waypoint 12, whose first word names pad
  // 5, and that pad's position is the expected target.
  for (uint32_t k = 0; k < 4; ++k) WriteU32(kIds + 4 * k, 10 + k);  // waypoint ids
  WriteU32(kSetupSections, kWaypoints);
  WriteU32(kSetupSections + 24, kPads);
  WriteU32(kWaypoints + 16 * 12, 5);  // waypoint 12 leads to pad 5
  WriteVec(kPads + 44 * 5, 7, 8, 9);
  WriteU32(kChr + kPatrolDirection, 1);
  for (uint32_t k : {56u, 57u, 58u}) WriteU8(kChr + k, 0xFF);
  uint32_t direction_seen = 0;
  // The direction is passed by address, so its value has to be read during the call. The 0 stored
  // there must not reach the character, whose own direction is still 1 afterwards.
  auto& step = Double(slots::RouteStepIndex, [&direction_seen](PPCContext& c, uint8_t* b) {
    direction_seen = Load32(b, c.r4.u32);
    Store32(b, c.r4.u32, 0);  // the step may turn its copy around
    c.r3.u64 = 2;
  });
  Call(slots::CharacterSetRouteTarget, {kChr});
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.last().r[0], kChr);
  EXPECT_EQ(step.last().r[2], 0u);
  EXPECT_EQ(direction_seen, 1u);
  EXPECT_EQ(ReadU32(kChr + kPatrolDirection), 1u);
  EXPECT_EQ(ReadVec(kChr + kPatrolTargetPoint), (Vec{7, 8, 9}));
  for (uint32_t k : {56u, 57u, 58u}) EXPECT_EQ(ReadU8(kChr + k), 0u);
}

// The count is (|dx| + |dz|) / (speed x ground), with height ignored: (3 + 4) / (2 x 0.5) = 7, and
// 7 / 1.5 = 4.67 is cut to 4. Dividing 7 by 0 gives the largest int, but 0 / 0 is not a number and
// gives the smallest.
TEST_F(ActionRoutinesTest, FramesToTargetSaturates) {
  struct Case {
    const char* what;
    Vec target;
    float speed, ground;
    int32_t frames;
  };
  // The character stands at (10, 2, 20).
  const Case cases[] = {
      {"city-block distance", {13, 50, 24}, 2, 0.5f, 7},
      {"truncated toward zero", {13, 0, 24}, 3, 0.5f, 4},
      {"already there", {10, 9, 20}, 1, 1, 0},
      {"zero ground speed", {13, 0, 24}, 1, 0, std::numeric_limits<int32_t>::max()},
      {"zero distance and speed", {10, 0, 20}, 0, 1, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    target_point_ = c.target;
    auto& speed = Double(slots::AnimSpeedMagnitude, [&c](PPCContext& x, uint8_t*) { x.f1.f64 = c.speed; });
    Double(slots::CharacterAnimMoveSpeed, [&c](PPCContext& x, uint8_t*) { x.f1.f64 = c.ground; });
    EXPECT_EQ(Call(slots::CharacterFramesToTarget, {kChr}).s32(), c.frames) << c.what;
    EXPECT_EQ(speed.last().r[0], kModel);
  }
}

TEST_F(ActionRoutinesTest, ActionFrameLimit) {
  // The entry in other lies just before the early-stop table, so it has the same fields but is
  // outside the range that may stop early.
  const uint32_t early = kEarlyStopAnimations, other = kEarlyStopAnimations - kActionAnimEntrySize;
  WriteF32(early + 72 * 2 + 4, 30), WriteF32(early + 72 * 2 + 20, 20);  // stops early at 20
  WriteF32(early + 72 * 3 + 4, 30), WriteF32(early + 72 * 3 + 20, 40);  // stop frame past the end
  WriteF32(other + 4, 30), WriteF32(other + 20, 20);
  struct Case {
    const char* what;
    int8_t action;
    uint32_t entry;
    uint8_t may_stop;
    float frame;
    uint32_t result;
    float limit;  // -1: out untouched
  };
  // The usual limit is the end frame at +4 less the margin, 30 - 2 = 28. With the early-stop byte
  // set, the stop frame at +20 replaces it only when lower, so 20 is used but 40 gives way to 28.
  // The current frame must be below the limit: 27.5 passes, 28 fails. Action 7 returns 1 without
  // writing a limit.
  const Case cases[] = {
      {"action 7", 7, 0, 0, 0, 1, -1},
      {"other action", 9, early, 0, 0, 0, -1},
      {"plays to the end", 10, other, 0, 27.5f, 1, 28},
      {"at the limit", 10, other, 0, 28, 0, -1},
      {"early stop frame", 10, early + 72 * 2, 1, 19, 1, 20},
      {"stop frame past the end", 10, early + 72 * 3, 1, 19, 1, 28},
      {"not an early-stop animation", 10, other, 1, 0, 0, -1},
      {"past the four entries", 10, early + 72 * 4, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    WriteU8(kChr + 7, static_cast<uint8_t>(c.action));
    WriteU32(kChr + kActionAnimEntry, c.entry);
    WriteU8(kChr + kActionMayStopEarly, c.may_stop);
    WriteF32(kOut, -1);
    Double(slots::AnimCurrentFrame, [&c](PPCContext& x, uint8_t*) { x.f1.f64 = c.frame; });
    EXPECT_EQ(Call(slots::CharacterActionFrameLimit, {kChr, kOut}).u32(), c.result) << c.what;
    EXPECT_EQ(ReadF32(kOut), c.limit) << c.what;
  }
}

TEST_F(ActionRoutinesTest, RatingBlendAndReduction) {
  struct Case {
    int8_t rating;
    float rate;
    float blend;  // between 2 and 4
    int32_t n, reduced;
  };
  // The rate covers its share of what the rating leaves: 30 with rate 0.5 makes 0.3 + 0.5 x 0.7 =
  // 0.65. The blend is then 2 + 0.65 x 2 = 3.3, and the reduction leaves 10 x 0.35 = 3.5, cut to
  // 3.
  const Case cases[] = {
      {50, 0, 3.0f, 10, 5}, {30, 0, 2.6f, 10, 7},   {100, 0, 4.0f, 10, 0},
      {0, 0.5f, 3.0f, 10, 5}, {30, 0.5f, 3.3f, 10, 3}, {30, 0, 2.6f, -10, -7},
  };
  for (const Case& c : cases) {
    WriteU8(kChr + 3, static_cast<uint8_t>(c.rating));
    rate_ = c.rate;
    EXPECT_FLOAT_EQ(Call(slots::BlendByCharacterRating, {kChr}, {2.0, 4.0}).f32(), c.blend) << int(c.rating);
    EXPECT_EQ(Call(slots::ReduceByCharacterRating, {kChr, static_cast<uint32_t>(c.n)}).s32(), c.reduced)
        << int(c.rating) << " " << c.n;
  }
}

// The rise from a held pose plays at the speed the rating blend gives, its
// caller and the blend together.
TEST_F(ActionRoutinesTest, RiseFromAHeldPoseTakesTheBlendedSpeed) {
  WriteF32(0x82000A84, 1.0f);
  WriteF32(0x82003720, 3.0f);
  WriteU8(kChr + 3, 25);
  WriteU8(kChr + 7, 2);  // the held pose
  Double(slots::CharacterResetAction);
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::AnimSetEndFrame);
  CallRecorder& start = Double(slots::AnimStart);
  ASSERT_FALSE(Call(slots::CharacterReturnToStand, {kChr}).stopped);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(start.last().f[1]), 1.5f);  // 1 + 25 % of (3 - 1)
}

TEST_F(ActionRoutinesTest, Command90LowersDamageByTheDifficultyRate) {
  Double(slots::CharacterFactorForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  // The damage drops by argument times factor, 5 - 2 x 1.5 = 2. The second call builds on that,
  // and its negative argument raises the damage back to 5.
  WriteF32(kChr + 252, 5);
  Call(slots::AiCommand90Step, {kChr}, {2.0});
  EXPECT_EQ(ReadF32(kChr + 252), 2.0f);
  Call(slots::AiCommand90Step, {kChr}, {-2.0});
  EXPECT_EQ(ReadF32(kChr + 252), 5.0f);
}

}  // namespace
