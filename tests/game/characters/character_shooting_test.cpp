// A character's shot on guest records: the rate of fire and its tracers, the
// sight gate, the muzzle in a wall, the shot line and its impact, the player,
// characters and objects it reaches, launched objects; the facing yaw, the
// muzzle point and the firing display.
#include <cmath>
#include <deque>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/aim_and_line_of_fire.h"
#include "ai_commands/firing_start.h"
#include "ai_commands/hit_reactions.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "characters/character_shooting.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effect_lines.h"
#include "effects/object_placement.h"
#include "effects/tracers.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "player_control/player_hits.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x31000000, kPos = 0x31001000, kModel = 0x31002000;
constexpr uint32_t kHeld = 0x31003000, kWeapon = 0x31003100, kInstance = 0x31003200;
constexpr uint32_t kBody = 0x31004000, kTarget = 0x31005000, kTargetPos = 0x31005400, kTargetModel = 0x31005800;
constexpr uint32_t kEntry = 0x31006000, kObject = 0x31007000, kBlock = 0x31007400;
constexpr uint32_t kWallTriangle = 0x31008000;
constexpr uint32_t kTick = 1000;

struct Line {
  uint32_t word;
  float f[8];
  uint32_t mask;
};

class ShootTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x820019BC, 6.25f);      // full turn
    WriteF32(0x82000C28, 50.0f);      // muzzle height
    WriteF32(0x82000B88, 10.0f);      // muzzle side offset
    WriteF32(0x82003F1C, 1000.0f);    // shot length
    WriteF32(0x82003F18, 2.0f);       // stand-off from a wall
    WriteF32(0x82003864, 0.0f);       // player reach
    WriteF32(0x820036E8, 100.0f);     // near-impact distance, squared
    WriteF32(0x8200456C, 10000.0f);   // launch distance, squared
    WriteF32(0x820045D0, 0.5f);       // hit-angle factor
    WriteF32(0x82000BF4, 2.0f);       // damage scale
    WriteF32(0x820019B4, -1.0f);      // hit-wait preset
    WriteF32(0x820036D8, 3.0f);       // grenade speed
    WriteF32(tb::kFrameStepFloat, 2.0f);
    WriteU32(kGameTime, kTick);

    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteU32(kChr + 232, kTick);  // saw the player just now
    WriteU8(kPos, kThingCharacter);
    WriteU32(kPos + 8, kChr);
    Vec(kPos + 12, 0, 0, 0);
    WriteU32(kPos + 24, 0x31009000);
    WriteU32(kHeld + 8, kWeapon);
    WriteU32(kWeapon + 20, kInstance);
    Hold(5);
    WriteU8(kBody, kThingPlayerBody);
    Vec(kBody + 12, 0, 0, 5000);  // far behind any impact
    WriteU32(kBody + 24, 0x3100A000);

    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    Double(slots::ItemPropertyByteScaled, [this](PPCContext& c, uint8_t*) { c.r3.u64 = uint8_t(interval_); });
    Double(slots::ItemPropertyFloat, [](PPCContext& c, uint8_t*) { c.f1.f64 = 10.0; });
    Double(slots::ModelRootStateValue, [this](PPCContext& c, uint8_t*) { c.f1.f64 = yaw_; });
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      Line l{Load32(b, c.r3.u32)};
      for (unsigned i = 0; i < 8; ++i) l.f[i] = float(c.fpr(1 + i).f64);
      l.mask = StackArgument(b, c, 10);
      lines_.push_back(l);
      uint32_t clear = 1;
      if (!blocked_.empty()) {
        clear = blocked_.front() ? 0 : 1;
        blocked_.pop_front();
      }
      if (clear == 0) Store32(b, c.r3.u32, kWallTriangle);
      c.r3.u64 = clear;
    });
    Double(slots::ClearCollisionResult);
    Double(slots::GetCollisionResult, [](PPCContext& c, uint8_t* b) {
      // A wall across the shot at z = 100.
      StoreF32(b, c.r3.u32, -50), StoreF32(b, c.r3.u32 + 4, 0), StoreF32(b, c.r3.u32 + 8, 100);
      StoreF32(b, c.r4.u32, 50), StoreF32(b, c.r4.u32 + 4, 0), StoreF32(b, c.r4.u32 + 8, 100);
      c.r3.u64 = 1;
    });
    Double(slots::CharacterLineOfFireClear, [this](PPCContext& c, uint8_t*) { c.r3.u64 = line_clear_; });
    collidable_ = &Double(slots::CharacterSetCollidable);
    hits_player_ = DoubleHitChance() ? &Double(slots::CharacterShotHitsPlayer,
                                               [this](PPCContext& c, uint8_t* b) {
                                                 Store32(b, c.r4.u32, cone_);
                                                 Store32(b, c.r5.u32, player_hit_);
                                               })
                                     : nullptr;
    spark_ = &Double(slots::tb_guard_miss_spark, [this](PPCContext& c, uint8_t* b) {
      spark_impact_ = {LoadF32(b, c.r3.u32 + 112), LoadF32(b, c.r3.u32 + 116), LoadF32(b, c.r3.u32 + 120)};
      c.r3.u64 = 0;
    });
    marks_ = &Double(slots::RegisterPendingEntry);
    sound_at_object_ = &Double(slots::PlayRandomSoundAtObject);
    sound_at_point_ = &Double(slots::PlayRandomSoundAtPoint);
    damage_object_ = &Double(slots::DamageObjectForward);
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    tracers_ = &Double(slots::EffectStartRandomized);
    sound_step_ = &Double(slots::CharacterWeaponSoundStep);
    display_ = &Double(slots::ObjectModelKindCheck);
    flinch_ = &Double(slots::CharacterStartFlinch);
    Double(slots::CharacterHeadingToPoint, [this](PPCContext& c, uint8_t*) { c.f1.f64 = hit_heading_; });
    Double(slots::IsModifierActiveForCurrentPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::CharacterPlayHitSound);
    Double(slots::CharacterActionFrameLimit, [this](PPCContext& c, uint8_t* b) {
      if (wait_) StoreF32(b, c.r4.u32, wait_frame_);
      c.r3.u64 = wait_ ? 1 : 0;
    });
    react_ = &Double(slots::CharacterReactToHit);
    end_frames_ = &Double(slots::AnimSetEndFrame);
  }

  virtual bool DoubleHitChance() const { return true; }
  void Vec(uint32_t a, float x, float y, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
  }
  std::vector<float> ReadVec(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  void Hold(int32_t item) {
    WriteU32(kChr + 352, item != 0 ? kHeld : 0);
    WriteU8(kWeapon + 128, uint8_t(item));
  }
  void Shoot(uint32_t hand = 0) { Call(slots::CharacterShootAt, {kChr, hand}); }
  // The line the shot hits: the position at which the line test stopped.
  void HitAt(uint32_t position) { WriteU32(kLineHitPosition, position); }
  void TargetCharacter(int8_t action) {
    WriteU8(kTargetPos, kThingCharacter);
    WriteU32(kTargetPos + 8, kTarget);
    Vec(kTargetPos + 12, 0, 0, 100);
    WriteU32(kTarget + 24, kTargetPos);
    WriteU32(kTarget + 28, kTargetModel);
    WriteU8(kTarget + 7, uint8_t(action));
    HitAt(kTargetPos);
  }
  uint64_t LastFired() const { return sound_step_->last().r[2]; }
  uint64_t LastFlash() const { return display_->last().r[1]; }

  int8_t interval_ = -1;
  float yaw_ = 0;
  float hit_heading_ = 1.5f;  // the struck character's heading to the shot's source
  uint32_t line_clear_ = 1, cone_ = 0, player_hit_ = 0;
  bool wait_ = false;
  float wait_frame_ = 0;
  std::deque<bool> blocked_;
  std::vector<Line> lines_;
  std::vector<float> spark_impact_;
  CallRecorder *collidable_, *hits_player_, *spark_, *marks_, *sound_at_object_, *sound_at_point_, *damage_object_;
  CallRecorder *tracers_, *sound_step_, *display_, *flinch_, *react_, *end_frames_;
};

