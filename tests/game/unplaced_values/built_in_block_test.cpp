// The program's own values of the port's block with the real routines that
// read them, the fallbacks where a word reads 0, and the block's counts.
#include <cmath>
#include <set>

#include "active_objects/proximity.h"
#include "character_models/character_models.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "game/active_objects/object_step_bench.h"
#include "game/characters/character_bench.h"
#include "game/front_end_lobby/match_setup_bench.h"
#include "game/net_replication/motion_bench.h"
#include "net_replication/player_motion.h"
#include "player_control/pad_control.h"
#include "player_control/player_moves.h"
#include "player_control/view_steps.h"
#include "player_support/player_support.h"
#include "players/player_options.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "support/start_up_bench.h"
#include "support/text_chain_recorder.h"
#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"
#include "unplaced_zero.h"

namespace tb::test {
namespace {

class BuiltInScreenFourTest : public StartUpBench {
 protected:
  void SetUp() override {
    StartUpBench::SetUp();
    ApplyBuiltInBlock(base());
  }
};

TEST_F(BuiltInScreenFourTest, DiscsCrossInNinetyFramesAndTheOpeningRestsInFortyFive) {
  Call(slots::ModelDisplayEnter);
  EXPECT_FLOAT_EQ(state().lead_x, -40.0f);
  EXPECT_EQ(FramesIn(2), 90);
  EXPECT_FLOAT_EQ(state().lead_x, 680.0f);  // the opening's start
  EXPECT_EQ(FramesIn(3), 45);
  EXPECT_FLOAT_EQ(state().lead_x, 320.0f);
  EXPECT_EQ(StateByte(), 4);
}

TEST_F(BuiltInScreenFourTest, AStepOfZeroEndsItsStateAtOnce) {
  struct Case {
    uint32_t step;
    uint8_t state;
    float lead_after;  // state 2 ends at the opening's start, 3 where it stands
  } cases[] = {{kLeadStep, 2, 680.0f}, {kOpeningStep, 3, 680.0f}};
  for (const Case& c : cases) {
    UnplacedNotes notes;
    Call(slots::ModelDisplayEnter);
    WriteF32(c.step, 0.0f);
    if (c.state == 3) {
      settings().state = 3;
      state().lead_x = 680.0f;
    }
    EXPECT_EQ(FramesIn(c.state), 1) << c.state;
    EXPECT_EQ(StateByte(), c.state + 1);
    EXPECT_FLOAT_EQ(state().lead_x, c.lead_after);
    EXPECT_EQ(notes.About(c.step == kLeadStep ? "kLeadStep" : "kOpeningStep"),
              std::string(c.step == kLeadStep ? "kLeadStep" : "kOpeningStep") +
                  " reads 0: screen 4's discs do not move; their state ends at once");
    ApplyBuiltInBlock(base());
  }
  // While paused the state still waits, as with any step.
  Call(slots::ModelDisplayEnter);
  WriteF32(kLeadStep, 0.0f);
  paused_ = 1;
  Call(slots::ModelDisplayDraw);
  EXPECT_EQ(StateByte(), 2);
}

TEST_F(BuiltInScreenFourTest, WithoutTheOpeningModelsNamesScreenThreeOpensNothingAndStillEnds) {
  WriteU32(kOpeningModelNames, 0);
  WriteU32(kOpeningModelNames + 4, 0);
  state().opening_model_default = 0;
  state().opening_model_alternate = 0;
  ClearCalls();
  Call(slots::OpenFrontEndResources);
  EXPECT_EQ(Count("GameAlloc"), 0u);
  EXPECT_EQ(Count("OpenNamedResource"), 0u);
  EXPECT_EQ(state().opening_model_default, 0u);
  EXPECT_EQ(state().opening_model_alternate, 0u);
  EXPECT_FLOAT_EQ(state().lead_x, 200.0f) << "screen 3's model starts 200 deep";
  // The fade runs on its own clock: in, hold, out, then state 2.
  int frames = 0;
  while (StateByte() == 0 && frames < 1000) {
    Call(slots::FrontEndScreen03Draw);
    ++frames;
  }
  EXPECT_EQ(StateByte(), 2);
  EXPECT_EQ(frames, 231);
  EXPECT_EQ(Count("DrawModelParts"), 0u);
}

// The gradient follows the opening: the menu plane's middle (320, 240)
// falls on the middle of the bench's 440 x 330 viewport.
TEST_F(BuiltInScreenFourTest, TheGradientAtThePlanesMiddleStandsAtTheViewportsMiddle) {
  Call(slots::ModelDisplayEnter);
  state().lead_x = 320.0f;
  state().drop_offset = 240.0f;
  Call(slots::DrawDisplayGradient);
  const uint32_t v = kImmediate + 64;
  EXPECT_FLOAT_EQ(ReadF32(v), 220.0f);
  EXPECT_FLOAT_EQ(ReadF32(v + 4), 165.0f + ReadF32(kGradientEdges));
  EXPECT_FLOAT_EQ(ReadF32(v + sizeof(QuadVertex)), 220.0f + 1280.0f) << "the gradient is 1280 wide";
}

// At rest in the middle the opening swings by 0.15 radians a frame: over
// the 108 frames of its wobble it crosses the middle five times.
TEST_F(BuiltInScreenFourTest, TheOpeningCrossesTheMiddleFiveTimesInItsWobble) {
  Call(slots::ModelDisplayEnter);
  settings().state = 6;
  state().timer = 0;
  state().wobble_angle = 0.0f;
  state().trail_x = 320.0f;
  int frames = 0, crossings = 0;
  float last = 0.0f;
  while (StateByte() == 6 && frames < 1000) {
    Call(slots::ModelDisplayDraw);
    ++frames;
    const float side = state().lead_x - 320.0f;
    EXPECT_LE(std::fabs(side), 6.0f);
    if (side * last < 0.0f) ++crossings;
    last = side;
  }
  EXPECT_EQ(frames, 108);
  EXPECT_EQ(crossings, 5);
}

// The cast character takes its pose's animation at its own rate, in
// either pose, at its model's own scale, as its prop does.
TEST_F(BuiltInScreenFourTest, EitherPoseRunsItsAnimationAtItsOwnRate) {
  Record(slots::AnimRampTimeRate);
  for (uint8_t alternate : {0, 1}) {
    CastSpec entry;
    entry.alternate_pose = alternate;
    Cast({entry, {2, 3}});
    ClearCalls();
    Call(slots::ModelDisplayEnter);
    const auto ramps = Calls("AnimRampTimeRate");
    ASSERT_EQ(ramps.size(), 1u) << int(alternate);
    EXPECT_EQ(ramps[0].f[0], 1.0) << int(alternate);
    const auto scales = Calls("StoreFloatAt20");
    ASSERT_EQ(scales.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(scales[i].u(3), i == 0 ? kCastModel : kPropModel);
      EXPECT_EQ(scales[i].f[0], 1.0);
    }
    Call(slots::ModelDisplayLeave);
  }
}

// Screen 3's opening model: a 50-degree view at the display's aspect from 1
// to 2000. The fade runs 0..255: at 255 the opening's veil is clear and
// screen 4's fade opaque.
TEST_F(BuiltInScreenFourTest, TheOpeningsLensAndTheFadesSpanTheirWholeRange) {
  Record(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.25; });
  Call(slots::ModelDisplayEnter);
  struct Case {
    uint32_t alpha;
    float veil, fade;
  };
  for (const Case& c : {Case{255, 0.0f, 1.0f}, Case{51, 0.8f, 0.2f}}) {
    ClearCalls();
    Call(slots::DrawOpeningModel, {static_cast<uint32_t>(-200), c.alpha});
    const auto lens = Calls("Matrix4Perspective");
    ASSERT_EQ(lens.size(), 1u);
    EXPECT_EQ((std::vector<double>(lens[0].f, lens[0].f + 4)), (std::vector<double>{50, 1.25, 1, 2000}));
    Call(slots::DrawDisplayFade, {c.alpha});
    const auto quads = Calls("DrawQuadPreset");
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[0].f[3], c.veil, 1e-6) << c.alpha;
    EXPECT_NEAR(quads[1].f[3], c.fade, 1e-6) << c.alpha;
  }
}

