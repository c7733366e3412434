// Sprite effects: taking a record, the sprites' steps, their emission and
// the box kept around them.
#include "effects/effect_things.h"
#include "effects/sprite_effects.h"
#include "game/effects/effects_bench.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

constexpr int16_t kKind = 3;

class SpriteEffectTest : public tb::test::EffectsBench {
 protected:
  void SetUp() override {
    EffectsBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConst36C0, 0.5f);   // rise
    WriteF32(kConst383C, 0.25f);  // growth
    WriteF32(kConstF40, 2.0f);
    WriteF32(kSpriteWobbleOffset, 0.125f);
    WriteF32(kSpriteSizeBase, 100.0f);
    WriteF32(kFullTurnRadians, 4.0f);
    Kind({.emit_duration = 20, .period = 4, .life_scale = 8, .alpha_loss = 10.0f, .fade_out = 0});
    SetupPools();
  }

  struct KindValues {
    int16_t emit_duration, period, life_scale;
    float alpha_loss;
    int16_t fade_out;
  };
  void Kind(KindValues v) {
    auto& k = View<SpriteKind>(base(), kEmitterKindTable + kEmitterKindSize * kKind);
    k.emit_duration = v.emit_duration;
    k.period = v.period;
    k.life_scale = v.life_scale;
    k.vertical_scale = 1.0f;
    k.alpha_loss = v.alpha_loss;
    k.fade_out = v.fade_out;
  }
  SpriteEffectRecord& Effect(uint32_t i) {
    return View<SpriteEffectRecord>(base(), ReadU32(kEmitterPool) + kEmitterRecordSize * i);
  }
  // A running effect at (10, 20, 30) with its position record.
  uint32_t Running() {
    Call(slots::SpawnSpriteEffect, {kPoint, 0x1234, static_cast<uint64_t>(kKind), kRooms, 0});
    return Effect(0).position;
  }
  float lo_[3] = {}, hi_[3] = {};
};

TEST_F(SpriteEffectTest, SpawnPlacesATypeEightThing) {
  WriteRooms({1, 2, 3, 4, 5, 6, 7, 8, 9});
  Call(slots::SpawnSpriteEffect, {kPoint, 0x1234, static_cast<uint64_t>(kKind), kRooms, 1});
  const auto& e = Effect(0);
  ASSERT_EQ(e.position.get(), kPositions);
  EXPECT_EQ(e.kind, kKind);
  const auto& p = View<PositionRecord>(base(), kPositions);
  EXPECT_EQ(p.type, kThingEffect);
  EXPECT_EQ(p.flags, kPositionFlagDrawn | kPositionFlagRoomsFromOwner);
  EXPECT_EQ(p.owner.get(), ReadU32(kEmitterPool));
  EXPECT_EQ(p.triangle.get(), 0x1234u);
  EXPECT_FLOAT_EQ(p.z, 30.0f);
  // Seven rooms at most, then the end.
  EXPECT_EQ(p.rooms[6], 7);
  EXPECT_EQ(p.rooms[7], kNoRoom);
}

TEST_F(SpriteEffectTest, SpawnWithEveryRecordInUseDoesNothing) {
  for (uint32_t i = 0; i < kEmitterCount; ++i) Effect(i).position = 0x100;
  Call(slots::SpawnSpriteEffect, {kPoint, 0, static_cast<uint64_t>(kKind), kRooms, 0});
  EXPECT_EQ(taken_, 0u);
}

TEST_F(SpriteEffectTest, StepRunsTheFramesStepsCappedAndEndsFadedSprites) {
  const uint32_t p = Running();
  auto& e = Effect(0);
  auto& s = e.sprites[2];
  s.size = 1.0f;
  s.alpha = 100.0f;
  s.spin = 0.5f;
  WriteU32(kFrameStep, 0);
  Call(slots::SpriteEffectStep, {p});
  EXPECT_EQ(e.age, 0u);
  EXPECT_EQ(draws_, 0u);

  WriteU32(kFrameStep, 2);
  words_ = {0, 0x80000000u};
  Call(slots::SpriteEffectStep, {p});
  EXPECT_EQ(e.age, 2u);
  EXPECT_EQ(s.age, 2);
  EXPECT_FLOAT_EQ(s.position[1], 1.0f);
  EXPECT_FLOAT_EQ(s.size, 1.5f);
  EXPECT_FLOAT_EQ(s.angle, 1.0f);
  EXPECT_FLOAT_EQ(s.alpha, 80.0f);
  // Two draws a sprite a step: 0, then a half x 2 + 0.125 ...
  EXPECT_FLOAT_EQ(s.wobble_x, 0.125f + 0.125f + 0.5f);
  EXPECT_EQ(draws_, 4u);

  // 20 steps are capped at 15; the alpha falls below the floor on the
  // eighth and the sprite ends there.
  WriteU32(kFrameStep, 20);
  Call(slots::SpriteEffectStep, {p});
  EXPECT_EQ(e.age, 17u);
  EXPECT_EQ(s.size, 0.0f);
  EXPECT_EQ(s.age, 10);
}