TEST_F(ShootTest, IntervalFiresEveryNthCallWithATracerEveryOther) {
  interval_ = 3;
  const struct {
    uint64_t fired, flash;
    size_t lines, tracers;
  } calls[] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 2, 0}, {1, 0, 2, 0}, {1, 0, 2, 0}, {1, 1, 4, 1}};
  for (size_t i = 0; i < std::size(calls); ++i) {
    Shoot();
    EXPECT_EQ(ReadU8(kChr + 4), i + 1);
    EXPECT_EQ(LastFired(), calls[i].fired) << "call " << i + 1;
    EXPECT_EQ(LastFlash(), calls[i].flash) << "call " << i + 1;
    EXPECT_EQ(lines_.size(), calls[i].lines) << "call " << i + 1;
    EXPECT_EQ(tracers_->count(), calls[i].tracers) << "call " << i + 1;
  }
  // Continuous fire leaves a tracer on every bullet; an interval of 0 fires
  // every call without one, and item 22 always has one.
  const struct {
    int8_t interval;
    int32_t item;
    size_t tracers;
  } kinds[] = {{-1, 5, 2}, {0, 5, 0}, {0, 22, 2}, {-1, 15, 0}, {-1, 3, 0}};
  for (const auto& k : kinds) {
    interval_ = k.interval;
    Hold(k.item);
    const size_t before = tracers_->count(), lines = lines_.size();
    Shoot();
    Shoot();
    EXPECT_EQ(lines_.size(), lines + 4) << int(k.interval) << " item " << k.item;
    EXPECT_EQ(tracers_->count() - before, k.tracers) << int(k.interval) << " item " << k.item;
  }
}

