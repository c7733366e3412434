// The standing handler and the AI's conditional starters on one character
// with recording animation doubles.
#include <cmath>
#include <deque>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_frame/game_frame.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "support/scripted_draws.h"
#include "unplaced_values/built_in_block.h"
#include "game_state.h"
#include "support/unplaced_notes.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x30000000, kPos = 0x30001000, kModel = 0x30002000;
constexpr uint32_t kObject0 = 0x30003000, kObject1 = 0x30003100, kOwner0 = 0x30003200, kOwner1 = 0x30003300;
constexpr uint32_t kBody = 0x30004000, kSpawned = 0x30005000, kSpawnedObject = 0x30005100;
constexpr uint32_t kAnimData = 0x30006000;

struct Start {
  uint32_t anim, mirror;
  float start, speed;
};

class StandAndStartersTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteU32(kPos + 8, kChr);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82000A84, 1.0f);
    WriteF32(0x820019BC, 6.2831855f);
    WriteU32(kObject0 + 8, kOwner0);
    WriteU32(kObject1 + 8, kOwner1);
    WriteU32(kBody + 12, 0);
    // The animation records a block file gives: not empty.
    for (uint32_t record : {kDodgePlainAnim, kDodgeSameSideAnim, kDodgeOtherSideAnim, kThrowAnim, kObjectUseAnim})
      WriteU16(record + 4, 30);
    Double(slots::AnimStart, [this](PPCContext& c, uint8_t* b) {
      starts_.push_back({c.r4.u32, c.r5.u32, float(c.f1.f64), float(c.f2.f64)});
      Store32(b, c.r3.u32 + 32, c.r4.u32);
    });
    Double(slots::AnimSetEndFrame, [this](PPCContext& c, uint8_t*) { ends_.push_back(float(c.f1.f64)); });
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++draws_;
      c.r3.u64 = NextScriptedDraw(random_);
    });
    // Skill blends answer their first bound.
    Double(slots::BlendByCharacterRating, [](PPCContext&, uint8_t*) {});
    Double(slots::AnimCurrentFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = current_; });
    Double(slots::AnimEndFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = end_; });
    Double(slots::ModelRootStateValue, [this](PPCContext& c, uint8_t*) { c.f1.f64 = facing_; });
    Double(slots::ItemHasFlag, [this](PPCContext& c, uint8_t*) { c.r3.u64 = item_flag_; });
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    Double(slots::CharacterHeadingToPoint, [this](PPCContext& c, uint8_t*) { c.f1.f64 = bearing_; });
    idles_ = &Double(slots::CharacterAnimForAction);
    Double(slots::ObjectModelKindCheck);
    Double(slots::AnimationRateForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  }
  void Hold(uint32_t h0, uint32_t h1) {
    WriteU32(kChr + 352, h0);
    WriteU32(kChr + 356, h1);
  }
  uint8_t Action() const { return ReadU8(kChr + 7); }
  int8_t Delay() const { return static_cast<int8_t>(ReadU8(kChr + 8)); }

  std::vector<Start> starts_;
  std::vector<float> ends_;
  std::deque<uint32_t> random_;
  int draws_ = 0;
  float current_ = 0, end_ = 10, facing_ = 0, bearing_ = 0;
  uint32_t item_flag_ = 0;
  CallRecorder* idles_ = nullptr;
};

// --- the standing handler ---

TEST_F(StandAndStartersTest, StandWaitsOutItsDelayAndIdlesWithoutLookingAround) {
  WriteU8(kChr + 8, 5);
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(Delay(), 5);
  EXPECT_EQ(draws_, 0);
  // Delay (2 x second + (first & 1)) mod 5 + 14 for a few draws.
  const struct {
    uint32_t first, second;
    int8_t delay;
  } cases[] = {{0, 0, 14}, {1, 0, 15}, {1, 1, 17}, {0, 2, 18}, {1, 2, 14}, {0, 0x7FFFFFFF, 18}};
  for (const auto& c : cases) {
    WriteU8(kChr + 8, 0);
    WriteU32(kChr + 68, 1);
    random_ = {c.first, c.second};
    Call(slots::CharacterStandStep, {kChr});
    EXPECT_EQ(Delay(), c.delay) << c.first << " " << c.second;
    EXPECT_EQ(ReadU32(kChr + 68), 1u);  // no look-around: the countdown stays
  }
}

TEST_F(StandAndStartersTest, StandPlaysItsRiseToTheEndThenIdles) {
  WriteU32(kChr + 44, 1);
  WriteU8(kChr + 8, 0xFE);
  current_ = 4;
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(Delay(), 0);
  EXPECT_EQ(ReadU32(kChr + 44), 1u);
  EXPECT_EQ(idles_->count(), 0u);
  current_ = 10;
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 44), 0u);
  ASSERT_EQ(idles_->count(), 1u);
  EXPECT_EQ(draws_, 0);
}