// Screen 4's trailing disc starts again six steps (48) behind the lead.
TEST_F(BuiltInScreenFourTest, TheTrailingDiscRestartsSixStepsBehindTheLead) {
  Call(slots::ModelDisplayEnter);
  int restarts = 0;
  for (int frame = 0; frame < 200 && StateByte() == 2; ++frame) {
    Call(slots::ModelDisplayDraw);
    if (state().trail_timer != 200) continue;
    ++restarts;
    EXPECT_FLOAT_EQ(state().trail_x, state().lead_x - 48.0f) << frame;
  }
  EXPECT_GT(restarts, 0);
}

// An entry without an action frame of its own acts during its turn: after
// the turn sets the walk frame to 137 and before the final ramp at 212,
// which brings the walk back to its own speed over 10 frames.
TEST_F(BuiltInScreenFourTest, AnActionWithoutItsOwnFrameComesBetweenTheTurnAndTheFinalRamp) {
  CastSpec entry;
  entry.action_shot = 1;
  Cast({entry, {2, 3}});
  Call(slots::ModelDisplayEnter);
  root_z_ = 140.0f;  // within the turn distance (20) of the eye's 150
  ClearCalls();
  int32_t shot = -1, ramp = -1;
  for (int step = 0; step < 300 && ramp < 0; ++step) {
    Call(slots::DrawDisplayCharacter);
    if (shot < 0 && Count("PlaySoundEffect") != 0) shot = state().walk_frame;
    if (Count("AnimRampSpeed") != 0) ramp = state().walk_frame;
  }
  EXPECT_EQ(ramp, 212);
  const auto ramps = Calls("AnimRampSpeed");
  ASSERT_EQ(ramps.size(), 1u);
  EXPECT_EQ(ramps[0].f[0], 1.0);
  EXPECT_EQ(ramps[0].f[1], 10.0);
  EXPECT_GT(shot, 137);
  EXPECT_LT(shot, ramp);
}

