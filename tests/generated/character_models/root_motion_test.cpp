/*
 * Drives a model's animation playback through the called slots and checks where root motion puts
 * the root. Each animation holds one step per key frame: a sideways, height and forward value and
 * a heading change. Start places two points around the root, an anchor at the key behind and an
 * origin at the key ahead, and Advance moves both on by a step for each key crossed. The root's
 * place between them follows from the current fraction, so the order is write a track, set the
 * root, Start, then Advance. The last tests check angle interpolation and room positions, which
 * need no playback.
 */
#include "generated/character_models/playback_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class RootMotionTest : public PlaybackBench {
 protected:
  void SetUp() override {
    PlaybackBench::SetUp();
    MakeModel(1);
  }
  // Compares within 1e-4 because turned steps pass through sine and cosine: a quarter turn in
  // floats leaves a tiny remainder where the exact answer is 0.
  void ExpectPoint(const Vec3& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
    EXPECT_NEAR(p.z, z, 1e-4);
  }
  // Where the root stands between its anchor and origin.
  float RootZ() { return Root().anchor.z + M().current.fraction * (Root().origin.z - Root().anchor.z); }
};

TEST_F(RootMotionTest, ChannelReadsSignedDisplacementAndHeadingPlainOrMirrored) {
  // The two tracks differ in x (-3 and 9), so reading the wrong one, or negating the plain one,
  // cannot give the expected -9.
  WriteAnimation(kAnimA, {{-3, 7, 250, 0x4000}, {0, 0, 0, 0}}, false, {{9, 7, 250, 0x4000}, {0, 0, 0, 0}});
  constexpr uint32_t kOut = 0x82E20000;
  for (uint32_t mirror : {0u, 1u}) {
    SCOPED_TRACE(mirror);
    // The heading comes back as the return value, while x, y and z are written as three
    // consecutive floats at kOut.
    const float h = Call(slots::AnimRootChannelAtFrame, {0, mirror, kMap, kAnimA, 0, kOut}).f32();
    EXPECT_FLOAT_EQ(ReadF32(kOut), mirror ? -9.0f : -3.0f);  // the mirrored track, x negated
    EXPECT_FLOAT_EQ(ReadF32(kOut + 4), 7.0f);
    EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 250.0f);
    // Mirroring negates the heading within 16 bits: 0x10000 - 0x4000 = 0xC000, read as a positive
    // angle and not as a negative one.
    EXPECT_FLOAT_EQ(h, (mirror ? 0xC000 : 0x4000) * kUnit);
  }
}

TEST_F(RootMotionTest, StartOnAKeyFrameAnchorsAtTheRootAndPutsTheOriginOneStepAhead) {
  WriteWalk(kAnimA, 10);
  Root().position.x = 1.0f, Root().position.y = 5.0f, Root().position.z = 2.0f;
  Root().base_height = 1.5f;
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(Root().aligned, 1);
  ExpectPoint(Root().origin, 1.0f, 100.0f, 12.0f);
  ExpectPoint(Root().anchor, 1.0f, 100.0f, 2.0f);  // the first animation takes the key's height
  // The same animation started again no longer takes the key's height of 100: the root's 5 less
  // its base height 1.5 gives 3.5.
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(Root().anchor.y, 3.5f);  // later ones the root's, less the base height
}