TEST_F(StandAndStartersTest, StandTurnsToAFixedHeadingOnlyInsideTheWindowAndForgetsIt) {
  WriteF32(0x820045C8, 0.5f);
  WriteF32(0x820070B4, 5.5f);
  WriteF32(0x8200414C, 0.01f);
  WriteU16(0x82C7BE2C + 4, 21);
  WriteU16(0x82C8004C + 4, 31);
  WriteU32(kChr + 48, 0x10);
  // Real target heading: 50 x 0.01 - facing 0 = 0.5, the window's edge.
  WriteU32(kChr + 52, 50);
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_TRUE(starts_.empty());
  EXPECT_EQ(ReadU32(kChr + 48), 0u);  // consumed without a turn
  WriteU32(kChr + 48, 0x10);
  WriteU32(kChr + 52, 200);
  Hold(0, kObject1);
  Call(slots::CharacterStandStep, {kChr});
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7BE2Cu);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(ends_, std::vector<float>{20.0f});
  EXPECT_EQ(ReadU32(kChr + 56), 1u);
  EXPECT_EQ(ReadU32(kChr + 60), 1u);
  EXPECT_EQ(draws_, 0);
  // The turn plays while the turning routine answers 1.
  uint32_t state = 1;
  CallRecorder& turns = Double(slots::CharacterTurnTowardTarget, [&](PPCContext& c, uint8_t*) { c.r3.u64 = state; });
  Call(slots::CharacterStandStep, {kChr}, {5.0, 6.0, 7.0});  // float registers the step must set
  EXPECT_EQ(turns.last().r[1], 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(turns.last().f[0]), 20.0f);  // the turn's last frame,
  EXPECT_EQ(turns.last().f[1], 1.0);                              // at full speed,
  EXPECT_EQ(turns.last().f[2], 0.0);                              // no heading offset
  EXPECT_EQ(ReadU32(kChr + 56), 1u);
  EXPECT_EQ(idles_->count(), 0u);
  state = 2;
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 60), 2u);
  EXPECT_EQ(ReadU32(kChr + 56), 0u);
  EXPECT_EQ(ReadU32(kChr + 48), 0u);
  EXPECT_EQ(idles_->count(), 1u);
  // The one object in the other hand: the same turn, the other side.
  WriteU32(kChr + 48, 0x10);
  Hold(kObject0, 0);
  Call(slots::CharacterStandStep, {kChr});
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1].anim, 0x82C7BE2Cu);
  EXPECT_EQ(starts_[1].mirror, 0u);
  EXPECT_EQ(draws_, 0);
}

TEST_F(StandAndStartersTest, StandKeepsACharacterTargetAndTurnsGenericallyWithTwoObjects) {
  WriteF32(0x820045C8, 0.5f);
  WriteF32(0x820070B4, 5.5f);
  WriteU16(0x82C8004C + 4, 31);
  CallRecorder& heading = Double(slots::ActionTargetHeading, [](PPCContext& c, uint8_t*) { c.f1.f64 = 3.0; });
  WriteU32(kChr + 48, 0x04);
  WriteU32(kChr + 52, 7);
  Hold(kObject0, kObject1);
  random_ = {0, 3};
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(heading.last().r[1], 4u);
  EXPECT_EQ(heading.last().r[2], 7u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C8004Cu);
  EXPECT_EQ(starts_[0].mirror, 1u);
  Double(slots::CharacterTurnTowardTarget, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 48), 4u);  // kept for the next time it leaves the window
  EXPECT_EQ(ReadU32(kChr + 56), 0u);
}

class StandLookAroundTest : public StandAndStartersTest {
 protected:
  void SetUp() override {
    StandAndStartersTest::SetUp();
    WriteF32(0x8200374C, 0.75f);   // probe step
    WriteF32(0x820070B0, 100.0f);  // ahead counts as open from here
    WriteF32(0x82000B7C, 5.0f);    // all blocked below this
    WriteF32(0x820070AC, 1000.0f);
    Double(slots::CharacterShotLineTest, [this](PPCContext& c, uint8_t*) { c.f1.f64 = dist_[probes_++ % 8]; });
    targets_ = &Double(slots::CharacterSetStandTarget);
    WriteU32(kChr + 64, 1);
    WriteU32(kChr + 68, 10);
  }
  // First two draws give the delay 14 (and run the countdown out).
  void Run(std::deque<uint32_t> more) {
    WriteU8(kChr + 8, 0);
    random_ = {0, 0};
    random_.insert(random_.end(), more.begin(), more.end());
    Call(slots::CharacterStandStep, {kChr});
  }
  float dist_[8] = {50, 50, 50, 50, 50, 50, 50, 50};
  int probes_ = 0;
  CallRecorder* targets_ = nullptr;
};

TEST_F(StandLookAroundTest, EqualDistancesTurnBehindOnAThirdOfTheDrawsElseToFiveSixOrSeven) {
  const struct {
    std::deque<uint32_t> draws;
    int direction;
  } cases[] = {{{0, 0}, 4}, {{1, 0, 0, 1}, 7}, {{0, 1, 1, 0}, 6}};
  for (const auto& c : cases) {
    WriteU32(kChr + 64, 1);
    WriteU32(kChr + 68, 10);
    Run(c.draws);
    ASSERT_EQ(targets_->count() > 0, true);
    EXPECT_EQ(targets_->last().r[1], 0x10u);
    const int32_t expected = static_cast<int32_t>(std::fma(float(c.direction), 0.75f, 0.0f) * 1000.0f);
    EXPECT_EQ(static_cast<int32_t>(targets_->last().r[2]), expected) << c.direction;
  }
  EXPECT_EQ(probes_, 24);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 68)), -4);
}

TEST_F(StandLookAroundTest, OpenAheadOrAForbiddingFlagEndsTheLookAround) {
  // Ahead is open from the bound on, though every other heading is more open;
  // just short of it the look-around turns.
  for (float& d : dist_) d = 200.0f;
  dist_[0] = std::nextafter(100.0f, 0.0f);
  Run({0, 0});
  EXPECT_EQ(targets_->count(), 1u) << "short of the bound";
  EXPECT_EQ(probes_, 8);
  WriteU32(kChr + 64, 1);
  WriteU32(kChr + 68, 10);
  dist_[0] = 100.0f;
  Run({0, 0});
  EXPECT_EQ(ReadU32(kChr + 64), 0u);
  EXPECT_EQ(targets_->count(), 1u) << "at the bound";
  EXPECT_EQ(probes_, 16);
  WriteU32(kChr + 64, 1);
  WriteU32(kChr + 20, 0x80);
  Run({});
  EXPECT_EQ(ReadU32(kChr + 64), 0u);
  EXPECT_EQ(probes_, 16);
}