TEST_F(ShootTest, TracerRunsFromTheMuzzleToTheImpactInTheHandsRecord) {
  Shoot(1);
  ASSERT_EQ(tracers_->count(), 0u);  // hand 1 holds nothing
  EXPECT_EQ(sound_step_->count(), 0u);
  WriteU32(kChr + 356, kHeld);
  Shoot(1);
  ASSERT_EQ(tracers_->count(), 1u);
  const RecordedCall& t = tracers_->last();
  EXPECT_EQ(t.r[0], kChr + 384 + 44);
  EXPECT_EQ(t.r[1], 5u);
  // Facing +z with no held point: the muzzle is lifted and moved to hand 1's side.
  EXPECT_EQ(ReadVec(uint32_t(t.r[2])), (std::vector<float>{10, 50, 0}));
  EXPECT_EQ(ReadVec(uint32_t(t.r[3])), (std::vector<float>{10, 50, 1000}));
  EXPECT_EQ(ReadU8(kChr + 5), 1);
}

// The real start: the hand's record runs from the muzzle along the whole
// shot, its distances in fractions of it, and the tracer step moves its head.
TEST_F(ShootTest, TheStartedTracerRunsAlongTheShot) {
  rex::ClearDouble(slots::EffectStartRandomized);
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  WriteF32(kConst325C, 1.0f);
  WriteF32(kConst36DC, 100.0f);  // world units a step
  WriteF32(0x820036E4, 50.0f);   // the streak
  WriteF32(kConst2EF4, 10.0f);   // clearance short of the impact
  WriteU32(kChr + 356, kHeld);
  WriteU8(kChr + 384 + 44, kTracerIdle);
  Shoot(1);
  const auto& t = View<TracerRecord>(base(), kChr + 384 + 44);
  EXPECT_EQ(t.state, 0);
  EXPECT_EQ(t.kind, 5);
  EXPECT_EQ(ReadVec(kChr + 384 + 44 + 4), (std::vector<float>{10, 50, 0}));
  EXPECT_EQ(ReadVec(kChr + 384 + 44 + 16), (std::vector<float>{0, 0, 1000}));
  EXPECT_FLOAT_EQ(t.end_distance, 0.99f);
  EXPECT_FLOAT_EQ(t.speed, 0.1f);
  EXPECT_FLOAT_EQ(t.length, 0.05f);
  EXPECT_EQ(t.head, 0.0f);
  WriteU32(kFrameStep, 1);
  WriteF32(kFrameStepFactor, 1.0f);
  Call(slots::TracerStep, {kChr + 384 + 44});
  EXPECT_FLOAT_EQ(t.head, 0.1f);
  EXPECT_EQ(t.state, 1);
}

TEST_F(ShootTest, WithoutARecentSightOnlyContinuousFireGoesOn) {
  WriteU32(kChr + 232, kTick - 121);
  interval_ = 2;
  Shoot();
  EXPECT_EQ(sound_step_->count(), 0u);
  ASSERT_EQ(display_->count(), 1u);
  EXPECT_EQ(LastFlash(), 0u);
  EXPECT_EQ(ReadU8(kChr + 4), 0);  // the counter does not move
  interval_ = -1;
  Shoot();
  EXPECT_EQ(lines_.size(), 2u);
  // In action 8 with the player not a target, the gate stays open.
  interval_ = 1;
  WriteU8(kChr + 7, 8);
  WriteU32(kChr + 44, kEntry);
  WriteU32(kChr + 76, 0);
  Shoot();
  EXPECT_EQ(lines_.size(), 4u);
  EXPECT_EQ(hits_player_->count(), 0u);
  EXPECT_EQ(ReadU32(kChr + 72), kTick);  // stamped though the player is never tested
  // 120 ticks ago still counts as seen.
  WriteU8(kChr + 7, 1);
  interval_ = 2;
  WriteU32(kChr + 232, kTick - 120);
  Shoot();
  EXPECT_EQ(sound_step_->count(), 3u);
}

TEST_F(ShootTest, MuzzleInsideAWallTakesTheShotBack) {
  WriteF32(kChr + 172, 8.0f);
  yaw_ = 0.0f;
  blocked_ = {true};
  Shoot();
  ASSERT_EQ(lines_.size(), 1u);
  const Line& wall = lines_[0];
  EXPECT_EQ(wall.word, 0x31009000u);
  EXPECT_EQ(wall.mask, 2u);
  EXPECT_EQ((std::vector<float>(wall.f, wall.f + 8)), (std::vector<float>{0, 0, -10, 0, 42, 42, 0, 1}));
  EXPECT_EQ(ReadU8(kChr + 4), 0);
  EXPECT_EQ(LastFired(), 0u);
  EXPECT_EQ(LastFlash(), 0u);
  EXPECT_EQ(tracers_->count(), 0u);
  EXPECT_EQ(collidable_->count(), 0u);
}

