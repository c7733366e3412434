#include "game/character_models/playback_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class AnimRootMotionTest : public PlaybackBench {
 protected:
  void SetUp() override {
    PlaybackBench::SetUp();
    MakeModel(1);
  }
  void ExpectPoint(const Vec3& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
    EXPECT_NEAR(p.z, z, 1e-4);
  }
  // Where the root stands between its anchor and origin.
  float RootZ() { return Root().key_a.z + M().current.fraction * (Root().key_b.z - Root().key_a.z); }
};

TEST_F(AnimRootMotionTest, ChannelReadsSignedDisplacementAndHeadingPlainOrMirrored) {
  WriteAnimation(kAnimA, {{-3, 7, 250, 0x4000}, {0, 0, 0, 0}}, false, {{9, 7, 250, 0x4000}, {0, 0, 0, 0}});
  constexpr uint32_t kOut = 0x82E20000;
  for (uint32_t mirror : {0u, 1u}) {
    SCOPED_TRACE(mirror);
    const float h = Call(slots::AnimRootChannelAtFrame, {0, mirror, kMap, kAnimA, 0, kOut}).f32();
    EXPECT_FLOAT_EQ(ReadF32(kOut), mirror ? -9.0f : -3.0f);  // the mirrored track, x negated
    EXPECT_FLOAT_EQ(ReadF32(kOut + 4), 7.0f);
    EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 250.0f);
    EXPECT_FLOAT_EQ(h, (mirror ? 0xC000 : 0x4000) * kUnit);
  }
}

TEST_F(AnimRootMotionTest, StartOnAKeyFrameAnchorsAtTheRootAndPutsTheOriginOneStepAhead) {
  WriteWalk(kAnimA, 10);
  Root().position.x = 1.0f, Root().position.y = 5.0f, Root().position.z = 2.0f;
  Root().height_offset = 1.5f;
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(Root().interpolate, 1);
  ExpectPoint(Root().key_b, 1.0f, 100.0f, 12.0f);
  ExpectPoint(Root().key_a, 1.0f, 100.0f, 2.0f);  // the first animation takes the key's height
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(Root().key_a.y, 3.5f);  // later ones the root's, less the base height
}

