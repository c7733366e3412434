/*
 * Drives ViewModeCameraStep through guest memory one frame at a time and reads back what it wrote
 * for the camera. A shared fixture lays out one player record, two pad tables, a spot and the time
 * constants, and replaces the calls that would leave the camera code with recorded doubles. Each
 * test picks a view mode, steps it, and compares eye, target, up, room and anchor with the presets
 * or with traced values. The timer, path step and fade fields live in guest memory and carry over
 * between steps, so the order of steps matters. Derived fixtures add a scripted path, a death
 * replay and a two-player start.
 */
#include <cmath>

#include "stage_words/stage_words.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "player_control/pad_control.h"
#include "player_control/player_view.h"
#include "player_control/player_angles.h"
#include "player_control/kill_notices.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40104000;
constexpr uint32_t kPads = 0x40200000;
constexpr uint32_t kBoundPads = 0x40210000;
constexpr uint32_t kSpot = 0x40220000;
constexpr uint32_t kPath = 0x40230000;
constexpr uint32_t kOut = 0x40240000;  // eye, target, up, room, anchor
// Each output block starts 16 bytes after the last, so a three-float write of 12 bytes cannot
// spill into its neighbour.
constexpr uint32_t kEye = kOut, kTarget = kOut + 16, kUp = kOut + 32, kRoom = kOut + 48, kAnchor = kOut + 64;
constexpr uint32_t kTextA = 0x40250000, kTextB = 0x40250100;

class ViewCameraTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(100, 5, 200, 0x7000).Body(kBody);
    // The code under test finds both pad tables through these two pointers, so they must be set
    // before a step that anchors at a pad.
    WriteU32(kSetupSections + 24, kPads);
    WriteU32(kSetupSections + 28, kBoundPads);
    WriteF32(kViewZero, 0.0f);
    WriteF32(kViewUnit, 1.0f);
    WriteF32(kConst4184, 30.0f);
    WriteF32(kConst4180, 0.5f);
    WriteF32(kFullTurnRadians, 6.2831855f);
    WriteF32(kIntroTextTimeA, 10.0f);
    WriteF32(kIntroTextTimeB, 40.0f);
    WriteF32(kIntroEndTime, 80.0f);
    WriteF32(kReplayViewTime, 90.0f);
    WriteF32(kViewPathFadeLead, 20.0f);
    WriteF32(kDegreesToRadians, 0.017453292f);
    WriteF32(kFrameStepFloat, 1.0f);
    WriteU32(kFrameStep, 1);
    hud_ = &Double(slots::ShowOnScreenMessage);
    // The lambda reads menu_open_ at call time, so a test can open or close the menu between
    // steps.
    Double(slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = menu_open_; });
    body_fade_ = &Double(slots::StartPlayerBodyFade);
    // Tests that count or inspect path calls need this double. With the real routine in place
    // path_point_ stays null and must not be dereferenced.
    if (!real_path_point_)
      path_point_ = &Double(slots::PlayerPathPoint, [](PPCContext& c, uint8_t* b) {
        StoreF32(b, c.r5.u32, 1.0f);  // marks the eye as written by the path curve
        StoreF32(b, c.r6.u32, 2.0f);
      });
    // Pad 3 and a spot that names it are ready for every test, but the spot takes effect only once
    // a test stores its address in kIntroRecord or kScriptCameraSetup.
    Pad(3, 7, 8, 9, 0x3333);
    Spot(kSpot, {1, 2, 3}, 0.0f, 0.0f, 3, kTextA, kTextB);
    Reset();
  }

  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  // A plain pad takes 44 bytes, with its position in the first three floats and its room in the
  // last word, at 40.
  void Pad(uint32_t n, float x, float y, float z, uint32_t room) {
    WriteF32(kPads + 44 * n, x);
    WriteF32(kPads + 44 * n + 4, y);
    WriteF32(kPads + 44 * n + 8, z);
    WriteU32(kPads + 44 * n + 40, room);
  }
  // Bound pads keep position and room at the same offsets as plain ones but are 68 bytes apart.
  // Mixing up the two strides would still read the right pad at index 0 and a wrong one after it.
  void BoundPad(uint32_t n, float x, float y, float z, uint32_t room) {
    WriteF32(kBoundPads + 68 * n, x);
    WriteF32(kBoundPads + 68 * n + 4, y);
    WriteF32(kBoundPads + 68 * n + 8, z);
    WriteU32(kBoundPads + 68 * n + 40, room);
  }
  // Fields start at offset 4; the word at 0 is left alone. The pad number is signed on entry and
  // stored as its bit pattern.
  void Spot(uint32_t at, std::array<float, 3> eye, float yaw, float pitch, int32_t pad, uint32_t a, uint32_t b) {
    for (int i = 0; i < 3; ++i) WriteF32(at + 4 + 4 * i, eye[i]);
    WriteF32(at + 16, yaw);
    WriteF32(at + 20, pitch);
    WriteU32(at + 24, static_cast<uint32_t>(pad));
    WriteU32(at + 28, a);
    WriteU32(at + 32, b);
  }
  // The caller's presets.
  void Reset() {
    // The presets double as markers: room 0xDEAD and anchor -1 show whether a step wrote its
    // outputs. The timer and path step are not reset, so a sequence can go on across calls.
    for (uint32_t a : {kEye, kTarget}) for (int i = 0; i < 3; ++i) WriteF32(a + 4 * i, 0.0f);
    WriteF32(kTarget + 8, 1.0f);
    WriteF32(kUp, 0.0f);
    WriteF32(kUp + 4, 1.0f);
    WriteF32(kUp + 8, 0.0f);
    WriteU32(kRoom, 0xDEAD);
    for (int i = 0; i < 3; ++i) WriteF32(kAnchor + 4 * i, -1.0f);
    WriteU32(kViewSequencePending, 0);
  }
  // The mode is rewritten on every call, while buttons and previous are the current and last
  // frame's pad words. Both default to 0, which means no press.
  void Step(int32_t mode, uint32_t buttons = 0, uint32_t previous = 0) {
    WriteU32(kViewMode, static_cast<uint32_t>(mode));
    Call(slots::ViewModeCameraStep, {buttons, previous, kEye, kTarget, kUp, kRoom, kAnchor});
  }
  std::array<float, 3> V(uint32_t a) { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  bool Pending() { return ReadU32(kViewSequencePending) != 0; }
  void ExpectUpUntouched() { EXPECT_EQ(V(kUp), (std::array<float, 3>{0, 1, 0})); }

  CallRecorder* hud_;
  CallRecorder* body_fade_;
  CallRecorder* path_point_ = nullptr;
  uint32_t menu_open_ = 0;
  bool real_path_point_ = false;  // the scripted path's own point routine
};