TEST_F(ShootTest, ABlockedShotStopsInFrontOfTheWallAndMarksIt) {
  WriteU8(kWallTriangle + 3, 17);
  blocked_ = {false, true};
  HitAt(0);
  Shoot();
  ASSERT_EQ(lines_.size(), 2u);
  const Line& shot = lines_[1];
  EXPECT_EQ(shot.word, 0x31009000u);  // the room the muzzle test left
  EXPECT_EQ(shot.mask, 27u);
  EXPECT_EQ((std::vector<float>(shot.f, shot.f + 8)), (std::vector<float>{-10, 0, -10, 1000, 50, 50, 50, 50}));
  ASSERT_EQ(collidable_->count(), 2u);
  EXPECT_EQ(collidable_->calls[0].r[1], 0u);
  EXPECT_EQ(collidable_->calls[1].r[1], 1u);
  // The wall at z = 100, less the stand-off; the hook sees it in the frame.
  const std::vector<float> impact{-10, 50, 98};
  EXPECT_EQ(spark_impact_, impact);
  ASSERT_EQ(marks_->count(), 1u);
  EXPECT_EQ(ReadVec(uint32_t(marks_->last().r[0])), impact);
  EXPECT_EQ(marks_->last().r[1], 1u);
  EXPECT_EQ(marks_->last().r[2], 17u);  // the room byte, also left in r6
  EXPECT_EQ(marks_->last().r[3], 17u);
  EXPECT_EQ(marks_->last().f[0], 2.0);
  ASSERT_EQ(sound_at_point_->count(), 1u);
  EXPECT_EQ(ReadVec(uint32_t(sound_at_point_->last().r[1])), impact);
  EXPECT_EQ(LastFired(), 1u);
  EXPECT_EQ(LastFlash(), 1u);
  // The hook may leave the impact out.
  Double(slots::tb_guard_miss_spark, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  blocked_ = {false, true};
  Shoot();
  EXPECT_EQ(marks_->count(), 1u);
  EXPECT_EQ(sound_at_point_->count(), 1u);
  EXPECT_EQ(tracers_->count(), 2u);
}

TEST_F(ShootTest, ANearMissWithNothingHitMakesNoImpact) {
  WriteF32(0x82003F1C, 5.0f);  // a shot shorter than the near-impact distance
  WriteU8(0, kThingCharacter);  // nothing hit: no thing's type is read, not even at address 0
  HitAt(0);
  Shoot();
  EXPECT_EQ(spark_->count(), 0u);
  EXPECT_EQ(sound_at_point_->count(), 0u);
  EXPECT_EQ(tracers_->count(), 1u);
}

TEST_F(ShootTest, ThePlayerIsTestedOnlyWithinTheShotAndAClearLine) {
  WriteU8(kChr + 7, 10);
  WriteU32(kChr + 44, kEntry);
  HitAt(0);
  Shoot();  // the body stands beyond the impact
  EXPECT_EQ(hits_player_->count(), 0u);
  EXPECT_EQ(ReadU32(kChr + 72), 0u);
  line_clear_ = 0;
  Shoot();
  EXPECT_EQ(hits_player_->count(), 0u);
  EXPECT_EQ(ReadU32(kChr + 72), kTick);
  WriteU32(kChr + 72, 0);
  line_clear_ = 1;
  Vec(kBody + 12, -10, 50, 500);
  cone_ = 1;
  Shoot();
  ASSERT_EQ(hits_player_->count(), 1u);
  EXPECT_EQ(hits_player_->last().r[3], 5u);
  EXPECT_EQ(ReadU32(kChr + 72), kTick);
  EXPECT_EQ(sound_at_point_->count(), 3u);  // each miss lands at the far end
  // Hit: the impact moves onto the body, the hook is asked, nothing else lands.
  player_hit_ = 1;
  Shoot();
  EXPECT_EQ(spark_impact_, (std::vector<float>{-10, 50, 500}));
  EXPECT_EQ(spark_->count(), 4u);
  ASSERT_EQ(sound_at_object_->count(), 1u);
  EXPECT_EQ(sound_at_object_->last().r[1], kBody);
  EXPECT_EQ(sound_at_point_->count(), 3u);
  EXPECT_EQ(marks_->count(), 0u);
  EXPECT_EQ(tracers_->count(), 4u);
}

TEST_F(ShootTest, ACharacterIsHurtOnlyByAShooterWhoseBulletsAffectCharacters) {
  TargetCharacter(1);
  Shoot();
  ASSERT_EQ(sound_at_object_->count(), 1u);
  EXPECT_EQ(sound_at_object_->last().r[1], kTargetPos);
  EXPECT_EQ(ReadU8(kTarget + 11), 0);
  EXPECT_EQ(ReadF32(kTarget + 252), 0.0f);

  WriteU32(kChr + 20, 0x40);
  Shoot();
  EXPECT_EQ(ReadU8(kTarget + 11), 1);
  EXPECT_EQ(ReadU32(kTarget + 20), 0x00200100u);
  EXPECT_EQ(ReadF32(kTarget + 252), 20.0f);  // 10 x the damage scale
  ASSERT_EQ(react_->count(), 1u);
  const RecordedCall& r = react_->last();
  EXPECT_EQ(r.r[0], kTarget);
  EXPECT_EQ(ReadVec(uint32_t(r.r[1])), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(r.r[3], 15u);
  EXPECT_EQ(r.r[4], 5u);
  EXPECT_EQ(r.f[0], 1.5);
  EXPECT_EQ(flinch_->count(), 0u);
}

TEST_F(ShootTest, CharacterHitsFlinchWaitOrSkipByTheTargetsState) {
  WriteU32(kChr + 20, 0x40);
  // A running animation keeps the character: the hit waits in action 7.
  TargetCharacter(10);
  wait_ = true;
  wait_frame_ = 12.0f;
  Shoot();
  EXPECT_EQ(react_->count(), 0u);
  ASSERT_EQ(end_frames_->count(), 1u);
  EXPECT_EQ(end_frames_->last().r[0], kTargetModel);
  EXPECT_EQ(end_frames_->last().f[0], 12.0);
  EXPECT_EQ(ReadU8(kTarget + 7), 7);
  EXPECT_EQ(ReadU8(kTarget + 8), 0);
  EXPECT_EQ(ReadU32(kTarget + 60), 15u);
  EXPECT_EQ(ReadU32(kTarget + 64), 5u);
  EXPECT_EQ(ReadF32(kTarget + 56), 1.5f);
  EXPECT_EQ(ReadVec(kTarget + 44), (std::vector<float>{0, 0, 1}));
  // A frame limit below zero leaves the end frame alone.
  wait_frame_ = -0.5f;
  TargetCharacter(10);
  Shoot();
  EXPECT_EQ(end_frames_->count(), 1u);
  EXPECT_EQ(ReadU8(kTarget + 7), 7);
  wait_ = false;

  // Flinch-only characters flinch; down characters only count the hit.
  TargetCharacter(1);
  WriteU32(kTarget + 20, 0x10);
  Shoot();
  EXPECT_EQ(flinch_->count(), 1u);
  WriteU32(kTarget + 20, 0);
  WriteF32(kTarget + 252, 0);
  TargetCharacter(4);
  Shoot();
  EXPECT_EQ(ReadF32(kTarget + 252), 0.0f);
  EXPECT_EQ(ReadU8(kTarget + 11), 4);
  // Damage that leaves the total below zero only flinches.
  TargetCharacter(1);
  WriteF32(kTarget + 252, -100.0f);
  Shoot();
  EXPECT_EQ(flinch_->count(), 2u);
  EXPECT_EQ(react_->count(), 0u);
}

TEST_F(ShootTest, ItemOneScalesDamageByTheHitAngle) {
  WriteU32(kChr + 20, 0x40);
  Hold(1);
  const uint32_t bounds[] = {0x820037EC, 0x82007020, 0x82004568, 0x8200701C, 0x82003264, 0x82000A84};
  const float values[] = {1.0f, 5.0f, 2.0f, 3.0f, 6.0f, 4.0f};
  for (unsigned i = 0; i < 6; ++i) WriteF32(bounds[i], values[i]);
  // Heading 1.5: inside the outer window, outside the inner one -> x a4 = 6.
  const struct {
    int8_t action;
    uint8_t byte89;
    float damage;
  } cases[] = {{1, 0, 20}, {2, 0, 120}, {15, 0, 20}, {15, 1, 120}, {14, 0, 20}};
  for (const auto& c : cases) {
    TargetCharacter(c.action);
    WriteU8(kTarget + 89, c.byte89);
    WriteF32(kTarget + 252, 0);
    Shoot();
    EXPECT_EQ(ReadF32(kTarget + 252), c.damage) << int(c.action);
  }
  // Each bound belongs to the window inside it: outside the outer window
  // x the angle factor 0.5, between the windows x a4 = 6, inside the inner x a5 = 4.
  const struct {
    float heading, damage;
  } headings[] = {{0.5f, 10}, {1.0f, 120}, {1.5f, 120}, {2.0f, 80}, {2.5f, 80},
                  {3.0f, 80}, {3.5f, 120}, {5.0f, 120}, {5.5f, 10}};
  for (const auto& h : headings) {
    hit_heading_ = h.heading;
    TargetCharacter(2);
    WriteF32(kTarget + 252, 0);
    Shoot();
    EXPECT_EQ(ReadF32(kTarget + 252), h.damage) << h.heading;
  }
}

TEST_F(ShootTest, APlayersBodyTakesTheHitAsThatPlayer) {
  WriteU32(kChr + 20, 0x40);
  TargetCharacter(1);
  // The struck position is a character's; the owner's own position decides.
  constexpr uint32_t kBodyPos = 0x3100B000;
  WriteU8(kBodyPos, kThingPlayerBody);
  Vec(kBodyPos + 12, 0, 0, 100);
  WriteU32(kTarget + 24, kBodyPos);
  std::vector<uint64_t> selected;
  Double(slots::SelectCurrentPlayer, [&](PPCContext& c, uint8_t*) { selected.push_back(c.r3.u64); });
  int32_t owner = 3;
  Double(slots::FindPlayerIndexByObject, [&](PPCContext& c, uint8_t*) { c.r3.u64 = uint32_t(owner); });
  uint32_t net = 0;
  Double(slots::IsNetworkGame, [&](PPCContext& c, uint8_t*) { c.r3.u64 = net; });
  Double(slots::NetMultiplayerFlagGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = net; });
  Double(slots::CurrentPlayerNetValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& take = Double(slots::PlayerTakeHit);
  Shoot();
  ASSERT_EQ(take.count(), 1u);
  EXPECT_EQ(take.last().f[0], 10.0);  // 10 x 2 x the angle factor 0.5
  EXPECT_EQ(take.last().f[1], 0.0);
  EXPECT_EQ(take.last().f[2], 1.0);
  EXPECT_EQ(take.last().r[3], 1u);  // the player who was current
  EXPECT_EQ(take.last().r[4], 1u);
  EXPECT_EQ(selected, (std::vector<uint64_t>{3, 1}));
  EXPECT_EQ(ReadF32(kTarget + 252), 0.0f);
  EXPECT_EQ(react_->count(), 1u);
  // A remote player's body in a network game, or a body without a player, is left alone.
  net = 1;
  Shoot();
  net = 0;
  owner = -1;
  Shoot();
  EXPECT_EQ(take.count(), 1u);
  EXPECT_EQ(selected.size(), 2u);
}

TEST_F(ShootTest, ObjectsTakeTheItemsDamageAtTheImpact) {
  constexpr uint32_t kObjPos = 0x3100C000, kObjRecord = 0x3100C400;
  WriteU8(kObjPos, kThingObject);
  WriteU32(kObjPos + 8, kObjRecord);
  HitAt(kObjPos);
  Shoot();
  ASSERT_EQ(damage_object_->count(), 1u);
  const RecordedCall& d = damage_object_->last();
  EXPECT_EQ(d.r[0], kObjRecord);
  EXPECT_EQ(ReadVec(uint32_t(d.r[2])), (std::vector<float>{-10, 50, 1000}));
  EXPECT_EQ(d.r[3], 5u);
  EXPECT_EQ(d.r[4], 1u);
  EXPECT_EQ(d.f[0], 10.0);
  EXPECT_EQ(sound_at_object_->last().r[1], kObjPos);
  WriteU8(kObjPos, kThingDoor);
  Shoot();
  EXPECT_EQ(damage_object_->count(), 1u);
}

TEST_F(ShootTest, ObjectDamageReachesTheDamageRoutineThroughTheForward) {
  constexpr uint32_t kObjPos = 0x3100C000, kObjRecord = 0x3100C400;
  WriteU8(kObjPos, kThingObject);
  WriteU32(kObjPos + 8, kObjRecord);
  HitAt(kObjPos);
  rex::ClearDouble(slots::DamageObjectForward);
  std::vector<float> point;
  auto& damage = Double(slots::DamageObject, [&point, this](PPCContext& c, uint8_t*) { point = ReadVec(c.r5.u32); });
  Shoot();
  ASSERT_EQ(damage.count(), 1u);
  EXPECT_EQ(damage.last().r[0], kObjRecord);
  EXPECT_EQ(point, (std::vector<float>{-10, 50, 1000}));
  EXPECT_EQ(damage.last().r[3], 5u);
  EXPECT_EQ(damage.last().r[4], 1u);
  EXPECT_EQ(damage.last().f[0], 10.0);
  WriteU32(kObjRecord + 12, 0x4000);  // ignores direct shots
  Shoot();
  EXPECT_EQ(damage.count(), 1u);
}

// Both routines of the object code behind the shot: the damage reaches the
// destruction step with the impact point and the shooter.
TEST_F(ShootTest, AShotObjectGetsItsPointWeaponAndSource) {
  constexpr uint32_t kObjPos = 0x3100C000, kObjRecord = 0x3100C400;
  WriteU8(kObjPos, kThingObject);
  WriteU32(kObjPos + 8, kObjRecord);
  WriteF32(kObjRecord + 116, 100.0f);  // the object's strength
  HitAt(kObjPos);
  rex::ClearDouble(slots::DamageObjectForward);
  CallRecorder& allowed = DoubleReturning(slots::ObjectHitAllowed, 1);
  DoubleReturning(slots::IsNetworkGame, 0);
  Double(slots::ReleaseAttachedObject);
  std::vector<float> point;
  CallRecorder& destruction = Double(slots::ObjectDestructionStep,
                                     [&point, this](PPCContext& c, uint8_t*) { point = ReadVec(c.r4.u32); });
  ASSERT_FALSE(Call(slots::CharacterShootAt, {kChr, 0}).stopped);
  ASSERT_EQ(destruction.count(), 1u);
  EXPECT_EQ(allowed.count(), 1u);  // a weapon's hit asks whether the object may be hit
  EXPECT_EQ(point, (std::vector<float>{-10, 50, 1000}));
  EXPECT_EQ(destruction.last().r[2], 1u);
  EXPECT_EQ(ReadU32(kObjRecord + 100) >> 17 & 3, 1u);
}

TEST_F(ShootTest, LaunchersPlaceAnObjectAlongTheShot) {
  std::vector<uint64_t> spawned;
  uint32_t made = 0;
  Double(slots::SpawnObjectFromModel, [&](PPCContext& c, uint8_t*) {
    spawned.push_back(c.r3.u64), spawned.push_back(c.r4.u64);
    c.r3.u64 = made;
  });
  auto& place = Double(slots::EffectRoomObjectQuery);
  auto& sounds = Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x77; });
  Hold(25);
  blocked_ = {false, true};  // a wall closer than the launch distance
  Shoot();
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(LastFired(), 0u);
  EXPECT_EQ(LastFlash(), 0u);
  Shoot();  // no object to be had
  EXPECT_EQ(spawned, (std::vector<uint64_t>{202, 86}));
  EXPECT_EQ(LastFired(), 1u);
  EXPECT_EQ(place.count(), 0u);

  made = kObject;
  WriteU32(kObject + 100, 0x80);
  WriteU32(kObject + 108, kBlock);
  WriteF32(kObject + 92, 7.0f);
  WriteU32(kBlock + 8, 0x1234);
  WriteU32(kBlock + 152, 0x55);  // first handle in use
  Shoot();
  ASSERT_EQ(place.count(), 1u);
  const RecordedCall& p = place.last();
  EXPECT_EQ(p.r[0], kObject);
  EXPECT_EQ(ReadVec(uint32_t(p.r[1])), (std::vector<float>{-10, 50, 0}));
  EXPECT_EQ(p.r[2], 0x31009000u);
  EXPECT_EQ(ReadVec(uint32_t(p.r[4])), (std::vector<float>{0, 0, 6}));  // speed 3 x frame step 2
  EXPECT_EQ(p.r[6], kPos);
  EXPECT_EQ(ReadU32(kBlock), 0xA0u);
  EXPECT_EQ(ReadU16(kObject + 130), 0xFFFF);
  EXPECT_EQ(ReadF32(kBlock + 176), 7.0f);
  EXPECT_EQ(ReadU32(kBlock + 180), 0x1234u);
  EXPECT_EQ(ReadVec(kBlock + 16), (std::vector<float>{0, 0, 3}));
  ASSERT_EQ(sounds.count(), 1u);
  EXPECT_EQ(sounds.last().r[1], 1u);
  EXPECT_EQ(sounds.last().r[2], kBlock + 156);
  EXPECT_EQ(tracers_->count(), 0u);
  EXPECT_EQ(LastFired(), 1u);
  EXPECT_EQ(hits_player_->count(), 0u);

  // The rocket: its own model, speed unscaled, a fuse before placement.
  Hold(24);
  WriteF32(0x820037DC, 4.0f);
  WriteF32(0x820036C0, 8.0f);
  WriteF32(0x820036BC, 9.0f);
  spawned.clear();
  Shoot();
  EXPECT_EQ(spawned, (std::vector<uint64_t>{203, 87}));
  EXPECT_EQ(ReadVec(uint32_t(place.last().r[4])), (std::vector<float>{0, 0, 4}));
  EXPECT_EQ(ReadU16(kObject + 130), 180);
  EXPECT_EQ(ReadF32(kBlock + 140), 8.0f);
  EXPECT_EQ(ReadF32(kBlock + 148), 9.0f);
  EXPECT_EQ(ReadU32(kBlock + 188), 60u);
}