TEST_F(RootMotionTest, StartBetweenKeyFramesKeepsTheRootWhereItStands) {
  WriteAnimation(kAnimA, std::vector<RootStep>(4, RootStep{0, 100, 10, 0x0400}));
  Root().heading = 0.0f;
  Start(kAnimA, 0.5f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(M().current.fraction, 0.5f);
  // Half of the 10-unit step lies on each side of the root at 0, so the anchor is at -5 and the
  // origin at 5; -5 + 0.5 x 10 is 0 again.
  EXPECT_FLOAT_EQ(Root().origin.z, 5.0f);
  EXPECT_FLOAT_EQ(Root().anchor.z, -5.0f);
  EXPECT_FLOAT_EQ(RootZ(), 0.0f);
  // The heading half a step back at the anchor and half ahead at the origin.
  const float h = 0x0400 * kUnit;
  // Half a step back from heading 0 would be negative, so it is wrapped up by a full turn.
  EXPECT_NEAR(Root().anchor_heading, kTurn - h / 2, 1e-5);
  EXPECT_NEAR(Root().origin_heading, h / 2, 1e-5);
}

TEST_F(RootMotionTest, AdvanceMovesTheRootThroughEveryKeyFrameCrossed) {
  WriteWalk(kAnimA, 10);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Advance(1, true);
  EXPECT_FLOAT_EQ(Root().anchor.z, 10.0f);
  EXPECT_FLOAT_EQ(Root().origin.z, 20.0f);
  EXPECT_FLOAT_EQ(M().current.frame, 1.0f);
  Advance(2, true);  // two key frames in one call
  EXPECT_FLOAT_EQ(Root().anchor.z, 30.0f);
  EXPECT_FLOAT_EQ(Root().origin.z, 40.0f);
  EXPECT_EQ(M().current.key_a, 3);
  EXPECT_EQ(M().current.key_b, 4);
  // Within one key interval only the fraction moves.
  Call(slots::AnimRampSpeed, {kModel}, {0.25f, 0.0f});
  // Three ticks at speed 0.25 add 0.75 of a frame, from 3 to 3.75. No key is crossed, so the
  // anchor keeps its 30 and the root stands at 30 + 0.75 x 10.
  Advance(3, true);
  EXPECT_FLOAT_EQ(Root().anchor.z, 30.0f);
  EXPECT_FLOAT_EQ(M().current.fraction, 0.75f);
  EXPECT_FLOAT_EQ(RootZ(), 37.5f);
  // Root motion off: the frames alone.
  Root().motion_off = 1;
  // Four ticks at 0.25 take the frame from 3.75 to 4.75, across key 4, yet the anchor stays where
  // it was.
  Advance(4, true);
  EXPECT_FLOAT_EQ(Root().anchor.z, 30.0f);
  EXPECT_FLOAT_EQ(M().current.frame, 4.75f);
}

TEST_F(RootMotionTest, StepsTurnWithTheHeadingAndBackwardPlayTurnsThemAround) {
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{0, 100, 10, 0x0400}));
  const float h = 0x0400 * kUnit;
  Root().heading = kTurn / 4;  // +z steps go along +x
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Advance(1, true);
  EXPECT_NEAR(Root().origin.x - Root().anchor.x, 10.0f, 1e-4);
  EXPECT_NEAR(Root().origin.z - Root().anchor.z, 0.0f, 1e-4);
  // Start already set the origin one step ahead, at a quarter turn plus h; the key crossed adds
  // the second h.
  EXPECT_NEAR(Root().origin_heading, kTurn / 4 + 2 * h, 1e-5);
  Advance(1, true);  // the root's own heading has not turned; the anchor's has
  EXPECT_NEAR(Root().origin.x - Root().anchor.x, 10.0f * std::sin(kTurn / 4 + h), 1e-4);
  EXPECT_NEAR(Root().origin.z - Root().anchor.z, 10.0f * std::cos(kTurn / 4 + h), 1e-4);

  Root().heading = 0.0f;
  // At a negative speed the next key is the lower one, so the step from anchor to origin is the
  // track's step reversed.
  Start(kAnimA, 5.0f, -1.0f, 0.0f);
  const float heading = Root().origin_heading;
  Advance(1, true);
  EXPECT_FLOAT_EQ(M().current.frame, 4.0f);
  EXPECT_EQ(M().current.key_a, 4);
  EXPECT_EQ(M().current.key_b, 3);
  EXPECT_NEAR(Root().origin.z - Root().anchor.z, -10.0f, 1e-4);
  // Undoing a step's turn is done by adding kTurn - h, which keeps the angle from going negative;
  // one subtraction then brings the sum back below a full turn.
  float back = heading + (kTurn - h);
  if (back >= kTurn) back -= kTurn;
  EXPECT_NEAR(Root().origin_heading, back, 1e-5);
}