TEST_F(ViewCameraTest, IntroShowsEachTextOnceAndEndsAfterTheTimerPassesTheEnd) {
  WriteU32(kIntroRecord, kSpot);
  WriteF32(kFrameStepFloat, 4.0f);
  std::vector<int> shown_at, pending_at;
  // Frame k moves the timer from 4k to 4k + 4, which is how the frame numbers below are found.
  for (int frame = 0; frame < 25; ++frame) {
    const size_t before = hud_->count();
    Step(1);
    if (hud_->count() != before) shown_at.push_back(frame);
    if (Pending()) pending_at.push_back(frame);
    // Clears the pending flag so that the next frame reports only its own result. The timer is
    // untouched and keeps counting.
    Reset();
  }
  // Texts at 8->12 (crosses 10) and 36->40 (reaches 40); the timer first
  // exceeds 80 after frame 20's step, so frame 21 ends the mode.
  EXPECT_EQ(shown_at, (std::vector<int>{2, 9}));
  EXPECT_EQ(hud_->calls[0].r[0], kTextA);
  EXPECT_EQ(hud_->calls[1].r[0], kTextB);
  // front() on an empty vector is undefined, so the test has to stop here if the mode did not end.
  ASSERT_FALSE(pending_at.empty());
  EXPECT_EQ(pending_at.front(), 21);
}

TEST_F(ViewCameraTest, IntroWithoutASecondTextEndsAtTheSecondTime) {
  Spot(kSpot, {1, 2, 3}, 0.0f, 0.0f, 3, kTextA, 0);
  WriteU32(kIntroRecord, kSpot);
  // Starts exactly on the second text's time. The first step compares 40 with 40 and then advances
  // to 41, so it is the second step that ends the mode.
  WriteF32(kIntroPathTime, 40.0f);
  Step(1);
  EXPECT_FALSE(Pending());  // 40 is not above 40 yet
  EXPECT_EQ(hud_->count(), 0u);
  Step(1);
  EXPECT_TRUE(Pending());
}