// The look-around's chosen heading reaches the character through the real
// target setter: a refused action keeps its words, a held pose stands first.
TEST_F(StandAndStartersTest, AStandTargetIsRefusedWhileFallingDeadOrHitAndStandsOtherwise) {
  auto& stands = Double(slots::CharacterReturnToStand);
  const struct {
    int8_t action;
    uint32_t flags20;
    uint32_t result;
    size_t stands;
  } cases[] = {{4, 0, 0, 0}, {5, 0, 0, 0}, {7, 0, 0, 0}, {6, 0, 0, 0}, {6, 0x200, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 2}};
  for (const auto& c : cases) {
    WriteU8(kChr + 7, static_cast<uint8_t>(c.action));
    WriteU32(kChr + 20, c.flags20);
    for (uint32_t off : {48u, 52u, 56u, 64u}) WriteU32(kChr + off, 9);
    EXPECT_EQ(Call(slots::CharacterSetStandTarget, {kChr, 0x10, 1234}).u32(), c.result) << int(c.action);
    EXPECT_EQ(stands.count(), c.stands) << int(c.action);
    EXPECT_EQ(ReadU32(kChr + 48), c.result ? 0x10u : 9u);
    EXPECT_EQ(ReadU32(kChr + 52), c.result ? 1234u : 9u);
    EXPECT_EQ(ReadU32(kChr + 64), c.result ? 0u : 9u);
  }
}

// The look-around through the real shot-line probe: eight clear lines at the
// probe length, band and mask of the standing handler.
class StandLookAroundLineTest : public StandAndStartersTest {};

TEST_F(StandLookAroundLineTest, ProbesRunTheShotLineTestAlongEachHeading) {
  WriteF32(0x8200374C, 0.75f);
  WriteF32(0x820070B0, 100.0f);
  WriteF32(0x8200371C, 100.0f);  // probe length: a clear probe ahead counts as open
  WriteU32(kPos + 24, 0x30007000);
  Double(slots::CharacterSetCollidable);
  Double(slots::ClearCollisionResult);
  std::vector<uint32_t> masks;
  std::vector<float> ends_z;
  Double(slots::CollisionLineTest, [&](PPCContext& c, uint8_t* b) {
    masks.push_back(StackArgument(b, c, 10));
    ends_z.push_back(float(c.f4.f64));
    EXPECT_EQ(c.f5.f64, 0.0);
    EXPECT_EQ(c.f6.f64, 1.0);
    c.r3.u64 = 1;
  });
  WriteU32(kChr + 64, 1);
  WriteU32(kChr + 68, 10);
  WriteU8(kChr + 8, 0);
  random_ = {0, 0};
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(masks, std::vector<uint32_t>(8, 0));
  ASSERT_EQ(ends_z.size(), 8u);
  EXPECT_FLOAT_EQ(ends_z[0], 100.0f);  // facing 0 looks along +z
  EXPECT_EQ(ReadU32(kChr + 64), 0u);   // open ahead: the look-around ends
}

TEST_F(StandLookAroundTest, MostlyBlockedTurnsToTheMostOpenAndHeadingsWrap) {
  // Direction 3 is the most open; 4 of them below the blocked bound.
  const float d[8] = {1, 2, 3, 60, 4, 1, 2, 3};
  std::copy(d, d + 8, dist_);
  facing_ = 5.0f;
  Run({});
  ASSERT_EQ(targets_->count(), 1u);
  float heading = std::fma(3.0f, 0.75f, 5.0f) - 6.2831855f;
  EXPECT_EQ(static_cast<int32_t>(targets_->last().r[2]), static_cast<int32_t>(heading * 1000.0f));
}

// --- animations that bound an action ---

TEST_F(StandAndStartersTest, AttackEndFrameFollowsTheEntryAndTheTargetFlags) {
  constexpr uint32_t kEntry = 0x30008000;
  WriteU32(kChr + 44, kEntry);
  WriteF32(0x820019B4, 999.0f);
  const struct {
    uint32_t flags76;
    uint8_t byte54;
    float e20, e24, e32, end;
  } cases[] = {
      {0, 0, 5, 6, -1, -1},     // e32 not above zero
      {0, 0, -2, 6, 3, -2},     // then +20
      {0, 0, 5, 6, 3, 999},     // else the last frame
      {0, 1, 5, 6, 3, 6},       // +54 set: +24
      {0, 1, 5, 6, 0, 0},       //   e32 at zero
      {0x20, 0, 5, 6, 3, 6},    // flag 0x20, e32 above zero: +24 whatever +54
      {0x20, 1, 5, 6, 3, 6},
      {0x20, 0, 5, -4, -5, -4},  // e32 at or below +24: +24
      {0x20, 0, 5, -4, -3, -3},      // else e32
  };
  for (const auto& c : cases) {
    WriteU32(kChr + 76, c.flags76);
    WriteU8(kChr + 54, c.byte54);
    WriteF32(kEntry + 20, c.e20);
    WriteF32(kEntry + 24, c.e24);
    WriteF32(kEntry + 32, c.e32);
    ends_.clear();
    Call(slots::CharacterAnimEndStep, {kChr});
    ASSERT_EQ(ends_.size(), 1u);
    EXPECT_EQ(ends_[0], c.end) << c.flags76 << " " << int(c.byte54) << " " << c.e32;
  }
}