TEST_F(SpriteEffectTest, BoundsTakeEachLiveSpritesCorner) {
  CallRecorder& placed = Double(slots::PositionPlacementUpdate, [this](PPCContext& c, uint8_t* b) {
    for (int i = 0; i < 3; ++i) {
      lo_[i] = LoadF32(b, c.r4.u32 + 4 * i);
      hi_[i] = LoadF32(b, c.r5.u32 + 4 * i);
    }
  });
  const uint32_t p = Running();
  Call(slots::SpriteEffectBounds, {p});
  ASSERT_EQ(placed.count(), 1u);
  EXPECT_FLOAT_EQ(lo_[0], 9.0f);
  EXPECT_FLOAT_EQ(hi_[2], 31.0f);
  EXPECT_FLOAT_EQ(placed.last().f[0], 1.0f);  // the box's own reach

  auto& e = Effect(0);
  e.sprites[0].size = 0.5f;  // p - s inside the box: no change
  e.sprites[0].position[0] = 10.5f;
  e.sprites[0].position[1] = 20.0f;
  e.sprites[0].position[2] = 30.0f;
  e.sprites[4].size = 1.0f;  // x: 4 - 1 = 3 below; z: 40 - 1 = 39 above
  e.sprites[4].position[0] = 4.0f;
  e.sprites[4].position[1] = 20.0f;
  e.sprites[4].position[2] = 40.0f;
  Call(slots::SpriteEffectBounds, {p});
  EXPECT_FLOAT_EQ(lo_[0], 3.0f);
  EXPECT_FLOAT_EQ(hi_[0], 11.0f);
  EXPECT_FLOAT_EQ(hi_[2], 39.0f);
  EXPECT_FLOAT_EQ(placed.last().f[0], 9.0f);  // the larger horizontal reach
}

TEST_F(SpriteEffectTest, EmissionFollowsThePeriodAndTheFreePieces) {
  const uint32_t p = Running();
  auto& e = Effect(0);
  WriteU32(kFrameStep, 1);
  struct Case {
    int16_t period;
    uint16_t age;
    bool emits;
  };
  // Emits when age % period is 1 while the age is below the duration; a
  // period of 1 never matches and a period of 0 never emits.
  for (const Case& c : {Case{4, 5, true}, Case{4, 6, false}, Case{4, 21, false}, Case{1, 5, false},
                        Case{0, 5, false}}) {
    Kind({.emit_duration = 20, .period = c.period, .life_scale = 8, .alpha_loss = 10.0f, .fade_out = 0});
    for (auto& s : e.sprites) s.size = 0.0f;
    e.age = c.age;
    words_ = {0x80000000u, 75};
    ASSERT_FALSE(Call(slots::EmitterEmitStep, {p}).stopped);
    EXPECT_EQ(e.sprites[0].size != 0.0f, c.emits) << c.period << " " << c.age;
  }
  // The born piece: life 8 x (a half x a half + 1), alpha 75 % 70 + 100.
  Kind({.emit_duration = 20, .period = 4, .life_scale = 8, .alpha_loss = 10.0f, .fade_out = 0});
  for (auto& s : e.sprites) s.size = 0.0f;
  e.age = 5;
  words_ = {0x80000000u, 75};
  Call(slots::EmitterEmitStep, {p});
  EXPECT_FLOAT_EQ(e.sprites[0].size, 10.0f);
  EXPECT_FLOAT_EQ(e.sprites[0].alpha, 105.0f);
  EXPECT_FLOAT_EQ(e.sprites[0].position[1], 20.0f);
  EXPECT_EQ(draws_, 12u);

  // All ten alive: nothing more is born.
  for (auto& s : e.sprites) s.size = 1.0f;
  const uint32_t before = draws_;
  Call(slots::EmitterEmitStep, {p});
  EXPECT_EQ(draws_, before);
}

TEST_F(SpriteEffectTest, LastPiecesOfTheEmissionFade) {
  Kind({.emit_duration = 20, .period = 4, .life_scale = 8, .alpha_loss = 10.0f, .fade_out = 10});
  const uint32_t p = Running();
  auto& e = Effect(0);
  WriteU32(kFrameStep, 1);
  e.age = 13;  // 7 of the last 10 left
  words_ = {0, 30};
  Call(slots::EmitterEmitStep, {p});
  EXPECT_FLOAT_EQ(e.sprites[0].alpha, 130.0f * 7.0f / 10.0f);
}

}  // namespace