TEST_F(ViewCameraTest, IntroSkipNeedsANewPressWhileNoMenuIsOpen) {
  WriteU32(kIntroRecord, kSpot);
  // The button is down in both words, so it is held rather than newly pressed.
  Step(1, 0x1000, 0x1000);
  EXPECT_FALSE(Pending());
  Step(1, 0x0800, 0);  // a button outside the mask
  EXPECT_FALSE(Pending());
  menu_open_ = 1;
  Step(1, 0x0010, 0);
  EXPECT_FALSE(Pending());
  // Three steps of 1 have run by now, and neither the refused presses nor the open menu held the
  // timer back.
  EXPECT_FLOAT_EQ(ReadF32(kIntroPathTime), 3.0f);  // the timer kept running
  menu_open_ = 0;
  // Another button of the mask held on the last frame does not block the skip: 0x0020 is absent
  // from 0x1000, so it counts as new.
  Step(1, 0x0020, 0x1000);
  EXPECT_TRUE(Pending());
}

TEST_F(ViewCameraTest, SpotCameraLooksAlongYawAndPitchAndAnchorsAtThePlainPad) {
  const float yaw = 0.5f, pitch = -0.25f;
  // In mode 7 the number 10000 selects the first bound pad. Here it must land 440000 bytes into
  // the plain table, where the next line puts a pad with its own room.
  Spot(kSpot, {1, 2, 3}, yaw, pitch, 10000, kTextA, 0);
  Pad(10000, 50, 60, 70, 0x4444);  // modes 1 and 2 index the 44-byte pads even here
  WriteU32(kIntroRecord, kSpot);
  Step(2);
  EXPECT_EQ(V(kEye), (std::array<float, 3>{1, 2, 3}));
  const auto t = V(kTarget);
  // The target is one unit from the eye. With yaw and pitch at 0 it lies straight down negative z.
  EXPECT_FLOAT_EQ(t[0], 1 + std::sin(yaw) * std::cos(pitch));
  EXPECT_FLOAT_EQ(t[1], 2 + std::sin(pitch));
  EXPECT_FLOAT_EQ(t[2], 3 - std::cos(yaw) * std::cos(pitch));
  EXPECT_EQ(ReadU32(kRoom), 0x4444u);
  EXPECT_EQ(V(kAnchor), (std::array<float, 3>{50, 60, 70}));
  ExpectUpUntouched();
  EXPECT_TRUE(Pending());  // mode 2: no tint fade runs
  Reset();
  // A fade duration of 5 counts as a running fade, and mode 2 waits for it before it ends.
  player().tint_fade_duration = 5.0f;
  Step(2);
  EXPECT_FALSE(Pending());
}

TEST_F(ViewCameraTest, MissingIntroRecordOrPathLeavesThePresets) {
  // This test stores neither an intro record nor a path. The press of 0x1000 would end mode 1 if a
  // record were present, so the check covers the skip branch too.
  for (int mode : {1, 2, 3}) {
    Step(mode, 0x1000, 0);
    EXPECT_EQ(V(kEye), (std::array<float, 3>{0, 0, 0})) << mode;
    EXPECT_EQ(ReadU32(kRoom), 0xDEADu) << mode;
    EXPECT_FALSE(Pending()) << mode;
  }
  for (int mode : {0, 4, 8, 10}) {
    Step(mode);
    EXPECT_EQ(V(kTarget), (std::array<float, 3>{0, 0, 1})) << mode;
  }
  EXPECT_EQ(hud_->count(), 0u);
}

class IntroPathTest : public ViewCameraTest {
 protected:
  // Steps 0..n-1 with the given durations; the path ends with the last one.
  void Path(std::vector<float> durations, std::vector<int32_t> pads = {}) {
    // Writes three entries beyond the listed ones, all with duration 0, and sets the word at
    // offset 4 in the very last. For five durations that gives entries 0 to 7 with the mark on 7.
    // Steps without a listed pad get -1, which anchors at the player.
    for (size_t k = 0; k < durations.size() + 3; ++k) {
      const uint32_t at = kPath + 32 * static_cast<uint32_t>(k);
      WriteF32(at + 24, k < durations.size() ? durations[k] : 0.0f);
      WriteU32(at + 28, static_cast<uint32_t>(k < pads.size() ? pads[k] : -1));
      WriteU32(at + 4, k == durations.size() + 2 ? 1u : 0u);
    }
    WriteU32(kIntroPath, kPath);
    // Play starts at step 1, so the duration of entry 0 is not counted. That is why the lists
    // begin with 0.
    WriteU32(kIntroPathStep, 1);
    WriteF32(kIntroPathTime, 0.0f);
  }
};