TEST_F(StandAndStartersTest, SecondSkillBlendUsesByte13AndTheDifficultyRate) {
  WriteF32(0x82000B80, 100.0f);
  WriteF32(0x82000F40, 0.01f);
  WriteU8(kChr + 13, 50);
  WriteU8(kChr + 3, 90);  // the first skill is not used
  double rate = 0.0;
  Double(slots::AnimationRateForDifficulty, [&](PPCContext& c, uint8_t*) { c.f1.f64 = rate; });
  EXPECT_FLOAT_EQ(Call(slots::CharacterLerpBySecondSkill, {kChr}, {2.0, 4.0}).f32(), 2.0f + 2.0f * 50 * 0.01f);
  rate = 0.5;  // halfway from the skill toward the constant: w = 75
  EXPECT_FLOAT_EQ(Call(slots::CharacterLerpBySecondSkill, {kChr}, {2.0, 4.0}).f32(), 2.0f + 2.0f * 75 * 0.01f);
  WriteU8(kChr + 13, 0xF6);  // signed: -10
  rate = 0.0;
  EXPECT_FLOAT_EQ(Call(slots::CharacterLerpBySecondSkill, {kChr}, {2.0, 4.0}).f32(), 2.0f - 0.2f);
}

TEST_F(StandAndStartersTest, ReactionAnimationMirrorsTheOneHoldingHandElseDraws) {
  WriteF32(0x82003B2C, 44.0f);
  Hold(kObject0, 0);
  item_flag_ = 1;  // the hand decides even for an item without one-handed poses
  Call(slots::CharacterStartActionAnimC, {kChr}, {3.0});
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7DB20u);
  EXPECT_EQ(starts_[0].mirror, 0u);
  EXPECT_EQ(draws_, 0);
  EXPECT_EQ(ends_, std::vector<float>{44.0f});
  Hold(kObject0, kObject1);
  random_ = {0, 1};
  Call(slots::CharacterStartActionAnimC, {kChr}, {3.0});
  EXPECT_EQ(starts_[1].mirror, 1u);
  EXPECT_EQ(draws_, 2);
}

TEST_F(StandAndStartersTest, DisarmedPoseBacksAwayOnlyWhenThePoseIsFarEnoughAndTheWayBackIsBlocked) {
  WriteF32(0x8200327C, 8.0f);
  WriteF32(0x82000B84, 3.0f);
  uint32_t clear = 1;
  CallRecorder& along = Double(slots::CharacterLineClearAlong, [&](PPCContext& c, uint8_t*) { c.r3.u64 = clear; });
  CallRecorder& loops = Double(slots::AnimSetLoop);
  WriteU32(kModel + 32, 0x82C7C304);
  WriteU8(kChr + 8, 1);
  Call(slots::CharacterDisarmedPoseStep, {kChr});
  EXPECT_EQ(Delay(), 1);  // still waiting
  WriteU8(kChr + 8, 0);
  current_ = 7.0f;
  Call(slots::CharacterDisarmedPoseStep, {kChr});
  EXPECT_EQ(Delay(), 16);
  EXPECT_EQ(along.count(), 0u);
  WriteU8(kChr + 8, 0);
  current_ = 8.0f;
  Call(slots::CharacterDisarmedPoseStep, {kChr});
  ASSERT_EQ(along.count(), 1u);
  EXPECT_EQ(along.last().r[0], kPos);
  EXPECT_FLOAT_EQ(float(along.last().f[0]), 3.0f);
  EXPECT_TRUE(starts_.empty());
  clear = 0;
  random_ = {1, 0};
  WriteU8(kChr + 8, 0);
  Call(slots::CharacterDisarmedPoseStep, {kChr});
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7C180u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(loops.count(), 1u);
  // Once backing away the pose test no longer matches.
  WriteU8(kChr + 8, 0);
  Call(slots::CharacterDisarmedPoseStep, {kChr});
  EXPECT_EQ(starts_.size(), 1u);
}

// --- the conditional starters ---