TEST_F(AnimRootMotionTest, StartBetweenKeyFramesKeepsTheRootWhereItStands) {
  WriteAnimation(kAnimA, std::vector<RootStep>(4, RootStep{0, 100, 10, 0x0400}));
  Root().angle = 0.0f;
  Start(kAnimA, 0.5f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(M().current.fraction, 0.5f);
  EXPECT_FLOAT_EQ(Root().key_b.z, 5.0f);
  EXPECT_FLOAT_EQ(Root().key_a.z, -5.0f);
  EXPECT_FLOAT_EQ(RootZ(), 0.0f);
  // The heading half a step back at the anchor and half ahead at the origin.
  const float h = 0x0400 * kUnit;
  EXPECT_NEAR(Root().angle_a, kTurn - h / 2, 1e-5);
  EXPECT_NEAR(Root().angle_b, h / 2, 1e-5);
}

TEST_F(AnimRootMotionTest, AdvanceMovesTheRootThroughEveryKeyFrameCrossed) {
  WriteWalk(kAnimA, 10);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Advance(1, true);
  EXPECT_FLOAT_EQ(Root().key_a.z, 10.0f);
  EXPECT_FLOAT_EQ(Root().key_b.z, 20.0f);
  EXPECT_FLOAT_EQ(M().current.frame, 1.0f);
  Advance(2, true);  // two key frames in one call
  EXPECT_FLOAT_EQ(Root().key_a.z, 30.0f);
  EXPECT_FLOAT_EQ(Root().key_b.z, 40.0f);
  EXPECT_EQ(M().current.key_a, 3);
  EXPECT_EQ(M().current.key_b, 4);
  // Within one key interval only the fraction moves.
  Call(slots::AnimRampSpeed, {kModel}, {0.25f, 0.0f});
  Advance(3, true);
  EXPECT_FLOAT_EQ(Root().key_a.z, 30.0f);
  EXPECT_FLOAT_EQ(M().current.fraction, 0.75f);
  EXPECT_FLOAT_EQ(RootZ(), 37.5f);
  // Root motion off: the frames alone.
  Root().motion_off = 1;
  Advance(4, true);
  EXPECT_FLOAT_EQ(Root().key_a.z, 30.0f);
  EXPECT_FLOAT_EQ(M().current.frame, 4.75f);
}

TEST_F(AnimRootMotionTest, StepsTurnWithTheHeadingAndBackwardPlayTurnsThemAround) {
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{0, 100, 10, 0x0400}));
  const float h = 0x0400 * kUnit;
  Root().angle = kTurn / 4;  // +z steps go along +x
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Advance(1, true);
  EXPECT_NEAR(Root().key_b.x - Root().key_a.x, 10.0f, 1e-4);
  EXPECT_NEAR(Root().key_b.z - Root().key_a.z, 0.0f, 1e-4);
  EXPECT_NEAR(Root().angle_b, kTurn / 4 + 2 * h, 1e-5);
  Advance(1, true);  // the root's own heading has not turned; the anchor's has
  EXPECT_NEAR(Root().key_b.x - Root().key_a.x, 10.0f * std::sin(kTurn / 4 + h), 1e-4);
  EXPECT_NEAR(Root().key_b.z - Root().key_a.z, 10.0f * std::cos(kTurn / 4 + h), 1e-4);

  Root().angle = 0.0f;
  Start(kAnimA, 5.0f, -1.0f, 0.0f);
  const float heading = Root().angle_b;
  Advance(1, true);
  EXPECT_FLOAT_EQ(M().current.frame, 4.0f);
  EXPECT_EQ(M().current.key_a, 4);
  EXPECT_EQ(M().current.key_b, 3);
  EXPECT_NEAR(Root().key_b.z - Root().key_a.z, -10.0f, 1e-4);
  float back = heading + (kTurn - h);
  if (back >= kTurn) back -= kTurn;
  EXPECT_NEAR(Root().angle_b, back, 1e-5);
}

TEST_F(AnimRootMotionTest, AClampedAnimationStopsTheRootAtItsLastFrame) {
  WriteWalk(kAnimA, 4);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Advance(6, true);
  EXPECT_FLOAT_EQ(M().current.frame, 3.0f);
  EXPECT_FLOAT_EQ(Root().key_a.z, 30.0f);
  EXPECT_FLOAT_EQ(Root().key_b.z, 30.0f);
}

// A root whose state is locked moves nothing; both slots still take their
// new frames, the blend source's its own.
TEST_F(AnimRootMotionTest, ALockedRootSetsBothSlotsFramesWithoutMoving) {
  WriteWalk(kAnimA, 10);
  WriteWalk(kAnimB, 10, 20);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Advance(1, true);
  Start(kAnimB, 0.0f, 1.0f, 4.0f);  // cross-fading from A
  ASSERT_NE(M().previous_anim, 0u);
  WriteU8(kBuffer, 1);
  const float z = Root().key_b.z;
  Call(slots::AnimAdvanceRootMotion, {kModel}, {1.0, 3.0, 4.0, 6.0});
  EXPECT_FLOAT_EQ(M().current.frame, 3.0f);
  EXPECT_FLOAT_EQ(M().previous.frame, 6.0f);
  EXPECT_FLOAT_EQ(Root().key_b.z, z);
}

// Key steps turn by the anchor's heading as it stood on entry; without an
// alignment the first step moves the anchor itself, by the root's heading.
TEST_F(AnimRootMotionTest, StepHeadingsOfAnchorAndOrigin) {
  WriteWalk(kAnimA, 10);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Root().interpolate = 0;
  Root().angle_a = kTurn / 4;
  Root().angle_b = kTurn / 4;
  Advance(2, true);
  ExpectPoint(Root().key_a, 10.0f, 100.0f, 10.0f);
  ExpectPoint(Root().key_b, 20.0f, 100.0f, 10.0f);
  // With the root turned a quarter, that first step goes along x too.
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Root().interpolate = 0;
  Root().angle = kTurn / 4;
  Root().angle_a = kTurn / 4;
  Root().angle_b = kTurn / 4;
  Advance(2, true);
  ExpectPoint(Root().key_a, 20.0f, 100.0f, 0.0f);
  ExpectPoint(Root().key_b, 30.0f, 100.0f, 0.0f);
}