TEST_F(IntroPathTest, ALongFrameCrossesSeveralStepsKeepingTheRemainder) {
  Path({0, 10, 5, 5, 50});
  // 22 uses up 10, 5 and 5 on steps 1 to 3 and leaves 2 on step 4, whose duration of 50 is not
  // reached.
  WriteF32(kFrameStepFloat, 22.0f);
  Step(3);
  EXPECT_EQ(ReadU32(kIntroPathStep), 4u);
  EXPECT_FLOAT_EQ(ReadF32(kIntroPathTime), 2.0f);
  EXPECT_FALSE(Pending());
  ASSERT_EQ(path_point_->count(), 1u);
  EXPECT_EQ(path_point_->last().r[0], 4u);
  EXPECT_DOUBLE_EQ(path_point_->last().f[0], 2.0);
  // The double writes only the x of the eye, so y and z still show the presets.
  EXPECT_EQ(V(kEye), (std::array<float, 3>{1, 0, 0}));
  // Negative pad: the anchor is the player.
  EXPECT_EQ(ReadU32(kRoom), 0x7000u);
  EXPECT_EQ(V(kAnchor), (std::array<float, 3>{100, 5, 200}));
}

// The path camera's point comes from the scripted path's routine: the step's
// place around the player's reference point, looking at that point.
class IntroPathPointTest : public IntroPathTest {
 protected:
  // This must happen in the constructor, because the base SetUp reads the flag when it decides
  // whether to install the double.
  IntroPathPointTest() { real_path_point_ = true; }
};

TEST_F(IntroPathPointTest, TheEyeStandsAtTheStepsPlaceAroundTheReferencePoint) {
  // Five durations make eight entries, and the loop below gives all eight the same place (1, 2,
  // 3). With equal points the curve yields that place whatever the time within the step.
  Path({0, 10, 10, 10, 10});
  for (uint32_t k = 0; k < 8; ++k)
    for (uint32_t i = 0; i < 3; ++i) WriteF32(kPath + 32 * k + 8 + 4 * i, 1.0f + static_cast<float>(i));
  RecordWords p{base(), kRecord};
  for (uint32_t i = 0; i < 3; ++i) {
    p.f(1260 + 4 * i, 10.0f * static_cast<float>(i + 1));
    p.f(1512 + 4 * i, 0.0f);
  }
  WriteF32(kFrameStepFloat, 3.0f);
  WriteU32(kViewMode, 3);
  // Called directly rather than through Step, so that the test fails at once if the real path
  // routine stops the call.
  ASSERT_FALSE(Call(slots::ViewModeCameraStep, {0, 0, kEye, kTarget, kUp, kRoom, kAnchor}).stopped);
  EXPECT_EQ(ReadU32(kIntroPathStep), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kIntroPathTime), 3.0f);
  const auto eye = V(kEye), target = V(kTarget);
  for (int i = 0; i < 3; ++i) {
    // Reference (10, 20, 30) plus place (1, 2, 3) gives (11, 22, 33). The tolerance leaves room
    // for rounding in the curve.
    EXPECT_NEAR(eye[i], 10.0f * static_cast<float>(i + 1) + 1.0f + static_cast<float>(i), 1e-4f) << i;
    EXPECT_FLOAT_EQ(target[i], 10.0f * static_cast<float>(i + 1)) << i;
  }
}

TEST_F(IntroPathTest, TheLastStepHoldsItsDurationAndEndsTheMode) {
  Path({0, 10, 0, 5});  // step 2 of duration 0 is passed over at once
  // 12 less the 10 of step 1 leaves 2, step 2 takes nothing, and step 3 begins at 2. The next
  // frame would reach 14 but is held at 5, and the mode ends.
  WriteF32(kFrameStepFloat, 12.0f);
  Step(3);
  EXPECT_EQ(ReadU32(kIntroPathStep), 3u);
  EXPECT_FLOAT_EQ(ReadF32(kIntroPathTime), 2.0f);
  EXPECT_FALSE(Pending());
  Step(3);
  EXPECT_EQ(ReadU32(kIntroPathStep), 3u);
  EXPECT_FLOAT_EQ(ReadF32(kIntroPathTime), 5.0f);
  EXPECT_TRUE(Pending());
}

TEST_F(IntroPathTest, BodyFadeStartsOnceWhenTheRemainingTimeCrossesTheLead) {
  Path({0, 30, 10});
  WriteF32(kFrameStepFloat, 7.0f);
  std::vector<int> faded_at;
  // Runs on past the crossing and the change to step 2, to show that the fade is not started again
  // while the remaining time stays below the lead.
  for (int frame = 0; frame < 6; ++frame) {
    const size_t before = body_fade_->count();
    Step(3);
    if (body_fade_->count() != before) faded_at.push_back(frame);
  }
  // Remaining 33, 26, 19: the third frame crosses 20.
  EXPECT_EQ(faded_at, (std::vector<int>{2}));
  EXPECT_DOUBLE_EQ(body_fade_->calls[0].f[0], 20.0);
  EXPECT_DOUBLE_EQ(body_fade_->calls[0].f[1], 0.0);
}