TEST_F(ShootTest, FacingYawAddsTheTwistAndTheAttackEntrysOffset) {
  const struct {
    int8_t action;
    uint32_t entry;
    uint8_t mirror;
    float root, twist, offset, yaw;
  } cases[] = {
      {1, kEntry, 0, 6.0f, 0.5f, 1.0f, 0.25f},   // wrapped down; no entry outside attacks
      {1, kEntry, 0, 0.5f, -1.0f, 1.0f, 5.75f},  // wrapped up
      {8, kEntry, 0, 1.0f, 0.0f, 1.0f, 2.0f},
      {10, kEntry, 1, 1.0f, 0.0f, 1.0f, 0.0f},   // mirrored: 1 + (6.25 - 1) is a full turn
      {25, 0, 0, 1.0f, 0.0f, 1.0f, 1.0f},        // action 25 without an entry
      {25, kEntry, 0, 6.0f, 0.0f, 1.0f, 0.75f},
  };
  for (const auto& c : cases) {
    WriteU8(kChr + 7, uint8_t(c.action));
    WriteU32(kChr + 44, c.entry);
    WriteU8(kModel + 36, c.mirror);
    WriteF32(kChr + 332, c.twist);
    WriteF32(kEntry + 12, c.offset);
    yaw_ = c.root;
    EXPECT_FLOAT_EQ(Call(slots::CharacterFacingYaw, {kChr}).f32(), c.yaw) << int(c.action);
  }
}

