#include "characters/characters.h"
#include "core_random/core_random.h"
#include "game/character_models/playback_bench.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

class AnimPlaybackTest : public PlaybackBench {
 protected:
  void SetUp() override {
    PlaybackBench::SetUp();
    MakeModel(2);  // no root state: playback alone
    WriteWalk(kAnimA, 10);
    WriteWalk(kAnimB, 10, 10, /*loops=*/true);
  }
  void ExpectSlot(const AnimationSlot& s, int a, int b, float fraction, float frame) {
    EXPECT_EQ(s.key_a, a);
    EXPECT_EQ(s.key_b, b);
    EXPECT_FLOAT_EQ(s.fraction, fraction);
    EXPECT_FLOAT_EQ(s.frame, frame);
  }
};

TEST_F(AnimPlaybackTest, SetFrameSplitsIntoKeyFramesByDirection) {
  struct Case {
    const char* what;
    uint32_t anim;
    float speed, frame;
    int a, b;
    float fraction, stored;
  } cases[] = {
      {"forward", kAnimA, 1.0f, 3.25f, 3, 4, 0.25f, 3.25f},
      {"backward", kAnimA, -1.0f, 3.25f, 3, 2, -0.25f, 3.25f},
      {"whole frame backward", kAnimA, -1.0f, 3.0f, 3, 2, 0.0f, 3.0f},
      {"last frame of a clamped animation", kAnimA, 1.0f, 9.5f, 9, 9, 0.0f, 9.0f},
      {"last frame of a looping animation", kAnimB, 1.0f, 9.5f, 9, 0, 0.5f, 9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    M().anim = c.anim;
    M().current.speed = c.speed;
    Call(slots::AnimSetFrame, {kModel}, {c.frame});
    ExpectSlot(M().current, c.a, c.b, c.fraction, c.stored);
  }
}

TEST_F(AnimPlaybackTest, EndFrameClampsTheKeyFramesAndFallsBackToTheLast) {
  Start(kAnimA, 6.5f, 1.0f, 0.0f);
  Call(slots::AnimSetEndFrame, {kModel}, {5.0f});
  EXPECT_FLOAT_EQ(M().current.end_frame, 5.0f);
  ExpectSlot(M().current, 5, 5, 0.0f, 5.0f);  // the frame was set again under the new end
  for (float end : {9.0f, 12.0f, std::nanf("")}) {
    SCOPED_TRACE(end);
    Call(slots::AnimSetEndFrame, {kModel}, {end});
    EXPECT_FLOAT_EQ(M().current.end_frame, -1.0f);
  }
  M().anim = 0;
  Call(slots::AnimSetEndFrame, {kModel}, {2.0f});
  EXPECT_FLOAT_EQ(M().current.end_frame, -1.0f);
}

TEST_F(AnimPlaybackTest, StartWithoutBlendLeavesNoBlendSource) {
  Call(slots::AnimSetEndCallback, {kModel, 0x82123450});
  EXPECT_EQ(M().loop_callback, 0x82123450u);
  Start(kAnimA, 2.0f, 0.5f, 4.0f);  // nothing played before: nothing to blend from
  EXPECT_EQ(M().anim, kAnimA);
  EXPECT_EQ(M().previous_anim, 0u);
  EXPECT_FLOAT_EQ(M().blend_weight, 0.0f);
  EXPECT_FLOAT_EQ(M().current.speed, 0.5f);
  EXPECT_FLOAT_EQ(M().current.end_frame, -1.0f);
  ExpectSlot(M().current, 2, 3, 0.0f, 2.0f);
  Call(slots::AnimSetLoop, {kModel}, {0.0f, 0.0f});
  Start(kAnimB, 1.0f, 1.0f, 0.0f, 1);
  EXPECT_EQ(M().previous_anim, 0u);
  EXPECT_EQ(M().mirror, 1);
  EXPECT_EQ(M().loop, 0);  // every start clears the loop flag
}

TEST_F(AnimPlaybackTest, AdvanceMovesByTimeRateTimesSpeedAndSetsTheSlotsOnce) {
  Start(kAnimA, 1.0f, 0.5f, 0.0f);
  M().time_rate = 2.0f;
  auto& set_frames = Double(slots::AnimSetFrames, [](PPCContext& c, uint8_t* b) {
    slots::AnimSetFrames.CallOriginal(c, b);
  });
  Advance(3);
  EXPECT_EQ(set_frames.count(), 1u);
  ExpectSlot(M().current, 4, 5, 0.0f, 4.0f);
  M().time_rate = 1.0f;
  Advance(0);
  Advance(-2);
  EXPECT_EQ(set_frames.count(), 1u);  // no ticks: nothing at all
  // A clamped animation holds at its last frame, a looping one wraps.
  Advance(10);
  ExpectSlot(M().current, 9, 9, 0.0f, 9.0f);
  Start(kAnimB, 8.0f, 1.0f, 0.0f);
  Advance(3);
  ExpectSlot(M().current, 1, 2, 0.0f, 1.0f);
  // Backward: B is the key frame before A.
  Start(kAnimA, 5.0f, -1.0f, 0.0f);
  Advance(1);
  ExpectSlot(M().current, 4, 3, 0.0f, 4.0f);
}

TEST_F(AnimPlaybackTest, SpeedAndTimeRateRampsRunOnTheirClocks) {
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Call(slots::AnimRampSpeed, {kModel}, {3.0f, 4.0f});
  EXPECT_FLOAT_EQ(M().current.speed, 1.0f);  // not yet
  EXPECT_FLOAT_EQ(M().current.speed_ramp.start, 1.0f);
  Advance(1);  // elapsed 1 of 4: 1.5
  EXPECT_FLOAT_EQ(M().current.speed, 1.5f);
  EXPECT_FLOAT_EQ(M().current.frame, 1.5f);
  Advance(3);  // 2.0, 2.5, then the target
  EXPECT_FLOAT_EQ(M().current.speed, 3.0f);
  EXPECT_FLOAT_EQ(M().current.speed_ramp.duration, 0.0f);
  EXPECT_FLOAT_EQ(M().current.frame, 9.0f);

  // Duration 0 or below sets at once and cancels a running ramp.
  for (float duration : {0.0f, -1.0f}) {
    Call(slots::AnimRampSpeed, {kModel}, {2.0f, 5.0f});
    Call(slots::AnimRampSpeed, {kModel}, {0.25f, duration});
    EXPECT_FLOAT_EQ(M().current.speed, 0.25f);
    EXPECT_FLOAT_EQ(M().current.speed_ramp.duration, 0.0f);
  }

  // The time-rate ramp counts whole ticks; the speed ramp's clock runs at the rate.
  Start(kAnimA, 0.0f, 1.0f, 0.0f);
  Call(slots::AnimRampTimeRate, {kModel}, {0.0f, 2.0f});
  Call(slots::AnimRampSpeed, {kModel}, {2.0f, 2.0f});
  Advance(1);  // rate 0.5, speed ramp elapsed 0.5 of 2: 1.25
  EXPECT_FLOAT_EQ(M().time_rate, 0.5f);
  EXPECT_FLOAT_EQ(M().current.speed, 1.25f);
  EXPECT_FLOAT_EQ(M().current.frame, 0.625f);
  Advance(1);  // rate 0: nothing moves
  EXPECT_FLOAT_EQ(M().time_rate, 0.0f);
  EXPECT_FLOAT_EQ(M().rate_ramp.duration, 0.0f);
  EXPECT_FLOAT_EQ(M().current.frame, 0.625f);
  Call(slots::AnimRampTimeRate, {kModel}, {1.0f, 0.0f});
  EXPECT_FLOAT_EQ(M().time_rate, 1.0f);
}

TEST_F(AnimPlaybackTest, RampToFrameCoversTheDistanceAndNeverDividesByZero) {
  Start(kAnimA, 2.0f, 1.0f, 0.0f);
  Call(slots::AnimRampSpeedToFrame, {kModel}, {6.0f, 8.0f});  // 2 x 4 / 8 + 1
  EXPECT_FLOAT_EQ(M().current.speed_ramp.target, 2.0f);
  EXPECT_FLOAT_EQ(M().current.speed_ramp.start, 1.0f);
  EXPECT_FLOAT_EQ(M().current.speed_ramp.duration, 8.0f);
  EXPECT_FLOAT_EQ(M().current.speed, 1.0f);
  // Behind the current frame: forward through the end, (10 - 2) + 1.
  Call(slots::AnimRampSpeedToFrame, {kModel}, {1.0f, 9.0f});
  EXPECT_FLOAT_EQ(M().current.speed_ramp.target, 3.0f);
  // No time to ramp: the speed that reaches the frame in one tick.
  Call(slots::AnimRampSpeedToFrame, {kModel}, {5.0f, 0.0f});
  EXPECT_FLOAT_EQ(M().current.speed, 3.0f);
  EXPECT_FLOAT_EQ(M().current.speed_ramp.duration, 0.0f);
  Advance(1);
  EXPECT_FLOAT_EQ(M().current.frame, 5.0f);
}

TEST_F(AnimPlaybackTest, CrossFadeBlendsFromThePreviousAnimationUntilItsEnd) {
  Start(kAnimA, 2.5f, 1.0f, 0.0f);
  M().mirror = 1;
  Call(slots::AnimRampSpeed, {kModel}, {2.0f, 10.0f});
  Start(kAnimB, 0.0f, 1.0f, 4.0f);
  EXPECT_EQ(M().previous_anim, kAnimA);
  EXPECT_EQ(M().previous_mirror, 1);
  ExpectSlot(M().previous, 2, 3, 0.5f, 2.5f);
  EXPECT_FLOAT_EQ(M().previous.speed_ramp.duration, 10.0f);  // its ramp goes on
  EXPECT_FLOAT_EQ(M().blend_weight, 1.0f);
  EXPECT_FLOAT_EQ(M().blend_duration, 4.0f);
  const float weights[] = {0.75f, 0.5f, 0.25f};
  for (float w : weights) {
    Advance(1);
    EXPECT_FLOAT_EQ(M().blend_weight, w);
  }
  // The previous slot plays on at its own (ramping) speed.
  EXPECT_FLOAT_EQ(M().previous.speed, 1.3f);
  EXPECT_NEAR(M().previous.frame, 2.5f + 1.1f + 1.2f + 1.3f, 1e-5);
  Advance(1);
  EXPECT_EQ(M().previous_anim, 0u);
  EXPECT_FLOAT_EQ(M().blend_weight, 0.0f);
  EXPECT_FLOAT_EQ(M().blend_duration, 0.0f);

  // Without the capture flag the blend source stays as it was.
  Start(kAnimA, 0.0f, 1.0f, 4.0f);
  ASSERT_EQ(M().previous_anim, kAnimB);
  EXPECT_FLOAT_EQ(M().previous.frame, 4.0f);
  Call(slots::AnimStartWithCaptureFlag, {kModel, kAnimB, 0, 0, 0, 0, 0}, {3.0f, 1.0f, 6.0f});
  EXPECT_EQ(M().previous_anim, kAnimB);
  EXPECT_FLOAT_EQ(M().previous.frame, 4.0f);
  EXPECT_FLOAT_EQ(M().blend_duration, 6.0f);
  Call(slots::AnimStartWithCaptureFlag, {kModel, kAnimA, 0, 0, 0, 0, 1}, {1.0f, 1.0f, 6.0f});
  EXPECT_EQ(M().previous_anim, kAnimB);
  EXPECT_FLOAT_EQ(M().previous.frame, 3.0f);
}

TEST_F(AnimPlaybackTest, LoopRestartCarriesTheOvershootAndKeepsEndFrameAndRamp) {
  auto& callback = Double(slots::AnimCurrentFrame);  // stands for a game routine
  InstallFunctionTable();
  Start(kAnimA, 4.75f, 1.0f, 0.0f);
  Call(slots::AnimSetEndFrame, {kModel}, {6.0f});
  Call(slots::AnimSetLoop, {kModel}, {2.0f, 0.0f});
  Call(slots::AnimSetEndCallback, {kModel, slots::AnimCurrentFrame.guest_address()});
  Call(slots::AnimRampSpeed, {kModel}, {1.5f, 8.0f});
  Advance(1);  // speed 1.0625: 5.8125, not yet at 6
  EXPECT_EQ(callback.count(), 0u);
  Advance(1);  // speed 1.125: 6.9375 passes 6 by 0.9375
  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(callback.last().r[0], kModel);
  EXPECT_FLOAT_EQ(M().current.frame, 2.9375f);
  EXPECT_EQ(M().loop, 1);
  EXPECT_FLOAT_EQ(M().current.end_frame, 6.0f);
  EXPECT_FLOAT_EQ(M().current.speed_ramp.duration, 8.0f);
  EXPECT_FLOAT_EQ(M().current.speed_ramp.elapsed, 2.0f);
  EXPECT_FLOAT_EQ(M().current.speed, 1.125f);

  // Backward the end point is the restart frame and play goes on from the end.
  Start(kAnimA, 2.5f, -1.0f, 0.0f);
  Call(slots::AnimSetLoop, {kModel}, {2.0f, 3.0f});
  Advance(1);  // 1.5 passes 2 by 0.5: on from the last frame, 9 - 0.5, blending from the end
  EXPECT_EQ(callback.count(), 2u);
  EXPECT_FLOAT_EQ(M().current.frame, 8.5f);
  EXPECT_EQ(M().previous_anim, kAnimA);
  EXPECT_FLOAT_EQ(M().previous.frame, 1.5f);  // the frame that passed the end
  EXPECT_FLOAT_EQ(M().blend_duration, 3.0f);
  // Landing exactly on the restart frame restarts too.
  Start(kAnimA, 3.0f, -1.0f, 0.0f);
  Call(slots::AnimSetLoop, {kModel}, {2.0f, 3.0f});
  Advance(1);
  EXPECT_EQ(callback.count(), 3u);
  EXPECT_FLOAT_EQ(M().current.frame, 9.0f);
}

// The characters' random animation reaches the real start with its arguments.
TEST_F(AnimPlaybackTest, CharacterRandomAnimationStartsWithABlend) {
  constexpr uint32_t kChr = 0x82E40000;
  WriteU32(kChr + 28, kModel);  // empty hands
  WriteF32(kConst3C6C, 0.5f);
  WriteF32(kConst3C70, 8.0f);
  WriteWalk(kRandomAnimRecords, 10);
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });  // mirrored
  Start(kAnimA, 4.0f, 1.0f, 0.0f);
  Call(slots::CharacterRandomAnim, {kChr, 2, 1});
  EXPECT_EQ(M().anim, kRandomAnimRecords);
  EXPECT_EQ(M().mirror, 1);
  EXPECT_FLOAT_EQ(M().current.speed, 0.5f);
  ExpectSlot(M().current, 0, 1, 0.0f, 0.0f);
  EXPECT_EQ(M().previous_anim, kAnimA);
  EXPECT_FLOAT_EQ(M().previous.frame, 4.0f);
  EXPECT_FLOAT_EQ(M().blend_duration, 8.0f);
}