TEST_F(IntroPathTest, AShortPathNeverFadesTheBody) {
  // The whole path lasts 10, already less than the lead of 20, so the remaining time has no
  // crossing from above.
  Path({0, 5, 5});
  for (int frame = 0; frame < 12; ++frame) Step(3);
  EXPECT_EQ(body_fade_->count(), 0u);
}

TEST_F(IntroPathTest, SkipFadesToBlackOnceAndEndsWhenTheFadeIsOver) {
  Path({0, 100});
  player().tint_colour[0] = 9;
  // A partly tinted start shows that the fade to black begins at the current alpha of 0.25 and
  // does not jump to 0 or 1.
  player().tint_alpha = 0.25f;
  Step(3, 0x2000, 0);
  EXPECT_EQ(ReadU32(kViewFadeInFromBlack), 1u);
  const PlayerRecord& p = player();
  EXPECT_EQ(p.tint_colour[0], 0);
  EXPECT_FLOAT_EQ(p.tint_fade_time, 0.0f);
  EXPECT_FLOAT_EQ(p.tint_fade_duration, 30.0f);
  EXPECT_EQ(p.tint_fade_colour[0][0], 0);
  EXPECT_FLOAT_EQ(p.tint_fade_alpha[0], 0.25f);
  EXPECT_FLOAT_EQ(p.tint_fade_alpha[1], 1.0f);
  EXPECT_FALSE(Pending());
  // A second skip does nothing; the end waits for the fade.
  player().tint_fade_time = 12.0f;
  Step(3, 0x2000, 0);
  // Had the second skip been accepted, the duration would have become 12, the time the fade had
  // run, as the next test shows for a fade already under way.
  EXPECT_FLOAT_EQ(player().tint_fade_duration, 30.0f);
  // A negative duration stands for a finished fade.
  player().tint_fade_duration = -1.0f;
  Step(3);
  EXPECT_TRUE(Pending());
}

TEST_F(IntroPathTest, SkipDuringARunningFadeReturnsInTheTimeItRanAndLateSkipsAreRefused) {
  Path({0, 100});
  player().tint_fade_duration = 30.0f;
  player().tint_fade_time = 8.0f;
  Step(3, 0x0010, 0);
  EXPECT_FLOAT_EQ(player().tint_fade_duration, 8.0f);
  EXPECT_FLOAT_EQ(player().tint_fade_time, 0.0f);

  Path({0, 31});  // remaining 30 after this frame's step: not above the fade length
  // The first half left this word at 1, and that alone would refuse a skip. Clearing it leaves the
  // short remaining time as the reason for the refusal.
  WriteU32(kViewFadeInFromBlack, 0);
  Step(3, 0x0010, 0);
  EXPECT_EQ(ReadU32(kViewFadeInFromBlack), 0u);
}

TEST_F(IntroPathTest, PadZeroAnchorsAtPadZero) {
  Pad(0, 4, 5, 6, 0x1234);
  // Index 0 is a real pad. Only a negative number falls back to the player, so a test for nonzero
  // would choose the wrong anchor.
  Path({0, 50}, {0, 0});
  Step(3);
  EXPECT_EQ(ReadU32(kRoom), 0x1234u);
  EXPECT_EQ(V(kAnchor), (std::array<float, 3>{4, 5, 6}));
}

class ReplayCameraTest : public ViewCameraTest {
 protected:
  void SetUp() override {
    ViewCameraTest::SetUp();
    WriteF32(kViewSearchPoint, 11);
    WriteF32(kViewSearchPoint + 4, 12);
    WriteF32(kViewSearchPoint + 8, 13);
    player().reference_point[0] = 21;
    player().reference_point[1] = 22;
    player().reference_point[2] = 23;
    Double(slots::AnimCurrentFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = frame_; });
    Double(slots::AnimEndFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = end_; });
  }
  // A replay skip needs all three fields; the skip test first leaves out death_fade_started and
  // expects a refusal.
  void Dead() {
    player().death_state = 2;
    player().death_view_finished = 1;
    player().death_fade_started = 1;
  }
  float frame_ = 0, end_ = 10;
};