TEST_F(ShootTest, HeldItemPointFromTheMuzzleNodeOrThePartsOrigin) {
  constexpr uint32_t kHeader = 0x3100D000, kNodes = 0x3100D100, kNode = 0x3100D200, kData = 0x3100D300;
  constexpr uint32_t kPart = 0x3100D400, kView = 0x3100D500, kOut = 0x3100D600;
  WriteU32(kInstance + 8, kHeader);
  WriteU32(kHeader + 8, kNodes);
  WriteU32(kNode + 4, kData);
  Vec(kData, 1, 2, 3);
  Call(slots::MatrixIdentity, {kPart});
  Call(slots::MatrixIdentity, {kView});
  Vec(kPart + 48, 10, 20, 30);  // the part's translation
  Vec(kView + 48, 100, 0, 0);
  std::vector<uint64_t> asked;
  Double(slots::ModelPartMatrix, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r4.u64);
    c.r3.u64 = kPart;
  });
  Double(slots::CurrentPlayerWord4492, [](PPCContext& c, uint8_t*) { c.r3.u64 = kView; });
  Vec(kOut, -1, -1, -1);
  EXPECT_EQ(Call(slots::CharacterHeldItemPoint, {kChr, 0, kOut}).u32(), 0u);  // not drawn in the hand
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{-1, -1, -1}));
  WriteU8(kHeld + 1, 0x02);
  WriteU32(kNodes, kNode);
  EXPECT_EQ(Call(slots::CharacterHeldItemPoint, {kChr, 0, kOut}).u32(), 1u);
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{111, 22, 33}));
  WriteU32(kNodes, 0);
  WriteU32(kNodes + 4, kNode + 0x40);
  EXPECT_EQ(Call(slots::CharacterHeldItemPoint, {kChr, 0, kOut}).u32(), 1u);
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{110, 20, 30}));
  EXPECT_EQ(asked, (std::vector<uint64_t>{kNode, kNode + 0x40}));
  WriteU32(kNodes + 4, 0);
  Vec(kOut, -1, -1, -1);
  EXPECT_EQ(Call(slots::CharacterHeldItemPoint, {kChr, 0, kOut}).u32(), 0u);
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{-1, -1, -1}));

  // The shot starts at that point.
  WriteU32(kNodes, kNode);
  Shoot();
  ASSERT_EQ(tracers_->count(), 1u);
  EXPECT_EQ(ReadVec(uint32_t(tracers_->last().r[2])), (std::vector<float>{111, 22, 33}));
}