// The matrix pass reads the key frames that playback chose, for both slots.
TEST_F(AnimPlaybackTest, MatrixPassTakesTheKeyFrameRecordsOfBothSlots) {
  constexpr uint32_t kRecordsA = 0x82E18000, kRecordsB = 0x82E1C000;
  constexpr uint32_t kContext = 0x82E30000, kBlock = 0x82E31000;
  for (auto [anim, records] : {std::pair{kAnimA, kRecordsA}, std::pair{kAnimB, kRecordsB}}) {
    WriteU32(anim + 0, records);
    WriteU16(anim + 14, 64);  // 8-byte key frame records
  }
  Start(kAnimA, 1.0f, 1.0f, 0.0f);
  Start(kAnimB, 6.5f, 1.0f, 4.0f);
  Advance(2);  // current 8.5, previous 3.0
  WriteU32(kContext + 16, kBlock);
  Call(slots::AnimUpdateMatrices, {kContext, kModel});
  EXPECT_EQ(M().current.record_a, kRecordsB + 8 * 8);
  EXPECT_EQ(M().current.record_b, kRecordsB + 9 * 8);
  EXPECT_EQ(M().previous.record_a, kRecordsA + 3 * 8);
  EXPECT_EQ(M().part_matrices, kBlock);
  EXPECT_EQ(ReadU32(kContext + 16), kBlock + 2 * 64);
}

}  // namespace