// The turn starts at the turn distance (20) short of the eye's 150, not
// before.
TEST_F(BuiltInScreenFourTest, TheTurnStartsTwentyShortOfTheEye) {
  for (const auto& [z, turns] : {std::pair<float, bool>{130.0f, true}, {129.5f, false}}) {
    SCOPED_TRACE(z);
    Cast({CastSpec{}, {2, 3}});
    Call(slots::ModelDisplayEnter);
    root_z_ = z;
    ClearCalls();
    for (int step = 0; step < 300 && Count("AnimRampSpeed") == 0; ++step) Call(slots::DrawDisplayCharacter);
    EXPECT_EQ(Count("AnimRampSpeed") != 0, turns);
    if (!turns) continue;
    // The turn blends in over 8 frames at its own speed.
    const auto starts = Calls("AnimStart");
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().f[1], 1.0);
    EXPECT_EQ(starts.back().f[2], 8.0);
  }
}

// The automatic gun's aim tolerance by distance band, far to near: the
// same width seen nearer is a wider angle. The band limits are the
// image's, written here.
class BuiltInAimSpreadTest : public CharacterBench {};

TEST_F(BuiltInAimSpreadTest, TheSpreadWidensBandByBandAsTheDistanceFalls) {
  const float limits[4] = {400, 100, 25, 4};
  for (uint32_t k = 0; k < 4; ++k) WriteF32(kConst3C10 + 4 * k, limits[k]);
  ApplyBuiltInBlock(base());
  float wider_than = 0.0f;
  for (float s : {500.0f, 200.0f, 50.0f, 10.0f, 1.0f}) {
    const float spread = Call(slots::AimSpreadForDistance, {}, {s}).f32();
    EXPECT_GT(spread, wider_than) << s;
    wider_than = spread;
  }
}

// The player's vertical step on flat ground at `ground_`, nothing around.
class BuiltInVerticalStepTest : public GuestBench {
 protected:
  static constexpr uint32_t kRecord = 0x40100000, kBody = 0x40130000, kTriangle = 0x40140000;
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(1).Current().Position(0, 0, 0, kTriangle).Body(kBody);
    WriteF32(kPadZero, 0.0f);
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);
    Double(slots::AltControlProbe, [this](PPCContext& c, uint8_t*) { c.f1.f64 = ground_; });
    Double(slots::PlayerMoveCollisionProbe, [](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint64_t>(-1); });
    Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = -100.0; });
    ApplyBuiltInBlock(base());
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  // Steps until the height is within 0.01 of the ground; the steps it took.
  int StepsToGround() {
    int n = 0;
    while (std::fabs(player().height - ground_) > 0.01f && n < 1000) {
      Call(slots::PlayerVerticalStep, {0}, {0.0});
      ++n;
    }
    return n;
  }
  float ground_ = 0;
};