TEST_F(ReplayCameraTest, ReplayViewLooksAtTheBodyOrTheObject) {
  // The player's own body as look-at object selects the record's reference point as target. Any
  // other object, as below, is read at its own position from offset 12.
  WriteU32(kViewLookAtObject, kBody);
  Step(5);
  EXPECT_EQ(V(kEye), (std::array<float, 3>{11, 12, 13}));
  EXPECT_EQ(V(kTarget), (std::array<float, 3>{21, 22, 23}));
  EXPECT_EQ(ReadU32(kRoom), 0x7000u);
  EXPECT_EQ(V(kAnchor), (std::array<float, 3>{100, 5, 200}));
  constexpr uint32_t kObject = 0x40260000;
  WriteF32(kObject + 12, 31);
  WriteF32(kObject + 16, 32);
  WriteF32(kObject + 20, 33);
  WriteU32(kViewLookAtObject, kObject);
  Step(6);
  EXPECT_EQ(V(kTarget), (std::array<float, 3>{31, 32, 33}));
  ExpectUpUntouched();
}

TEST_F(ReplayCameraTest, ReplayEndsOnTheBodyAnimationOrTheTimer) {
  // With a body model the animation decides: frame 10 of 10 ends the replay and 9 does not. With
  // the model at 0, further down, the timer decides.
  player().body_model = 0x40270000;
  frame_ = 10;  // already at its end
  Step(5);
  EXPECT_TRUE(Pending());
  Reset();
  frame_ = 9;
  Step(5);
  EXPECT_FALSE(Pending());
  player().body_model = 0;
  // The timer moves before it is compared: 88.5 becomes 89.5, still under 90, and then 90.5 ends
  // the mode. The intro, in contrast, compares first.
  WriteF32(kIntroPathTime, 88.5f);
  Step(5);
  EXPECT_FALSE(Pending());
  Step(5);
  EXPECT_TRUE(Pending());
}

TEST_F(ReplayCameraTest, SkipNeedsTheWholeDeathAndOnlyShortensTheFade) {
  frame_ = 0;
  player().body_model = 0x40270000;
  player().death_state = 2;
  player().death_view_finished = 1;
  Step(5, 0x8000, 0);
  EXPECT_FALSE(Pending());
  EXPECT_EQ(ReadU32(kDeathReplayCount), 0u);
  Dead();
  Step(5, 0x0010, 0);  // START is not a replay skip
  EXPECT_FALSE(Pending());
  Step(5, 0x8000, 0);
  EXPECT_TRUE(Pending());
  EXPECT_EQ(ReadU32(kDeathReplayCount), 2u);

  Reset();
  WriteU32(kDeathReplayCount, 0);
  // With a fade running, the skip sets the count to 2 at once but the end of the mode waits. The
  // animation stays at frame 0 of 10, so it cannot be what ends the mode later.
  player().tint_fade_duration = 10.0f;
  Step(6, 0x4000, 0);
  EXPECT_FALSE(Pending());
  EXPECT_EQ(ReadU32(kDeathReplayCount), 2u);
  player().tint_fade_duration = -1.0f;
  Step(6);
  EXPECT_TRUE(Pending());
}