TEST_F(RootMotionTest, AClampedAnimationStopsTheRootAtItsLastFrame) {
  WriteWalk(kAnimA, 4);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  // Four key frames end at frame 3, so six ticks overshoot. With no key ahead the origin falls
  // together with the anchor at 30.
  Advance(6, true);
  EXPECT_FLOAT_EQ(M().current.frame, 3.0f);
  EXPECT_FLOAT_EQ(Root().anchor.z, 30.0f);
  EXPECT_FLOAT_EQ(Root().origin.z, 30.0f);
}

// Key steps turn by the anchor's heading as it stood on entry; without an
// alignment the first step moves the anchor itself, by the root's heading.
TEST_F(RootMotionTest, StepHeadingsOfAnchorAndOrigin) {
  WriteWalk(kAnimA, 10);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  // With the alignment cleared, the first of the two steps goes 10 along z under the root's own
  // heading and the second 10 along x under the anchor's quarter turn, which leaves the anchor at
  // (10, 10) and the origin one more step along x.
  Root().aligned = 0;
  Root().anchor_heading = kTurn / 4;
  Root().origin_heading = kTurn / 4;
  Advance(2, true);
  ExpectPoint(Root().anchor, 10.0f, 100.0f, 10.0f);
  ExpectPoint(Root().origin, 20.0f, 100.0f, 10.0f);
}

TEST_F(RootMotionTest, MirroredPlayReadsTheMirroredTrack) {
  // The x values 3 and 4 tell the tracks apart: mirrored play must give -4, not -3.
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{3, 100, 10, 0}), false,
                 std::vector<RootStep>(10, RootStep{4, 100, 10, 0}));
  for (uint32_t mirror : {0u, 1u}) {
    SCOPED_TRACE(mirror);
    Start(kAnimA, 0.0f, 1.0f, 0.0f, mirror);
    Advance(1, true);
    EXPECT_FLOAT_EQ(Root().origin.x - Root().anchor.x, mirror ? -4.0f : 3.0f);
  }
}

TEST_F(RootMotionTest, HeadingLockAndExtraTurn) {
  WriteAnimation(kAnimA, std::vector<RootStep>(10, RootStep{0, 100, 10, 0x0400}));
  const float h = 0x0400 * kUnit;
  Start(kAnimA, 0.0f, 2.0f, 0.0f);
  Root().extra_turn = 0.5f;
  Root().extra_turn_ticks = 0.75f;  // one key step at speed 2 spends 0.5 of it
  const float before = Root().origin_heading;
  Advance(1, true);  // frames 0 -> 2: two key steps
  EXPECT_FLOAT_EQ(Root().extra_turn_ticks, 0.0f);
  // At speed 2 a key step lasts half a tick. The first spends 0.5 of the 0.75 ticks and the second
  // only the 0.25 left, so the extra turn is 0.5 x 0.75 = 0.375 on top of the two track turns.
  EXPECT_NEAR(Root().origin_heading, before + 2 * h + 0.5f * 0.75f, 1e-5);
  // The lock holds both headings exactly, against the track's turn. The walk is checked by its
  // length, since its direction is no longer along an axis.
  Root().heading_lock = 1.0f;
  const float anchor = Root().anchor_heading, origin = Root().origin_heading;
  Advance(1, true);
  EXPECT_FLOAT_EQ(Root().origin_heading, origin);
  EXPECT_FLOAT_EQ(Root().anchor_heading, anchor);
  // It still walks, turned by the anchor's heading.
  EXPECT_NEAR(std::hypot(Root().origin.x - Root().anchor.x, Root().origin.z - Root().anchor.z), 10.0f, 1e-4);
}