TEST_F(BuiltInVerticalStepTest, AFallOfACharactersHeightLandsInHalfASecond) {
  player().height = 60.0f;
  player().ground_height = 60.0f;
  EXPECT_EQ(StepsToGround(), 31);  // 0.125 x 31 x 31 / 2 passes 60
  EXPECT_EQ(player().height, 0.0f);
  EXPECT_EQ(player().vertical_speed, 0.0f);
}

// A landing dips the eye by its speed, a hard one as far as the cap, and
// the eye is back within a second; a step's drop does not dip it.
TEST_F(BuiltInVerticalStepTest, ALandingDipsTheViewByTheDropAndTheViewComesBack) {
  for (uint32_t word : {kLandingSpeed, kHardLandingSpeed, kLandingDipFactor, kMovesMpStartValueA, kDipRecover,
                        kDipDecay, kDipViewScale})
    WriteU32(word, 0);
  ApplyBuiltInBlock(base());
  struct Case {
    float drop, deepest_low, deepest_high;
  };
  // The dip's depth: half the dip value, which settles at five times the
  // held dip speed (-0.5 x (2 - landing speed), -2 at most).
  for (const Case& c : {Case{10, 0, 0}, Case{60, -2.6f, -2.0f}, Case{300, -5.0f, -4.6f}}) {
    player().height = player().ground_height = c.drop;
    player().dip_value = player().dip_speed = player().dip_offset = 0;
    StepsToGround();
    float deepest = 0;
    int back = -1;
    for (int tick = 0; tick < 60; ++tick) {
      Call(slots::PlayerVerticalStep, {0}, {0.0});
      deepest = std::fmin(deepest, player().dip_offset);
      if (back < 0 && tick > 15 && player().dip_offset > -0.05f) back = tick;
    }
    EXPECT_GE(deepest, c.deepest_low) << c.drop;
    EXPECT_LE(deepest, c.deepest_high) << c.drop;
    EXPECT_GE(back, 16) << c.drop;
    EXPECT_NEAR(player().dip_offset, 0.0f, 0.01f) << c.drop;
  }
}

// A step that would pass the ground lands at the speed of a fall of the
// height it had left, v^2 + 2 g h, which the dip speed follows:
// -0.5 x (2 - landing speed).
TEST_F(BuiltInVerticalStepTest, ALandingsSpeedIsThatOfTheHeightItHadLeft) {
  for (const auto& [height, speed] : {std::pair<float, float>{2, -3}, {4, -5.5f}}) {
    SCOPED_TRACE(height);
    player().height = player().ground_height = height;
    player().vertical_speed = speed;
    player().dip_value = player().dip_speed = player().dip_offset = 0;
    Call(slots::PlayerVerticalStep, {0}, {0.0});
    EXPECT_EQ(player().height, 0.0f);
    EXPECT_NEAR(player().dip_speed, -0.5f * (std::sqrt(speed * speed + 0.25f * height) - 2.0f), 1e-5f);
  }
}

// Once its hold is over the dip speed comes back by 0.1 a tick: a hard
// landing's -2 is gone in 20 ticks.
TEST_F(BuiltInVerticalStepTest, AfterItsHoldTheDipSpeedComesBackByATenthATick) {
  player().dip_speed = -2.0f;
  player().dip_hold_ticks = 0;
  int ticks = 0;
  while (player().dip_speed < 0.0f && ticks < 100) {
    Call(slots::PlayerVerticalStep, {0}, {0.0});
    ++ticks;
  }
  EXPECT_EQ(ticks, 20);
}

TEST_F(BuiltInVerticalStepTest, AStepUpRisesOntoTheStepNotToZero) {
  ground_ = 10.0f;
  player().height = 0.0f;
  player().ground_height = 0.0f;
  Call(slots::PlayerVerticalStep, {0}, {0.0});
  EXPECT_FLOAT_EQ(player().height, 5.0f);  // half the gap in one tick
  EXPECT_LE(StepsToGround(), 10);
  EXPECT_NEAR(player().height, 10.0f, 0.01f);
}