// With the root step after each advance the root itself walks and turns.
TEST_F(AnimRootMotionTest, TheRootStepPlacesTheRootAlongTheWalk) {
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{0, 100, 10, 0x0400}));
  const float h = 0x0400 * kUnit;
  Start(kAnimA, 0.0f, 0.5f, 0.0f);
  // A key step turns by the heading of the key frame it starts from.
  const float want_z[] = {5.0f, 10.0f, 15.0f, 20.0f, 20.0f + 5.0f * std::cos(h), 20.0f + 10.0f * std::cos(h)};
  for (int tick = 0; tick < 6; ++tick) {
    SCOPED_TRACE(tick);
    Advance(1, true);
    Call(slots::ModelUpdateRootNode, {kModel});
    EXPECT_NEAR(Root().position.z, want_z[tick], 1e-4);
    EXPECT_NEAR(Root().angle, h * float(tick + 1) / 2, 1e-5);
    EXPECT_FLOAT_EQ(Root().position.y, 100.0f);
  }
  EXPECT_NEAR(Root().position.x, 10.0f * std::sin(h), 1e-4);
}

TEST_F(AnimRootMotionTest, MirroredPlayReadsTheMirroredTrack) {
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{3, 100, 10, 0}), false,
                 std::vector<RootStep>(10, RootStep{4, 100, 10, 0}));
  for (uint32_t mirror : {0u, 1u}) {
    SCOPED_TRACE(mirror);
    Start(kAnimA, 0.0f, 1.0f, 0.0f, mirror);
    Advance(1, true);
    EXPECT_FLOAT_EQ(Root().key_b.x - Root().key_a.x, mirror ? -4.0f : 3.0f);
  }
}

TEST_F(AnimRootMotionTest, HeadingLockAndExtraTurn) {
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{0, 100, 10, 0x0400}));
  const float h = 0x0400 * kUnit;
  Start(kAnimA, 0.0f, 2.0f, 0.0f);
  Root().extra_turn = 0.5f;
  Root().extra_turn_ticks = 0.75f;  // one key step at speed 2 spends 0.5 of it
  const float before = Root().angle_b;
  Advance(1, true);  // frames 0 -> 2: two key steps
  EXPECT_FLOAT_EQ(Root().extra_turn_ticks, 0.0f);
  EXPECT_NEAR(Root().angle_b, before + 2 * h + 0.5f * 0.75f, 1e-5);
  Root().turn_rate = 1.0f;
  const float anchor = Root().angle_a, origin = Root().angle_b;
  Advance(1, true);
  EXPECT_FLOAT_EQ(Root().angle_b, origin);
  EXPECT_FLOAT_EQ(Root().angle_a, anchor);
  // It still walks, turned by the anchor's heading.
  EXPECT_NEAR(std::hypot(Root().key_b.x - Root().key_a.x, Root().key_b.z - Root().key_a.z), 10.0f, 1e-4);
}

