#include <cmath>

#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "game_resource_startup/resource_startup.h"
#include "player_control/pad_control.h"
#include "player_control/player_moves.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "player_control/view_steps.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace life;

constexpr uint32_t kAltPlayer = 0x40470000;
constexpr uint32_t kAltPosition = 0x40480000, kAltObject = 0x40481000, kAltModel = 0x40482000;
constexpr float kPi = 3.14159265f;

class AltControlBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kAltPlayer).Slot(0).Current().Position(0.0f, 0.0f, 0.0f, 0x99);
    const std::pair<uint32_t, float> constants[] = {
        {kFullTurnRadians, 2 * kPi}, {kFullTurnDegrees, 360.0f}, {kRadiansToDegrees, 180.0f / kPi},
        {kAltTurnScale, 1.0f},       {kProbeRadiusB, 1.0f},      {kAltRateLead, 0.0f},
        {kHalfTurn, kPi},          {kConst386C, -kPi},         {kConst3C48, 0.5f},
        {kConst3C44, 0.5f},       {kConst3C64, 2.0f},       {kConst30B4, 0.0f},
        {kImageMinusOne, -1.0f},           {kConst3B10, 0.5f},      {kImageHalf, 0.5f},
        {kAltEntryPitchFloor, -10.0f}, {kConst3788, 180.0f}, {kConst3B08, -180.0f},
        {kImpulseDecay, 1.0f},    {kConst3CA8, 0.0f},    {kConst36F0, 0.9f},
        {kConst383C, 0.5f},      {kMoveLevelLow, 1000.0f},   {kMoveLevelRise, 100.0f},
        {kMoveLevelBase, 20000.0f},  {kIdleLevelScale, 10000.0f}, {kIdleLevelBase, 5000.0f},
        {kConst3698, 1.0f}, {kViewLevelMin, -1.0f},    {kViewLevelMax, 2.0f},
        {kViewLevelKeep, 0.5f},      {kViewLevelOut, 0.5f},      {kConst3784, 0.25f},
    };
    for (const auto& [address, value] : constants) WriteF32(address, value);
    WriteF32(tb::kFrameStepFloat, 1.0f);
    WriteU32(tb::kFrameStep, 1);
    WriteU32(kAltControlMode, 1);
    WriteU32(kAltControlRecord, kAltPosition);
    WriteU32(kAltPosition + 8, kAltObject);
    WriteU32(kAltObject + 20, kAltModel);
    WriteF32(kAltModel + 20, 2.0f);  // the object's scale
    moves_ = &Double(slots::PlayerMoveWithCollision, [this](PPCContext& c, uint8_t* b) {
      const uint32_t p = CurrentPlayerAddress(b);
      shifts_.push_back({LoadF32(b, c.r3.u32), LoadF32(b, c.r3.u32 + 4), LoadF32(b, c.r3.u32 + 8)});
      StoreF32(b, p + 1328, LoadF32(b, p + 1460));
      StoreF32(b, p + 1336, LoadF32(b, p + 1468));
      StoreF32(b, p + 1460, LoadF32(b, p + 1460) + LoadF32(b, c.r3.u32));
      StoreF32(b, p + 1468, LoadF32(b, p + 1468) + LoadF32(b, c.r3.u32 + 8));
    });
    clear_ = &Double(slots::AltFootprintClear, [this](PPCContext& c, uint8_t* b) {
      c.r3.u64 = clear_answers_.empty() ? 1 : clear_answers_.front();
      if (!clear_answers_.empty()) clear_answers_.erase(clear_answers_.begin());
      if (c.r6.u32 != 0) {  // the blocked segment
        StoreF32(b, c.r6.u32, 0.0f);
        StoreF32(b, c.r6.u32 + 8, 0.0f);
        StoreF32(b, c.r7.u32, 0.0f);
        StoreF32(b, c.r7.u32 + 8, 1.5f);
      }
    });
    Double(slots::GetCollisionResult, [](PPCContext& c, uint8_t* b) {  // a wall along x at z = 1
      StoreF32(b, c.r3.u32, -5.0f);
      StoreF32(b, c.r3.u32 + 8, 1.0f);
      StoreF32(b, c.r4.u32, 5.0f);
      StoreF32(b, c.r4.u32 + 8, 1.0f);
      c.r3.u64 = 1;
    });
    Double(slots::AltControlMountPoint);
    Double(slots::ViewOrientStep);
    sounds_ = &Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r5.u32, 0x5000 + c.r4.u32);
      c.r3.u64 = 0x5000 + c.r4.u32;
    });
    Double(slots::GetSoundState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 != 0; });
    stops_ = &Double(slots::StopSound);
    levels_ = &Double(slots::SharedEmptyRoutine);
  }
  PlayerRecord& P() { return View<PlayerRecord>(base(), kAltPlayer); }
  void Heading() { Call(slots::AltControlHeadingPhase); }
  float Motion() { return Call(slots::AltControlMotionPhase).f32(); }
  float MoveX(size_t i) const { return ReadF32(static_cast<uint32_t>(moves_->calls[i].r[0])); }

  CallRecorder *moves_, *clear_, *sounds_, *stops_, *levels_;
  std::vector<uint32_t> clear_answers_;
  std::vector<std::array<float, 3>> shifts_;
};