// A thrown object falls as the player does, from rest g t^2 / 2 with g
// 0.125 a tick squared: 4 units in eight ticks, at a speed of 1 a tick.
class BuiltInThrownObjectTest : public ObjectStepBench {
 protected:
  void SetUp() override {
    ObjectStepBench::SetUp();
    ApplyBuiltInBlock(base());
  }
};

TEST_F(BuiltInThrownObjectTest, AThrownObjectFallsFourUnitsInEightTicksFromRest) {
  const uint32_t thing = Object(1, 2);
  const uint32_t owner = Owner(thing), motion = Motion(thing, 0, kMoveFlight);
  WriteF32(owner + 92, 100.0f);
  WriteF32(thing + 16, 100.0f);
  WriteU32(kFrameStep, 8);
  WriteF32(kFrameStepFloat, 8.0f);
  ASSERT_EQ(Call(slots::UpdateActiveObject, {thing}).s32(), 3);  // deferred to the object pass
  EXPECT_EQ(Call(slots::UpdateActiveObject, {thing}).s32(), 0);
  EXPECT_FLOAT_EQ(ReadF32(owner + 92), 96.0f);
  EXPECT_FLOAT_EQ(ReadF32(motion + 8), -1.0f);
}

// The player cards on the program's layout: two rows of two from x 76,
// each 115 wide (a name area of 85 beside a portrait of 30) and 20 high,
// 76 apart (room for the lobby's tag before the next name), the second row
// 20 below the first; a present player's portrait a square of 20 at the
// card's right end; each name from its area's left at y 50 less the row,
// and the pointer's card's name in a faint box a margin of 2 round it.
class BuiltInPlayerCardsTest : public MatchSetupBench {
 protected:
  void SetUp() override {
    MatchSetupBench::SetUp();
    Call(slots::InitMultiplayerSetup);
    ApplyBuiltInBlock(base());
  }
};

TEST_F(BuiltInPlayerCardsTest, FourCardsStandInTwoRowsOfTwo) {
  TextChainRecorder texts;
  texts.measure = [](const std::string&) { return std::pair<int32_t, int32_t>{30, 10}; };
  texts.Install(*this);
  WriteU32(kSetupPlayerCount, 4);
  WriteU8(kUserAssignmentActive, 1);
  for (uint32_t u = 0; u < 4; ++u) WriteU32(kUserPlayerIndex + 4 * u, u == 0 ? 0 : static_cast<uint32_t>(-1));
  WriteU32(kPointerLobbyPlayer, 3);
  Call(slots::DrawPlayerCard);
  const auto frames = Calls("DrawSlantedPanel");
  ASSERT_EQ(frames.size(), 4u);
  ASSERT_EQ(texts.texts().size(), 8u);  // each name measured, then drawn
  const double want[4][2] = {{76, 0}, {267, 0}, {76, -20}, {267, -20}};
  const double names[4][2] = {{76, 50}, {267, 50}, {76, 70}, {267, 70}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].f[0], want[i][0]);
    EXPECT_EQ(frames[i].f[1], want[i][1]);
    EXPECT_EQ(frames[i].f[2], 115);
    EXPECT_EQ(frames[i].f[3], 20);
    EXPECT_EQ(texts.texts()[2 * i + 1].x, names[i][0]);
    EXPECT_EQ(texts.texts()[2 * i + 1].y, names[i][1]);
  }
  const auto portraits = Calls("DrawTexturedQuadCore");
  ASSERT_EQ(portraits.size(), 1u);  // player 0's alone
  EXPECT_EQ((std::vector<double>(portraits[0].f + 4, portraits[0].f + 8)), (std::vector<double>{171, 20, 191, 0}));
  const auto box = Calls("DrawQuadImmediate");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ((std::vector<double>(box[0].f, box[0].f + 8)),
            (std::vector<double>{0, 0, 0, 0.35f, 265, 68, 299, 82}));
}