TEST_F(RootMotionTest, CrossFadeMixesTheBlendSourceStepOnlyWhenAllowed) {
  WriteWalk(kAnimA, 10, 10);
  WriteWalk(kAnimB, 10, 20);
  for (uint32_t allowed : {0u, 1u}) {
    SCOPED_TRACE(allowed);
    Call(slots::SetRootMotionBlend, {allowed});
    EXPECT_EQ(Call(slots::GetRootMotionBlend).u32(), allowed);
    // Initialised again in each round, so that the second does not start from the first one's
    // cross-fade.
    Call(slots::AnimatedModelInit, {kModel, kHeader, kBuffer});
    Start(kAnimA, 0.0f, 1.0f, 0.0f);
    Advance(1, true);  // A's step: 10
    // A fade of 4 ticks: A becomes the previous animation and its step of 10 is kept as the blend
    // source, while the origin already stands one B step of 20 ahead.
    Start(kAnimB, 0.0f, 1.0f, 4.0f);
    EXPECT_EQ(Root().source_valid, 1);
    EXPECT_FLOAT_EQ(Root().source_origin.z - Root().source_anchor.z, 10.0f);
    EXPECT_FLOAT_EQ(Root().origin.z, 20.0f);
    Advance(1, true);
    // Weights 0.75 and 0.5 this tick: 20 + 0.625 x (10 - 20).
    EXPECT_FLOAT_EQ(Root().origin.z - Root().anchor.z, allowed ? 13.75f : 20.0f);
    // The fading animation keeps playing whether or not its step is mixed in: its frame goes from
    // 1 to 2.
    EXPECT_FLOAT_EQ(M().previous.frame, 2.0f);
    EXPECT_EQ(M().previous.key_a, 2);
    EXPECT_EQ(M().previous.key_b, 3);
  }
  // One of the fade's 4 ticks is spent, so the next three finish it.
  Call(slots::SetRootMotionBlend, {0});
  Advance(3, true);  // the cross-fade ends
  EXPECT_EQ(M().previous_anim, 0u);
  Advance(1, true);
  EXPECT_EQ(Root().source_valid, 0);
}

TEST_F(RootMotionTest, LoopRestartRealignsTheRootWhereItStands) {
  WriteWalk(kAnimA, 4);
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Call(slots::AnimSetLoop, {kModel}, {0.0f, 0.0f});
  Advance(2, true);
  EXPECT_FLOAT_EQ(Root().anchor.z, 20.0f);
  EXPECT_FLOAT_EQ(Root().origin.z, 30.0f);
  // 25 is neither the anchor's 20 nor the origin's 30, so the anchor expected after the restart
  // can come only from the root's position; carrying on along the track would give 30.
  Root().position.z = 25.0f;  // as the root step left it
  Advance(1, true);           // frame 3 is the end: a restart at 0
  EXPECT_EQ(M().loop, 1);
  EXPECT_FLOAT_EQ(M().current.frame, 0.0f);
  EXPECT_FLOAT_EQ(Root().anchor.z, 25.0f);
  EXPECT_FLOAT_EQ(Root().origin.z, 35.0f);
}

TEST_F(RootMotionTest, AngleLerpGoesTheShorterWayAndWraps) {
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
  // Only the first three cases fit here, as one fraction of 0.5 serves all three angles and the
  // fourth case uses 0.7. The results replace the angles at kA.
  for (int i = 0; i < 3; ++i) {
    WriteF32(kA + 4 * i, cases[i].a);
    WriteF32(kB + 4 * i, cases[i].b);
  }
  Call(slots::AngleLerpShortest3, {kA, kB}, {0.5f});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ReadF32(kA + 4 * i), cases[i].want, 1e-5);
}

TEST_F(RootMotionTest, RoomPositions) {
  constexpr uint32_t kRooms = 0x82E30000;
  WriteU32(kRoomTable, kRooms);
  WriteF32(kStageInverseScale, 0.5f);
  EXPECT_EQ(Call(slots::RoomPositionAddress, {0}).u32(), kRooms + 12);
  // Records are 24 bytes apart with the position 12 bytes in, so room 3 is at 3 x 24 + 12 = 84
  // bytes from the table's start.
  EXPECT_EQ(Call(slots::RoomPositionAddress, {3}).u32(), kRooms + 3 * 24 + 12);
  WriteF32(kRooms + 2 * 24 + 12, 4.0f);
  WriteF32(kRooms + 2 * 24 + 16, -6.0f);
  WriteF32(kRooms + 2 * 24 + 20, 10.0f);
  constexpr uint32_t kOut = 0x82E31000;
  // Each coordinate is multiplied by the inverse scale of 0.5, signs kept: 4, -6 and 10 become 2,
  // -3 and 5.
  Call(slots::RoomPositionScaled, {2, kOut});
  EXPECT_FLOAT_EQ(ReadF32(kOut), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 4), -3.0f);
  EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 5.0f);
}

}  // namespace