TEST_F(AltControlBench, TurnWrapsAndTheSeatCarriesThePlayerRound) {
  WriteF32(kAltHeading, 6.0f);
  P().turn_rate = 0.5f;
  WriteF32(kAltSeatOffset, 0.6f);  // seat one unit out, off both axes
  WriteF32(kAltSeatOffset + 8, 0.8f);
  Heading();
  EXPECT_NEAR(ReadF32(kAltHeading), 6.5f - 2 * kPi, 1e-5f);
  // The player moves on the circle round the pivot: |w| = S x 2 sin(t / 2).
  ASSERT_EQ(moves_->count(), 1u);
  const uint32_t w = static_cast<uint32_t>(moves_->last().r[0]);
  const float wx = ReadF32(w), wz = ReadF32(w + 8);
  EXPECT_NEAR(std::sqrt(wx * wx + wz * wz), 2.0f * 2.0f * std::sin(0.25f), 1e-5f);
  EXPECT_FLOAT_EQ(ReadF32(w + 4), 0.0f);
  EXPECT_EQ(moves_->last().r[1], 1u);
  // The footprint is asked at the player's place and room.
  EXPECT_EQ(clear_->calls[0].r[0], kAltPlayer + 1460);
  EXPECT_EQ(clear_->calls[0].r[1], 0x99u);
  EXPECT_NEAR(clear_->calls[0].f[0], 6.5 - 2 * kPi, 1e-5);
}

TEST_F(AltControlBench, BlockedTurnPushesThePlayerOutOrStays) {
  struct Case {
    float z;                          // the player's place against the wall at z = 1
    std::vector<uint32_t> answers;    // footprint: at the turn, after the push
    float heading;                    // afterwards
    std::vector<std::array<float, 3>> shifts;
  };
  const Case cases[] = {
      // The blocked segment reaches 0.5 past the wall: pushed back along its normal.
      {0.0f, {0, 1}, 1.25f, {{0, 0, -0.5f}}},
      // Still blocked after the push: the heading stays.
      {0.0f, {0, 0}, 1.0f, {{0, 0, -0.5f}}},
      // Behind the wall the edge gives no depth; the segment's normal does.
      {5.0f, {0, 1}, 1.25f, {{5.0f, 0, 0}}},
  };
  WriteU32(kAltControlRecord, 0);  // no seat follow: only the push moves the player
  for (const Case& k : cases) {
    WriteF32(kAltHeading, 1.0f);
    P().turn_rate = 0.25f;
    P().position[0] = 0.0f;
    P().position[2] = k.z;
    clear_answers_ = k.answers;
    shifts_.clear();
    Heading();
    EXPECT_FLOAT_EQ(ReadF32(kAltHeading), k.heading) << k.z;
    EXPECT_EQ(shifts_, k.shifts) << k.z;
  }

  // A turn that cannot be resolved moves the seat by nothing.
  WriteU32(kAltControlRecord, kAltPosition);
  WriteF32(kAltSeatOffset, 1.0f);
  WriteF32(kImageMinusOne, -1.0f);
  WriteF32(kAltHeading, 1.0f);
  P().position[2] = 0.0f;
  clear_answers_ = {0, 0};
  shifts_.clear();
  Heading();
  ASSERT_EQ(shifts_.size(), 2u);
  EXPECT_NEAR(shifts_[1][0], 0.0f, 1e-6f);
  EXPECT_NEAR(shifts_[1][2], 0.0f, 1e-6f);
}

TEST_F(AltControlBench, AimIsSmoothedPerTickAndFallsBackWhenTheFootprintIsBlocked) {
  WriteF32(kAltAimAngle, 1.0f);
  WriteF32(kAltAimRate, 0.5f);
  WriteF32(kAltAimAccum, 2.0f);
  WriteF32(kAltAimSmoothed, 1.0f);
  WriteU32(kAltControlRecord, 0);
  Heading();
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAngle), 1.5f);
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAccum), 2.5f);  // 2 x 0.5 + 1.5
  EXPECT_FLOAT_EQ(ReadF32(kAltAimSmoothed), 1.25f);
  EXPECT_FLOAT_EQ(ReadF32(kAltRateAccum), 0.5f);
  EXPECT_NEAR(P().yaw, (0.0f + 1.25f) * 180.0f / kPi, 1e-3f);

  // No tick: the accumulators keep their values, the smoothed angle is recomputed.
  WriteU32(tb::kFrameStep, 0);
  WriteF32(kAltAimRate, 0.0f);
  WriteF32(kAltAimSmoothed, 0.0f);
  Heading();
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAccum), 2.5f);
  EXPECT_FLOAT_EQ(ReadF32(kAltAimSmoothed), 1.25f);
  EXPECT_FLOAT_EQ(ReadF32(kAltRateAccum), 0.5f);

  // The footprint refuses the object's heading: the aim goes back to the old value.
  WriteU32(tb::kFrameStep, 1);
  WriteF32(kAltAimSmoothed, 0.75f);
  clear_answers_ = {1, 0};
  Heading();
  EXPECT_FLOAT_EQ(ReadF32(kAltAimSmoothed), 0.75f);
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAngle), 0.75f);
  EXPECT_FLOAT_EQ(ReadF32(kAltAimAccum), 1.5f);
}