// A name wider than its area still starts at the area's left, after the
// lobby's tag, as a short one does.
TEST_F(BuiltInPlayerCardsTest, ANameWiderThanItsAreaStillStartsAtItsLeft) {
  for (const auto& [width, x] : {std::pair<int32_t, double>{81, 76}, {136, 76}}) {
    SCOPED_TRACE(width);
    TextChainRecorder texts;
    texts.measure = [width](const std::string&) { return std::pair<int32_t, int32_t>{width, 10}; };
    texts.Install(*this);
    WriteU32(kSetupPlayerCount, 1);
    WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(-1));
    Call(slots::DrawPlayerCard);
    ASSERT_EQ(texts.texts().size(), 2u);
    EXPECT_EQ(texts.texts()[1].x, x);
  }
}

class BuiltInPlaybackTest : public MotionBench {
 protected:
  void SetUp() override {
    MotionBench::SetUp();
    h_ = Alloc(sizeof(SampleHistory));
    Call(slots::SampleHistoryConstruct, {h_});
    WriteF32(kPlaybackCatchUpRate, 0.0f);
    WriteF32(kPlaybackRounding, 0.0f);
  }
  SampleHistory& H() { return View<SampleHistory>(base(), h_); }
  // Playback 100 ms behind a remote player whose samples come in 17 ms
  // after their time, one a frame of 16 ms: playback may come up to the
  // sample before the newest, 33 ms behind. The frame after which the
  // offset stood still, and where (120 frames are run).
  struct Settled {
    int frame;
    int32_t offset;
  };
  Settled CatchUp() {
    uint32_t now = 1000;
    Now(now);
    // Playback anchors on a sample 100 ms old, then the samples up to 17 ms
    // old come in.
    Call(slots::SampleHistoryAdd, {h_, Sample(now - 100)});
    Call(slots::SampleHistoryAdvance, {h_});
    EXPECT_EQ(H().playback_offset, -100);
    for (uint32_t key = now - 97; key <= now - 17; key += 16) Call(slots::SampleHistoryAdd, {h_, Sample(key)});
    // Only the arrivals from here on tell the spare delay.
    H().ring_head = H().ring_tail = -1;
    Settled s{0, H().playback_offset};
    for (int frame = 1; frame <= 120; ++frame) {
      now += 16;
      Now(now);
      Call(slots::SampleHistoryAdd, {h_, Sample(now - 17)});
      Call(slots::SampleHistoryAdvance, {h_});
      if (H().playback_offset != s.offset) s = {frame, H().playback_offset};
    }
    return s;
  }
  uint32_t h_ = 0;
};

TEST_F(BuiltInPlaybackTest, TheBuiltInRateCatchesA17MsLagUpTwoMsAFrame) {
  ApplyBuiltInBlock(base());
  const Settled s = CatchUp();
  EXPECT_EQ(s.offset, -33);
  EXPECT_EQ(s.frame, 35);  // 67 ms: 33 steps of 2, one of 1
}

TEST_F(BuiltInPlaybackTest, ARateOfZeroCatchesUpAtOnce) {
  const Settled s = CatchUp();
  EXPECT_EQ(s.offset, -33);
  EXPECT_EQ(s.frame, 2);  // the step measured on the first frame, taken on the next
}

// Once per word and feature: a feature's repeated reads log one line, and a
// second feature reading the same word logs its own.
TEST(UnplacedZero, EachWordIsNotedOncePerFeatureAndCounted) {
  constexpr uint32_t kA = kUnplacedBase + 0x10EFFF0, kB = kA + 4;
  const int before = UnplacedZeroCount();
  EXPECT_TRUE(NoteUnplacedZero(kA, "kA", "first"));
  EXPECT_FALSE(NoteUnplacedZero(kA, "kA", "first"));
  EXPECT_TRUE(NoteUnplacedZero(kA, "kA", "second"));
  EXPECT_FALSE(NoteUnplacedZero(kA, "kA", "second"));
  EXPECT_TRUE(NoteUnplacedZero(kB, "kB", "first"));
  EXPECT_EQ(UnplacedZeroCount(), before + 3);
}

// A table reads missing only where each of its bytes reads 0, its first and
// its last too; the bytes around it do not count.
class UnplacedDataTest : public GuestBench {};