TEST_F(StandAndStartersTest, StartersRefuseFallingDeadOrHitCharactersAndAction6WithoutItsFlag) {
  const struct {
    uint8_t action;
    uint32_t flags;
    uint32_t started;
  } cases[] = {{4, 0, 0}, {5, 0x200, 0}, {7, 0, 0}, {6, 0, 0}, {6, 0x200, 1}, {1, 0, 1}};
  for (const auto& c : cases) {
    WriteU8(kChr + 7, c.action);
    WriteU32(kChr + 20, c.flags);
    starts_.clear();
    EXPECT_EQ(Call(slots::TryStartAction18, {kChr}).u32(), c.started) << int(c.action);
    EXPECT_EQ(Action(), c.started ? 18 : c.action);
    EXPECT_EQ(starts_.size(), c.started);
  }
  // The real action-18 start: the mirror from the first draw.
  WriteU8(kChr + 7, 1);
  random_ = {1, 0};
  starts_.clear();
  WriteF32(kUnplacedBase + 0x8068, 12.0f);
  Call(slots::TryStartAction18, {kChr});
  EXPECT_EQ(starts_[0].anim, 0x82C7DD04u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(ends_.back(), 12.0f);
}

// Inside the turn window the character stands only when its action is not
// finished by the action test: action 1 with nothing pending counts as
// finished, action 3 once the animation reached its end, action 18 never.
TEST_F(StandAndStartersTest, InsideTheTurnWindowTheActionTestDecidesTheStand) {
  WriteF32(kTurnWindowLow, -1.0f);
  WriteF32(kTurnWindowHigh, 1.0f);
  bearing_ = 0.0f;
  Double(slots::AnimSpeed, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  CallRecorder& stand = Double(slots::CharacterReturnToStand);
  CallRecorder& heading =
      Double(slots::CharacterHeadingToPoint, [this](PPCContext& c, uint8_t*) { c.f1.f64 = bearing_; });
  const struct {
    uint8_t action;
    uint32_t w56;
    float frame;
    bool stands;
  } cases[] = {{1, 0, 0, false}, {1, 1, 0, true}, {3, 0, 4, true}, {3, 0, 10, false}, {18, 0, 10, true}};
  for (const auto& c : cases) {
    WriteU8(kChr + 7, c.action);
    WriteU32(kChr + 44, 0);
    WriteU32(kChr + 52, 0);
    WriteU32(kChr + 56, c.w56);
    current_ = c.frame;
    const size_t before = stand.count();
    Call(slots::TurnTowardPlayerOrIdle, {kChr});
    EXPECT_EQ(stand.count() - before, c.stands ? 1u : 0u) << int(c.action) << " " << c.frame;
    EXPECT_EQ(Action(), c.action);
  }
  // The bearing is the character's toward the player's position.
  EXPECT_EQ(heading.last().r[0], kChr);
  EXPECT_EQ(heading.last().r[1], kBody + 12);
}

// Outside the window (its bounds are inside) the character turns with the
// reaction animation as a fresh action 18, whatever the action test says.
TEST_F(StandAndStartersTest, OutsideTheTurnWindowTheCharacterTurnsAsAFreshReaction) {
  WriteF32(kTurnWindowLow, -1.0f);
  WriteF32(kTurnWindowHigh, 1.0f);
  Double(slots::AnimSpeed, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  CallRecorder& stand = Double(slots::CharacterReturnToStand);
  const struct {
    float bearing;
    bool turns;
  } cases[] = {{-1.25f, true}, {-1.0f, false}, {1.0f, false}, {1.25f, true}};
  for (const auto& c : cases) {
    bearing_ = c.bearing;
    WriteU8(kChr + 7, 1);
    WriteU32(kChr + 56, 1);  // pending: inside the window it stands
    WriteU8(kChr + 8, 7);
    WriteU8(kChr + 14, 3);  // the aim blend, which a reset action puts back to 10
    starts_.clear();
    const size_t before = stand.count();
    Call(slots::TurnTowardPlayerOrIdle, {kChr});
    EXPECT_EQ(Action(), c.turns ? 18 : 1) << c.bearing;
    EXPECT_EQ(starts_.size(), c.turns ? 1u : 0u) << c.bearing;
    EXPECT_EQ(ReadU8(kChr + 14), c.turns ? 10u : 3u) << c.bearing;
    EXPECT_EQ(ReadU8(kChr + 8), c.turns ? 0u : 7u) << c.bearing;
    EXPECT_EQ(stand.count() - before, c.turns ? 0u : 1u) << c.bearing;
  }
}

class SideStartersTest : public StandAndStartersTest {
 protected:
  void SetUp() override {
    StandAndStartersTest::SetUp();
    WriteF32(kSideWindow, 1.0f);
    WriteF32(kSideWindow + 4, 5.0f);
    WriteF32(kSideWindow + 8, 2.5f);
    WriteF32(kSideWindow + 12, 3.5f);
    WriteF32(kDodgeSideDistance, 7.0f);
    WriteF32(kSidestepSideDistance, 9.0f);
    clear_ = &Double(slots::CharacterSideStepClear,
                     [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 0 ? clear0_ : clear1_; });
    WriteU8(kChr + 7, 1);
  }
  uint32_t clear0_ = 1, clear1_ = 1;
  CallRecorder* clear_ = nullptr;
};

// A player's copy: without their animation records no guard dodges or
// throws (the starters answer 0 and leave the action as it was), and an
// object use takes effect at once and the guard stands again.
TEST_F(SideStartersTest, WithoutTheirAnimationsGuardsDoNotDodgeOrThrowAndUseAtOnce) {
  UnplacedNotes notes;
  for (uint32_t record : {kDodgePlainAnim, kDodgeSameSideAnim, kDodgeOtherSideAnim, kThrowAnim, kObjectUseAnim})
    WriteU16(record + 4, 0);
  bearing_ = 0.5f;
  clear0_ = clear1_ = 1;
  EXPECT_EQ(Call(slots::TryStartAction11, {kChr}).u32(), 0u);
  EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), 0u);
  EXPECT_EQ(Action(), 1);
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(notes.Named("kDodgePlainAnim"));
  EXPECT_TRUE(notes.Named("kThrowAnim"));
  auto& state_a = Double(slots::StartStageStateA);
  auto& stand = Double(slots::CharacterReturnToStand);
  Call(slots::StartAction19, {kChr});
  EXPECT_EQ(state_a.count(), 1u);
  EXPECT_EQ(stand.count(), 1u);
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(notes.Named("kObjectUseCue"));
}

// With its animation the object use plays it on the side of the one object
// held (a drawn side with two or none) from its start frame at its speed, to
// its end frame, as action 19 with no delay.
TEST_F(SideStartersTest, AnObjectUsePlaysOnTheSideOfTheOneObjectHeld) {
  WriteF32(kObjectUseStart, 3.0f);
  WriteF32(kObjectUseSpeed, 1.5f);
  WriteF32(kObjectUseEnd, 40.0f);
  struct Case {
    uint32_t h0, h1, draw, side;
  };
  for (const Case& k : {Case{0, kObject1, 0, 1}, Case{kObject0, 0, 1, 0}, Case{kObject0, kObject1, 1, 1},
                        Case{0, 0, 0, 0}}) {
    starts_.clear();
    ends_.clear();
    Hold(k.h0, k.h1);
    random_ = {0, k.draw};
    WriteU8(kChr + 7, 1);
    WriteU8(kChr + 8, 9);
    Call(slots::StartAction19, {kChr});
    SCOPED_TRACE(::testing::Message() << k.h0 << " " << k.h1 << " " << k.draw);
    EXPECT_EQ(Action(), 19);
    EXPECT_EQ(Delay(), 0);
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].anim, kObjectUseAnim);
    EXPECT_EQ(starts_[0].mirror, k.side);
    EXPECT_EQ(starts_[0].start, 3.0f);
    EXPECT_EQ(starts_[0].speed, 1.5f);
    EXPECT_EQ(ends_, std::vector<float>{40.0f});
  }
}