TEST_F(ShootTest, FiringDisplayOnlyForARealHandOfARealCharacter) {
  Call(slots::CharacterSetHeldItemFiring, {kChr, 0, 1});
  ASSERT_EQ(display_->count(), 1u);
  EXPECT_EQ(display_->last().r[0], kHeld);
  EXPECT_EQ(display_->last().r[1], 1u);
  Call(slots::CharacterSetHeldItemFiring, {kChr, 1, 1});  // an empty hand
  // From a remote message: a hand beyond 1, or a record that is no character's.
  Call(slots::CharacterSetHeldItemFiring, {kChr, 2, 1});
  Call(slots::CharacterSetHeldItemFiring, {kChr, 0xFFFFFFFF, 1});
  Call(slots::CharacterSetHeldItemFiring, {0, 0, 1});
  Call(slots::CharacterSetHeldItemFiring, {kWeapon, 0, 1});
  WriteU32(kPos + 8, kTarget);
  Call(slots::CharacterSetHeldItemFiring, {kChr, 0, 0});
  EXPECT_EQ(display_->count(), 1u);
  // A player's body counts as a character.
  WriteU8(kPos, kThingPlayerBody);
  WriteU32(kPos + 8, kChr);
  Call(slots::CharacterSetHeldItemFiring, {kChr, 0, 0});
  EXPECT_EQ(display_->count(), 2u);
}