TEST_F(ViewCameraTest, ScriptedCameraPrefersThePadThenTheSpotThenTheCircle) {
  PlayerRecord& p = player();
  p.reference_point[0] = 21;
  p.reference_point[1] = 22;
  p.reference_point[2] = 23;
  constexpr uint32_t kScriptPad = 0x40280000;
  WriteF32(kScriptPad, 1);
  WriteF32(kScriptPad + 4, 2);
  WriteF32(kScriptPad + 8, 3);
  WriteU32(kScriptPad + 40, 0x99);
  WriteU32(kScriptCameraPad, kScriptPad);
  // Both sources are set at once, so the result shows that the pad wins over the spot.
  WriteU32(kScriptCameraSetup, kSpot);
  Step(7);
  EXPECT_EQ(V(kEye), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(V(kTarget), (std::array<float, 3>{21, 22, 23}));
  EXPECT_EQ(ReadU32(kRoom), 0x99u);

  // The spot with the full lookup: 10000 is the first bound pad, 9999 a plain one.
  WriteU32(kScriptCameraPad, 0);
  // Numbers from 10000 up index the bound table after 10000 is taken off, and 9999 is still a
  // plain pad. The two calls test both sides of that limit.
  BoundPad(0, 40, 41, 42, 0xB0);
  Pad(9999, 50, 51, 52, 0xA0);
  Spot(kSpot, {7, 8, 9}, 0.0f, 0.0f, 10000, 0, 0);
  Step(7);
  EXPECT_EQ(ReadU32(kRoom), 0xB0u);
  EXPECT_EQ(V(kAnchor), (std::array<float, 3>{40, 41, 42}));
  EXPECT_EQ(V(kEye), (std::array<float, 3>{7, 8, 9}));
  EXPECT_EQ(V(kTarget), (std::array<float, 3>{7, 8, 8}));
  Spot(kSpot, {7, 8, 9}, 0.0f, 0.0f, 9999, 0, 0);
  // A nonzero word here turns the spot's view to the player's reference point in place of its yaw
  // and pitch.
  WriteU32(kScriptCameraParamA, 1);
  Step(7);
  EXPECT_EQ(ReadU32(kRoom), 0xA0u);
  EXPECT_EQ(V(kTarget), (std::array<float, 3>{21, 22, 23}));
}

TEST_F(ViewCameraTest, ScriptedCircleUsesTheAngleBeforeItsAdvanceAndWrapsBothWays) {
  BoundPad(2, 10, 0, 20, 0xC0);
  // Neither a pad nor a spot is set, so the circle is used. 10002 stands for bound pad 2.
  WriteU32(kScriptCameraWord, 10002);
  WriteF32(kScriptCameraValueA, 5.0f);   // radius
  WriteF32(kScriptCameraValueB, 3.0f);   // eye above the target
  WriteF32(kScriptCameraValueD, 1.0f);   // target above the pad
  WriteF32(kScriptCameraValueC, -0.5f);  // turning backward
  WriteF32(kScriptCameraValueE, 0.25f);
  Step(7);
  EXPECT_EQ(V(kTarget), (std::array<float, 3>{10, 1, 20}));
  const auto e = V(kEye);
  EXPECT_FLOAT_EQ(e[0], 10 + 5 * std::sin(0.25f));
  EXPECT_FLOAT_EQ(e[1], 4.0f);
  EXPECT_FLOAT_EQ(e[2], 20 + 5 * std::cos(0.25f));
  EXPECT_EQ(ReadU32(kRoom), 0xC0u);
  // 0.25 - 0.5 is below 0, so a full turn is added, giving about 6.033. The eye above was still
  // placed with the old angle of 0.25.
  EXPECT_NEAR(ReadF32(kScriptCameraValueE), 0.25f - 0.5f + 6.2831855f, 1e-5);
  WriteF32(kScriptCameraValueC, 4.0f);
  WriteF32(kScriptCameraValueE, 6.0f);
  WriteF32(kFrameStepFloat, 4.0f);  // 6 + 16 wraps three times
  Step(7);
  EXPECT_NEAR(ReadF32(kScriptCameraValueE), 22.0f - 3 * 6.2831855f, 1e-4);
}

class MultiplayerStartTest : public ViewCameraTest {
 protected:
  static constexpr uint32_t kRecord2 = 0x40110000;
  static constexpr uint32_t kBody2 = 0x40114000;
  void SetUp() override {
    ViewCameraTest::SetUp();
    PlayerRecordBuilder(base(), kRecord2).Slot(1).Body(kBody2);
    WriteF32(kMpStartSpeedUpEnd, 30.0f);
    WriteF32(kMpStartSlowDownStart, 60.0f);
    WriteF32(kMpStartTurnEnd, 90.0f);
    WriteF32(kReplayViewTime, 90.0f);
    WriteF32(kMpStartZoomStart, 45.0f);
    WriteF32(kMpStartZoomUp, 0.25f);
    WriteF32(kMpStartHeightFactor, 0.5f);
    WriteF32(kMpStartEndDistance, 2.0f);
    WriteF32(kViewMpStartValueA, 0.0f);
    WriteF32(kMpStartValueB, 100.0f);
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = index_; });
    // The empty body leaves r3 as it was, and r3 carries both the first argument and the result,
    // so the index comes back unchanged.
    Double(slots::PlayerOrdinal, [](PPCContext& c, uint8_t*) {});  // the index is the ordinal
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  }
  // The index and the current record must change together, or the step would read one player's
  // data under the other's number.
  void Make(uint32_t index) {
    index_ = index;
    WriteU32(kCurrentPlayerWord, index == 0 ? kRecord : kRecord2);
  }
  std::array<float, 4> Values() {
    return {ReadF32(kViewMpStartValueA), ReadF32(kMpStartRateA), ReadF32(kMpStartValueB), ReadF32(kMpStartRateB)};
  }
  uint32_t index_ = 0;
};