TEST_F(SideStartersTest, DodgeNeedsThePlayerInAWindowAndTakesTheOtherSideWhenTheFirstIsBlocked) {
  for (const float b : {1.0f, 2.0f, 2.5f, 3.5f, 5.0f}) {
    bearing_ = b;
    EXPECT_EQ(Call(slots::TryStartAction11, {kChr}).u32(), 0u) << b;
  }
  EXPECT_EQ(clear_->count(), 0u);
  bearing_ = 3.0f;
  clear0_ = 0;
  clear1_ = 0;
  random_ = {0, 0};  // even: side 1 first
  WriteU32(kChr + 44, 0x1234);
  WriteU8(kChr + 14, 3);  // the aim blend, which a started action resets to 10
  EXPECT_EQ(Call(slots::TryStartAction11, {kChr}).u32(), 0u);
  EXPECT_EQ(clear_->count(), 2u);
  EXPECT_EQ(clear_->calls[0].r[1], 1u);
  EXPECT_FLOAT_EQ(float(clear_->calls[0].f[0]), 7.0f);
  EXPECT_EQ(clear_->calls[1].r[1], 0u);
  EXPECT_EQ(ReadU32(kChr + 44), 0x1234u);  // untouched
  EXPECT_EQ(ReadU8(kChr + 14), 3u);
  EXPECT_EQ(Action(), 1);
  // Side 1 blocked, side 0 clear: the real dodge start with the plain animation mirrored for side 0.
  clear0_ = 1;
  random_ = {0, 0};
  WriteF32(kDodgePlainEnd, 17.0f);
  WriteF32(kDodgeStart, 2.0f);
  bearing_ = 0.5f;
  EXPECT_EQ(Call(slots::TryStartAction11, {kChr}).u32(), 1u);
  EXPECT_EQ(Action(), 11);
  EXPECT_EQ(ReadU8(kChr + 14), 10u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, kDodgePlainAnim);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].start, 2.0f);
  EXPECT_EQ(ends_, std::vector<float>{17.0f});
}

TEST_F(SideStartersTest, ArmedDodgeAnimationFollowsTheHandAgainstTheSide) {
  WriteF32(kDodgeSameSideEnd, 21.0f);
  WriteF32(kDodgeOtherSideEnd, 22.0f);
  Hold(0, kObject1);
  const struct {
    uint32_t side, item_flag;
    std::deque<uint32_t> draws;
    uint32_t anim, mirror;
  } cases[] = {{1, 0, {0, 1}, kDodgeSameSideAnim, 1},
               {0, 0, {0, 1}, kDodgeOtherSideAnim, 1},
               {0, 0, {0, 0}, kDodgePlainAnim, 1},   // not armed by the draw
               {1, 1, {}, kDodgePlainAnim, 0}};      // an item without one-handed poses
  for (const auto& c : cases) {
    starts_.clear();
    item_flag_ = c.item_flag;
    random_ = c.draws;
    Call(slots::StartAction11, {kChr, c.side});
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].anim, c.anim);
    EXPECT_EQ(starts_[0].mirror, c.mirror);
    EXPECT_EQ(Action(), 11);
  }
}

TEST_F(SideStartersTest, SidestepTwinUsesItsOwnDistanceAndTheRealSidestepStart) {
  bearing_ = 6.0f;
  clear1_ = 0;
  random_ = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Call(slots::TryStartAction12, {kChr}).u32(), 1u);
  EXPECT_FLOAT_EQ(float(clear_->calls[0].f[0]), 9.0f);
  EXPECT_EQ(Action(), 12);
  EXPECT_EQ(starts_.size(), 1u);
}

class SideWalkTest : public StandAndStartersTest {
 protected:
  void SetUp() override {
    StandAndStartersTest::SetUp();
    WriteU8(kChr + 7, 1);
    WriteF32(kPos + 12, 10.0f);
    WriteF32(kPos + 16, 2.0f);
    WriteF32(kPos + 20, 20.0f);
    WriteF32(kSideWalkDistance, 4.0f);      // D
    WriteF32(kSideWalkDistance + 4, 1.0f);  // B
    WriteF32(kSideWalkDistance + 8, 0.0f);  // S: distance 4 whatever the draw
    WriteF32(kSideWalkReach, 0.25f);
    WriteF32(kSideWalkSpeed, 2.0f);
    WriteF32(kWalkCycleTravel + 4, 0.5f);   // plain walk: 1 unit a tick at speed 2
    WriteF32(kWalkCycleTravel + 16, 0.25f);  // armed walk
    Double(slots::CharacterSideStepDirection, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r5.u32, 1.0f);
      StoreF32(b, c.r5.u32 + 4, 0.0f);
      StoreF32(b, c.r5.u32 + 8, 0.0f);
      c.r3.u64 = 1;
    });
    lines_ = &Double(slots::CharacterLineCheck, [this](PPCContext& c, uint8_t* b) {
      points_.push_back(LoadF32(b, c.r4.u32));
      dirs_.push_back(LoadF32(b, c.r5.u32));
      c.r3.u64 = line_clear_[(points_.size() - 1) % 2];
    });
    WriteU32(kGameTime, 1000);
    WriteU32(kChr + 200, 1000 - 181);
  }
  std::vector<float> points_, dirs_;
  uint32_t line_clear_[2] = {1, 1};
  CallRecorder* lines_ = nullptr;
};