// The real hit-chance routine and shot step around the shot.
class ShootPairTest : public ShootTest {
 protected:
  bool DoubleHitChance() const override { return false; }
};

TEST_F(ShootPairTest, TheHitChanceWritesTheShotsConeWordAndTheShotStepFiresTheHand) {
  Double(slots::AimConeHalfAngle, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
    const double a = std::atan2(c.f1.f64, c.f2.f64);
    c.f1.f64 = a < 0 ? a + 6.25 : a;
  });
  Double(slots::CurrentPlayerGaugeNonNegative, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  WriteU8(kChr + 7, 10);
  WriteU32(kChr + 44, kEntry);
  WriteF32(kChr + 316, 0.25f);
  Vec(kBody + 12, -10, 50, 500);  // straight ahead of the muzzle
  WriteU16(kChr + 18, 0x0088);
  Call(slots::CharacterShotStep, {kChr});
  EXPECT_EQ(ReadU16(kChr + 18), 0u);
  ASSERT_EQ(sound_step_->count(), 1u);
  EXPECT_EQ(sound_step_->last().r[1], 0u);
  EXPECT_EQ(ReadU32(kChr + 72), kTick);  // in the cone
  EXPECT_EQ(ReadF32(kChr + 316), 0.25f);  // no chance added while the gauge holds
  EXPECT_EQ(sound_at_point_->count(), 1u);
  Vec(kBody + 12, -600, 50, 500);  // well off to the side: outside the cone
  WriteU32(kChr + 72, 0);
  WriteU16(kChr + 18, 0x0008);
  Call(slots::CharacterShotStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 72), 0u);
}

}  // namespace