TEST_F(AltControlBench, EntryBlendsThePlayerOntoTheSeatThenStartsTheSounds) {
  WriteU32(frame::kAltControlState, 0);
  WriteF32(kAltHeading, 0.0f);
  WriteF32(kAltAimSmoothed, kPi / 2);  // target heading 90
  WriteF32(kAltEntryStartHeading, 10.0f);
  WriteF32(kAltEntryStartPitch, 20.0f);
  WriteF32(kAltEntryStartX, 4.0f);
  WriteF32(kAltEntryStartZ, 8.0f);
  WriteF32(kAltObject + 88, 10.0f);
  WriteF32(kAltObject + 96, 20.0f);
  P().pitch = -30.0f;  // below the floor: the target pitch is -10
  EXPECT_FLOAT_EQ(Motion(), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(kAltEntryProgress), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kAltEntryWeight), 0.5f);  // (1 + cos(pi / 2)) / 2
  EXPECT_FLOAT_EQ(P().pitch, 5.0f);
  EXPECT_NEAR(P().yaw, 50.0f, 1e-4f);
  // Half way between the start (4, 8) and the seat at the pivot (10, 20).
  EXPECT_NEAR(P().position[0], 7.0f, 1e-5f);
  EXPECT_NEAR(P().position[2], 14.0f, 1e-5f);
  EXPECT_EQ(ReadU32(frame::kAltControlState), 0u);

  Motion();
  EXPECT_FLOAT_EQ(ReadF32(kAltEntryWeight), 0.0f);
  EXPECT_EQ(ReadU32(frame::kAltControlState), 1u);

  Motion();
  EXPECT_EQ(ReadU32(frame::kAltControlState), 2u);
  ASSERT_EQ(sounds_->count(), 1u);
  EXPECT_EQ(sounds_->last().r[1], 66u);
  EXPECT_EQ(sounds_->last().r[5], 6832u);
  EXPECT_EQ(ReadU32(frame::kAltSoundLevel), 25000u);
  EXPECT_EQ(levels_->last().r[2], 25000u);

  // A held idle handle stays; only its level is set.
  WriteU32(frame::kAltControlState, 1);
  Motion();
  EXPECT_EQ(sounds_->count(), 1u);
}

TEST_F(AltControlBench, DrivingSetsTheSoundLevelsTheViewLevelAndMeasuresTheSpeed) {
  WriteU32(frame::kAltControlState, 2);
  WriteF32(kAltHeading, 0.0f);
  struct Case {
    float speed;
    int32_t move_level, idle_level;
  };
  // q = |speed|; below 0.5: q x 1000; below 0.9: (q - 0.5) x 100 + 20000; else full.
  const Case cases[] = {{0.25f, 250, 7500}, {-0.75f, 20025, 12500}, {3.0f, 32767, 32767}};
  for (const Case& k : cases) {
    P().walk_speed = k.speed;
    levels_->calls.clear();
    Motion();
    ASSERT_EQ(levels_->count(), 2u);
    EXPECT_EQ(static_cast<int32_t>(levels_->calls[0].r[2]), k.move_level) << k.speed;
    EXPECT_EQ(static_cast<int32_t>(levels_->calls[1].r[2]), k.idle_level) << k.speed;
    EXPECT_EQ(static_cast<int32_t>(ReadU32(frame::kAltSoundLevel)), k.idle_level);
    // Driven straight along z by speed x dt; the measure keeps the sign.
    EXPECT_NEAR(P().walk_speed, k.speed, 1e-5f);
  }
  EXPECT_EQ(sounds_->calls[0].r[1], 62u);
  EXPECT_EQ(sounds_->calls[1].r[1], 65u);
  EXPECT_EQ(sounds_->count(), 2u);

  // Standing still stops the movement loop.
  P().walk_speed = 0.0f;
  Motion();
  EXPECT_EQ(stops_->count(), 1u);
  EXPECT_EQ(stops_->last().r[0], 0x5000u + 62);

  // A view level above the limit is clamped before smoothing.
  WriteF32(kAltViewLevel, 9.0f);
  WriteF32(kAltViewAccum, 0.0f);
  Motion();
  EXPECT_FLOAT_EQ(ReadF32(kAltViewAccum), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(kAltViewLevel), 1.0f);
}

}  // namespace
}  // namespace tb::test