TEST_F(MultiplayerStartTest, TicksInOneFrameEqualTicksSpreadOverFrames) {
  Make(0);
  WriteU32(kFrameStep, 25);
  Step(9);
  const auto together = Values();
  WriteF32(kViewMpStartValueA, 0.0f);
  WriteF32(kMpStartRateA, 0.0f);
  WriteF32(kMpStartValueB, 100.0f);
  WriteF32(kMpStartRateB, 0.0f);
  WriteU32(kFrameStep, 1);
  for (int i = 0; i < 25; ++i) Step(9);
  // The comparison is exact, so 25 ticks in one frame must run the same float operations as 25
  // single ones. One multiplication by the frame step could round differently.
  EXPECT_EQ(Values(), together);
  // Second player's update does not advance; frame step 0 does not either.
  Make(1);
  // The frame step is still 1 here, so it is the player that stops the advance. Otherwise two
  // players would move the shared values twice per frame.
  Step(9);
  Make(0);
  WriteU32(kFrameStep, 0);
  Step(9);
  EXPECT_EQ(Values(), together);
}

TEST_F(MultiplayerStartTest, TurnHoldsAtItsEndAndTheDistanceNeverDropsBelowTheLeast) {
  Make(0);
  // Slowing down would start at 200, past the end of the turn at 95, so the turn arrives at speed
  // and has to be held there. 400 ticks leave ample time to overshoot.
  WriteF32(kMpStartSlowDownStart, 200.0f);
  WriteF32(kReplayViewTime, 95.0f);
  WriteU32(kFrameStep, 400);
  Step(9);
  EXPECT_FLOAT_EQ(ReadF32(kViewMpStartValueA), 95.0f);
  EXPECT_GE(ReadF32(kMpStartValueB), 1.0f);
}

TEST_F(MultiplayerStartTest, CameraCirclesEachPlayerFromItsOwnYawAndTheLastPlayerEnds) {
  // A frame step of 0 freezes the turn at 30 and the distance at 10, so both players are measured
  // against the same values.
  WriteU32(kFrameStep, 0);
  WriteF32(kViewMpStartValueA, 30.0f);
  WriteF32(kMpStartValueB, 10.0f);
  View<PlayerRecord>(base(), kRecord).yaw = 0.0f;
  View<PlayerRecord>(base(), kRecord2).yaw = 90.0f;
  for (uint32_t i = 0; i < 2; ++i) {
    PlayerRecord& p = View<PlayerRecord>(base(), i == 0 ? kRecord : kRecord2);
    p.view_eye[0] = 100.0f * static_cast<float>(i);
    p.view_eye[1] = 2;
    p.view_eye[2] = 3;
    WriteU32((i == 0 ? kBody : kBody2) + 24, 0x500 + i);
  }
  std::array<std::array<float, 3>, 2> offsets;
  for (uint32_t i = 0; i < 2; ++i) {
    Make(i);
    Step(9);
    const auto e = V(kEye);
    // Takes off the player's own x of 0 or 100 so that only the circle's share is left. Height and
    // z stay as written.
    offsets[i] = {e[0] - 100.0f * static_cast<float>(i), e[1], e[2]};
    EXPECT_EQ(ReadU32(kRoom), 0x500u + i);
    EXPECT_EQ(V(kTarget), (std::array<float, 3>{100.0f * static_cast<float>(i), 2, 3}));
    EXPECT_FLOAT_EQ(V(kAnchor)[1], 2 + 5.0f);
  }
  // Each player's yaw is subtracted from the shared turn: 30 - 0 = 30 and 30 - 90 = -60 degrees,
  // so the x offsets are about 5 and -8.66.
  const float a0 = 30.0f * 0.017453292f, a1 = (30.0f - 90.0f) * 0.017453292f;
  EXPECT_FLOAT_EQ(offsets[0][0], 10 * std::sin(a0));
  EXPECT_FLOAT_EQ(offsets[1][0], 10 * std::sin(a1));
  EXPECT_FLOAT_EQ(offsets[1][2], 3 + 10 * std::cos(a1));
  EXPECT_FALSE(Pending());
  // 1.5 is below the end distance of 2, so the end condition holds for both steps that follow and
  // only the player differs.
  WriteF32(kMpStartValueB, 1.5f);
  Make(0);
  Step(9);
  EXPECT_FALSE(Pending());  // only the last present player tests the end
  Make(1);
  Step(9);
  EXPECT_TRUE(Pending());
}

}  // namespace
}  // namespace tb::test