TEST_F(SideWalkTest, WaitsPastTheLastRunThenWalksToAClearSideAndCountsItsTicks) {
  WriteU32(kChr + 200, 1000 - 180);
  EXPECT_EQ(Call(slots::TryStartAction13, {kChr}).u32(), 0u);
  EXPECT_EQ(draws_, 0);
  WriteU32(kChr + 200, 1000 - 181);
  line_clear_[0] = 0;
  EXPECT_EQ(Call(slots::TryStartAction13, {kChr}).u32(), 1u);
  EXPECT_EQ(points_, (std::vector<float>{14.0f, 6.0f}));
  EXPECT_EQ(dirs_, (std::vector<float>{1.0f, -1.0f}));
  EXPECT_EQ(Action(), 13);
  EXPECT_EQ(ReadF32(kChr + 44), 6.0f);
  EXPECT_EQ(ReadF32(kChr + 48), 2.0f);
  EXPECT_EQ(ReadF32(kChr + 52), 20.0f);
  EXPECT_EQ(ReadF32(kChr + 56), 0.25f);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 60)), 4);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, kSideWalkPlainAnim);
  EXPECT_EQ(starts_[0].speed, 2.0f);
  EXPECT_TRUE(ends_.empty());
  // Both sides blocked: nothing.
  line_clear_[0] = line_clear_[1] = 0;
  WriteU8(kChr + 7, 1);
  EXPECT_EQ(Call(slots::TryStartAction13, {kChr}).u32(), 0u);
  EXPECT_EQ(Action(), 1);
}

TEST_F(SideWalkTest, WalkToTheOwnPositionTakesNoTicksAndOneHandedUsesTheArmedWalk) {
  Hold(kObject0, 0);
  const float own[3] = {10.0f, 2.0f, 20.0f};
  for (int i = 0; i < 3; ++i) WriteF32(0x30007000 + 4 * i, own[i]);
  Call(slots::StartAction13, {kChr, 0x30007000});
  EXPECT_EQ(ReadU32(kChr + 60), 0u);
  EXPECT_EQ(starts_[0].anim, kSideWalkArmedAnim);
  EXPECT_EQ(starts_[0].mirror, 0u);
  EXPECT_EQ(draws_, 0);
}

// On the program's own values the side walk goes 50 to 150 to the side,
// by the draw, at the walk's own speed, and counts its ticks from that.
TEST_F(SideWalkTest, TheProgramsValuesWalkAStretchByTheDrawAtTheWalksSpeed) {
  for (uint32_t word : {kSideWalkDistance, kSideWalkDistance + 4, kSideWalkDistance + 8, kSideWalkSpeed,
                        kSideWalkReach})
    WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  struct Case {
    uint32_t first, second;
    float distance;
  };
  for (const Case& c : {Case{0, 0, 50.0f}, Case{0, 0x40000000, 100.0f}, Case{1, 0x7FFFFFFF, 150.0f}}) {
    WriteU8(kChr + 7, 1);
    starts_.clear();
    points_.clear();
    random_ = {c.first, c.second, 0, 0};
    ASSERT_EQ(Call(slots::TryStartAction13, {kChr}).u32(), 1u) << c.distance;
    EXPECT_FLOAT_EQ(ReadF32(kChr + 44) - 10.0f, c.distance);
    EXPECT_EQ(ReadF32(kChr + 56), 20.0f);
    // The plain walk covers 0.5 a tick at speed 1.
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 60)), static_cast<int32_t>(c.distance / 0.5f)) << c.distance;
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].speed, 1.0f);
  }
}

class ThrowStartTest : public StandAndStartersTest {
 protected:
  void SetUp() override {
    StandAndStartersTest::SetUp();
    WriteU8(kChr + 7, 1);
    WriteF32(kThrowMinDistance, 3.0f);
    WriteF32(kThrowEnd, 40.0f);
    Double(slots::AiDistanceToPlayer, [this](PPCContext& c, uint8_t*) { c.f1.f64 = distance_; });
    spawns_ = &Double(slots::SpawnObjectForOwnerForward, [this](PPCContext& c, uint8_t*) { c.r3.u64 = spawn_; });
    WriteU32(kSpawned + 8, kSpawnedObject);
    WriteU32(kSpawnedObject + 100, 0x1);
  }
  float distance_ = 10.0f;
  uint32_t spawn_ = kSpawned;
  CallRecorder* spawns_ = nullptr;
};

TEST_F(ThrowStartTest, ChanceByteDecidesAndTheDistanceGuards) {
  const struct {
    uint8_t chance;
    uint32_t first, second;
    uint32_t started;
  } cases[] = {{0, 0, 0, 0}, {255, 1, 0x7FFFFFFF, 1}, {10, 1, 4, 1}, {9, 1, 4, 0}};
  for (const auto& c : cases) {
    WriteU8(kChr + 7, 1);
    WriteU8(kChr + 16, c.chance);
    random_ = {c.first, c.second};
    EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), c.started) << int(c.chance);
  }
  WriteU8(kChr + 7, 1);
  distance_ = 2.9f;
  EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), 0u);
  EXPECT_EQ(Action(), 1);
}

TEST_F(ThrowStartTest, HeldGrenadeThrowsFromItsHandElseOneIsMadeForTheFreeHand) {
  WriteU8(kChr + 16, 255);
  WriteU8(kOwner1 + 128, 26);
  WriteU8(kOwner0 + 128, 3);
  Hold(kObject0, kObject1);
  EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), 1u);
  EXPECT_EQ(starts_.back().anim, kThrowAnim);
  EXPECT_EQ(starts_.back().mirror, 1u);
  EXPECT_EQ(spawns_->count(), 0u);
  // Hand 0 holds another item, hand 1 free: a new one for hand 1.
  Hold(kObject0, 0);
  WriteU8(kChr + 7, 1);
  EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), 1u);
  ASSERT_EQ(spawns_->count(), 1u);
  EXPECT_EQ(spawns_->last().r[1], 196u);
  EXPECT_EQ(spawns_->last().r[2], 26u);
  EXPECT_EQ(spawns_->last().r[3], 0x10000000u);
  EXPECT_EQ(ReadU32(kSpawnedObject + 100), 0x801u);
  EXPECT_EQ(starts_.back().mirror, 1u);
  EXPECT_EQ(ends_.back(), 40.0f);
  EXPECT_EQ(Action(), 20);
  // Both hands full of other items, or no object made: nothing.
  WriteU8(kOwner1 + 128, 3);
  Hold(kObject0, kObject1);
  WriteU8(kChr + 7, 1);
  EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), 0u);
  Hold(0, 0);
  spawn_ = 0;
  EXPECT_EQ(Call(slots::TryStartAction20, {kChr}).u32(), 0u);
  EXPECT_EQ(spawns_->last().r[3], 0u);
  EXPECT_EQ(Action(), 1);
}