TEST_F(UnplacedDataTest, DataIsMissingOnlyWhereEveryByteReadsZero) {
  constexpr uint32_t kTable = 0x20000100, kNone = 8;
  UnplacedNotes notes;
  for (uint32_t a = kTable - 16; a < kTable + 32; ++a) WriteU8(a, 0xA5);
  struct Case {
    uint32_t set;  // the one byte of the table not 0, or kNone
    bool missing;
  } cases[] = {{0, false}, {1, false}, {6, false}, {7, false}, {kNone, true}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 8; ++i) WriteU8(kTable + i, i == c.set ? 0x01 : 0x00);
    EXPECT_EQ(UnplacedDataMissing(base(), kTable, 8, "kT0, kT1", "the fallback"), c.missing) << c.set;
  }
  EXPECT_EQ(notes.Lines(), std::vector<std::string>{"kT0, kT1 read 0: the fallback"});
}

TEST(BuiltInBlock, EveryValueIsADeclaredWordOfItsKindAndLiesInTheBlock) {
  std::set<uint32_t> seen;
  const auto words = UnplacedWords();
  for (const BuiltInValue& v : BuiltInBlock()) {
    EXPECT_GE(v.address, kUnplacedBase);
    EXPECT_LT(v.address, kUnplacedBase + 0x010F0000u);
    EXPECT_EQ(v.address % 4, 0u);
    EXPECT_TRUE(seen.insert(v.address).second) << std::hex << v.address;
    EXPECT_TRUE(v.kind == UnplacedKind::kGiven || v.kind == UnplacedKind::kChosen);
    // The word it belongs to is the last declared one at or below it.
    const UnplacedWord* owner = nullptr;
    for (const UnplacedWord& w : words)
      if (w.address <= v.address) owner = &w;
    ASSERT_NE(owner, nullptr) << std::hex << v.address;
    EXPECT_NE(owner->kind, UnplacedKind::kImageData) << owner->name;
  }
}

class UnplacedCountTest : public GuestBench {};

TEST_F(UnplacedCountTest, EachWordCountsOnceByWhereItsValueCameFrom) {
  const auto count = [&](std::vector<BlockSpan> file) {
    for (const UnplacedFolderCount& c : CountUnplacedSources(base(), file))
      if (c.folder == "front_end_lobby") return c;
    return UnplacedFolderCount{};
  };
  const UnplacedFolderCount built = count({});
  EXPECT_GT(built.built_in, 0);
  EXPECT_GT(built.zero, 0);
  EXPECT_EQ(built.from_file, 0);
  // A word of the player's data that the image or a file filled reads 0 no more.
  WriteU32(kWalkAnimationRecord, 0x43020000);
  EXPECT_EQ(count({}).zero, built.zero - 1);
  // A file's record over kLeadStep moves that word alone from built-in to
  // the file; one over a kind-3 word moves it from the zeros.
  const UnplacedFolderCount filed = count({{kLeadStep - kUnplacedBase, 4}, {kTurnAnimationRecord - kUnplacedBase, 4}});
  EXPECT_EQ(filed.from_file, 2);
  EXPECT_EQ(filed.built_in, built.built_in - 1);
  EXPECT_EQ(filed.zero, built.zero - 2);
  EXPECT_EQ(filed.run_time, built.run_time);
}

TEST_F(UnplacedCountTest, TheLogGivesTheTotalFirstThenEachFolder) {
  const auto counts = CountUnplacedSources(base(), {});
  UnplacedFolderCount total{"all"};
  for (const UnplacedFolderCount& c : counts) {
    total.built_in += c.built_in;
    total.zero += c.zero;
    total.run_time += c.run_time;
  }
  const auto text = [](const UnplacedFolderCount& c) {
    return "Unplaced words of " + std::string(c.folder) + ": " + std::to_string(c.built_in) + " built in, " +
           std::to_string(c.from_file) + " from the block file, " + std::to_string(c.zero) + " read 0, " +
           std::to_string(c.run_time) + " kept by the game";
  };
  LogCapture logs;
  LogUnplacedSources(base(), {});
  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), counts.size() + 1);
  EXPECT_NE(lines.front().find(text(total)), std::string::npos) << lines.front();
  EXPECT_NE(lines.back().find(text(counts.back())), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace tb::test