TEST_F(AnimRootMotionTest, CrossFadeMixesTheBlendSourceStepOnlyWhenAllowed) {
  WriteWalk(kAnimA, 10, 10);
  WriteWalk(kAnimB, 10, 20);
  for (uint32_t allowed : {0u, 1u}) {
    SCOPED_TRACE(allowed);
    Call(slots::SetRootMotionBlend, {allowed});
    EXPECT_EQ(Call(slots::GetRootMotionBlend).u32(), allowed);
    Call(slots::AnimatedModelInit, {kModel, kHeader, kBuffer});
    Start(kAnimA, 0.0f, 1.0f, 0.0f);
    Advance(1, true);  // A's step: 10
    Start(kAnimB, 0.0f, 1.0f, 4.0f);
    EXPECT_EQ(Root().height_blend, 1);
    EXPECT_FLOAT_EQ(Root().prev_key_b.z - Root().prev_key_a.z, 10.0f);
    EXPECT_FLOAT_EQ(Root().key_b.z, 20.0f);
    Advance(1, true);
    // Weights 0.75 and 0.5 this tick: 20 + 0.625 x (10 - 20).
    EXPECT_FLOAT_EQ(Root().key_b.z - Root().key_a.z, allowed ? 13.75f : 20.0f);
    EXPECT_FLOAT_EQ(M().previous.frame, 2.0f);
    EXPECT_EQ(M().previous.key_a, 2);
    EXPECT_EQ(M().previous.key_b, 3);
  }
  Call(slots::SetRootMotionBlend, {0});
  Advance(3, true);  // the cross-fade ends
  EXPECT_EQ(M().previous_anim, 0u);
  Advance(1, true);
  EXPECT_EQ(Root().height_blend, 0);
}

TEST_F(AnimRootMotionTest, LoopRestartRealignsTheRootWhereItStands) {
  WriteWalk(kAnimA, 4);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Call(slots::AnimSetLoop, {kModel}, {0.0f, 0.0f});
  Advance(2, true);
  EXPECT_FLOAT_EQ(Root().key_a.z, 20.0f);
  EXPECT_FLOAT_EQ(Root().key_b.z, 30.0f);
  Root().position.z = 25.0f;  // as the root step left it
  Advance(1, true);           // frame 3 is the end: a restart at 0
  EXPECT_EQ(M().loop, 1);
  EXPECT_FLOAT_EQ(M().current.frame, 0.0f);
  EXPECT_FLOAT_EQ(Root().key_a.z, 25.0f);
  EXPECT_FLOAT_EQ(Root().key_b.z, 35.0f);
}

TEST_F(AnimRootMotionTest, AngleLerpGoesTheShorterWayAndWraps) {
  struct Case {
    float a, b, t, want;
  } cases[] = {
      {1.0f, 2.0f, 0.5f, 1.5f},
      {6.2f, 0.2f, 0.5f, 6.2f + 0.5f * (0.2f + kTurn - 6.2f) - kTurn},  // forward through the turn
      {0.0f, 6.0f, 0.5f, kTurn - 0.5f * (kTurn - 6.0f)},                  // backward through 0
      {3.0f, 3.0f, 0.7f, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b);
    EXPECT_NEAR(Call(slots::AngleLerpShortest, {}, {c.a, c.b, c.t}).f32(), c.want, 1e-5);
  }
  constexpr uint32_t kA = 0x82E20000, kB = 0x82E20010;
  for (int i = 0; i < 3; ++i) {
    WriteF32(kA + 4 * i, cases[i].a);
    WriteF32(kB + 4 * i, cases[i].b);
  }
  Call(slots::AngleLerpShortest3, {kA, kB}, {0.5f});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ReadF32(kA + 4 * i), cases[i].want, 1e-5);
}

class RoomPositionsTest : public PlaybackBench {};

TEST_F(RoomPositionsTest, AddressAndScaledPosition) {
  constexpr uint32_t kRooms = 0x82E30000;
  WriteU32(kRoomTable, kRooms);
  WriteF32(kStageInverseScale, 0.5f);
  EXPECT_EQ(Call(slots::RoomPositionAddress, {0}).u32(), kRooms + 12);
  EXPECT_EQ(Call(slots::RoomPositionAddress, {3}).u32(), kRooms + 3 * 24 + 12);
  WriteF32(kRooms + 2 * 24 + 12, 4.0f);
  WriteF32(kRooms + 2 * 24 + 16, -6.0f);
  WriteF32(kRooms + 2 * 24 + 20, 10.0f);
  constexpr uint32_t kOut = 0x82E31000;
  Call(slots::RoomPositionScaled, {2, kOut});
  EXPECT_FLOAT_EQ(ReadF32(kOut), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 4), -3.0f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 5.0f);
}

}  // namespace