// --- the throw and the turning step ---

class TurnTest : public StandAndStartersTest {
 protected:
  void SetUp() override {
    StandAndStartersTest::SetUp();
    WriteF32(0x820036D0, 3.1415927f);
    WriteF32(tb::kFrameStepFloat, 1.0f);
    WriteF32(kModel + 164, 0.5f);
    WriteF32(kTurnScale, 0.2f);  // step = 1 x 0.5 x factor x 0.2
    roots_ = &Double(slots::ModelSetRootAngle);
  }
  uint32_t Turn(uint32_t mode, float limit = 100.0f, float factor = 1.0f, float offset = 0.0f) {
    return Call(slots::CharacterTurnTowardTarget, {kChr, mode}, {limit, factor, offset}).u32();
  }
  float Root() const { return float(roots_->last().f[0]); }
  CallRecorder* roots_ = nullptr;
};

TEST_F(TurnTest, OneStepTowardTheNearerSideOrOntoTheTargetWithinAStep) {
  facing_ = 1.0f;
  WriteU8(kChr + 7, 3);  // other actions turn toward the player's body
  const struct {
    float bearing;
    uint32_t result;
    float root;
  } cases[] = {
      {0.05f, 3, 1.05f},   // within a step: onto the target
      {0.1f, 1, 1.1f},     // exactly a step: one step, the mode
      {2.0f, 1, 1.1f},
      {4.0f, 1, 0.9f},     // the other side is nearer
      {6.25f, 3, 1.0f + 6.25f - 6.2831855f},
  };
  for (const auto& c : cases) {
    bearing_ = c.bearing;
    EXPECT_EQ(Turn(1), c.result) << c.bearing;
    EXPECT_FLOAT_EQ(Root(), c.root) << c.bearing;
  }
  // Past the frame limit the answer is 2; mode 2 does nothing at all.
  current_ = 100.0f;
  bearing_ = 2.0f;
  EXPECT_EQ(Turn(1), 2u);
  const size_t turned = roots_->count();
  EXPECT_EQ(Turn(2), 2u);
  EXPECT_EQ(roots_->count(), turned);
}

TEST_F(TurnTest, TheStandingActionTurnsTowardItsOwnTarget) {
  // Action 1 reads the target at +48/+52 through the real target heading.
  WriteU8(kChr + 7, 1);
  WriteF32(0x8200414C, 0.01f);
  WriteU32(kChr + 48, 0x10);
  WriteU32(kChr + 52, 5);  // 0.05: within a step
  WriteU32(kChr + 56, 1);
  WriteU32(kChr + 60, 1);
  WriteU32(kModel + 32, 0x82C8004C);
  WriteU16(0x82C8004C + 4, 31);
  Call(slots::CharacterStandStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 60), 3u);
  EXPECT_FLOAT_EQ(Root(), 0.05f);
  EXPECT_EQ(ReadU32(kChr + 48), 0u);  // the fixed heading is done
  EXPECT_EQ(idles_->count(), 1u);
}

TEST_F(TurnTest, ThrowCuesActOnTheHeldObjectAndTheCharacterStandsAtTheEnd) {
  WriteF32(kThrowArmFrame, 2.0f);
  WriteF32(kThrowFuseFrame, 4.0f);
  WriteF32(kThrowReleaseFrame, 6.0f);
  WriteF32(kThrowTurnStart, 1.0f);
  WriteF32(kThrowTurnEnd, 5.0f);
  CallRecorder& releases = Double(slots::ReleaseAttachedObject);
  CallRecorder& stands = Double(slots::CharacterReturnToStand);
  WriteU8(kModel + 36, 1);  // hand 1 throws
  Hold(0, kObject1);
  WriteU32(kOwner1 + 100, 0x801);
  WriteU8(kChr + 7, 20);
  bearing_ = 2.0f;
  current_ = 4.0f;
  Call(slots::CharacterThrowStep, {kChr});
  EXPECT_EQ(ReadU32(kOwner1 + 100), 0x001u);
  EXPECT_EQ(ReadU16(kOwner1 + 130), 180);
  EXPECT_EQ(releases.count(), 0u);
  EXPECT_EQ(roots_->count(), 1u);  // inside the turning window
  current_ = 5.5f;
  Call(slots::CharacterThrowStep, {kChr});
  EXPECT_EQ(roots_->count(), 1u);
  current_ = 6.0f;
  Call(slots::CharacterThrowStep, {kChr});
  ASSERT_EQ(releases.count(), 1u);
  EXPECT_EQ(releases.last().r[0], kObject1);
  EXPECT_EQ(releases.last().r[1], 3u);
  EXPECT_EQ(ReadU16(kChr + 18) & 1, 1);
  EXPECT_EQ(stands.count(), 0u);
  // No object left: the animation ends and the character stands.
  Hold(0, 0);
  WriteU16(kChr + 18, 0);
  current_ = 10.0f;
  Call(slots::CharacterThrowStep, {kChr});
  EXPECT_EQ(stands.count(), 1u);
  EXPECT_EQ(ReadU32(kChr + 64), 1u);
  EXPECT_EQ(ReadU16(kChr + 18), 0);
  EXPECT_EQ(releases.count(), 1u);
}

}  // namespace
