// AI-driven rotor objects through the object frame step: the animation with
// its root turn by stage, the height over the pad, the ramps, the engine
// sound and the rotor's part matrix.
#include <cmath>

#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"
#include "active_objects/machines.h"
#include "tb_pch/math_types.h"
#include "object_step_bench.h"
#include "game_state.h"
#include "image_constants.h"
#include "ai_commands/run_ai_commands.h"

namespace {

using namespace tb;
using namespace tb::test;

class RotorObjectTest : public ObjectStepBench {
 protected:
  static constexpr uint32_t kPads = kFixture + 0x98000, kBoundPads = kFixture + 0x99000;
  static constexpr uint32_t kAnimation = kFixture + 0x9A000, kSpecial = kFixture + 0x9A100;

  void SetUp() override {
    ObjectStepBench::SetUp();
    // A full turn of 8 and a half turn of 4 replace the real angles, so wrapped results come out
    // as round numbers.
    WriteF32(kFullTurnRadians, 8.0f);
    WriteF32(kHalfTurn, 4.0f);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageRotorSpecialSpeed, 2.0f);
    WriteF32(kImageRotorNormalSpeed, 0.5f);
    WriteF32(kImageRotorTurnStage22, 1.5f);
    WriteF32(kImageRotorTurnStage26, 2.5f);
    WriteF32(kImageRotorSoundNear, 100.0f);
    WriteF32(kImageRotorSoundFar, 900.0f);
    WriteU32(kSpecialObjectAnimation, kSpecial);
    WriteU32(kSetupPadsWord, kPads);
    WriteU32(kSetupBoundPadsWord, kBoundPads);
    // Set-up pads are 44 bytes long and bound pads 68, each with its height at +4. This gives pad
    // 2 the height 10 and bound pad 1 the height -3.
    WriteF32(kPads + 44 * 2 + 4, 10.0f);
    WriteF32(kBoundPads + 68 * 1 + 4, -3.0f);
    // Each noted call adds one name and one float, so floats[i] is the f1 of calls[i]. The root
    // position double below adds a 0 to keep the two in step.
    const auto note = [this](const char* name) {
      return [this, name](PPCContext& c, uint8_t*) {
        calls.push_back(name);
        floats.push_back(static_cast<float>(c.f1.f64));
      };
    };
    Double(slots::RunAiCommands, note("commands"));
    Double(slots::ModelSetRootPosition, note("set root"));
    Double(slots::AnimRampTimeRate, note("rate"));
    Double(slots::AnimSetRootScale, note("speed"));
    Double(slots::ModelSetRootAngle, note("turn"));
    Double(slots::AnimAdvance, note("advance"));
    Double(slots::ModelUpdateRootNode, note("root node"));
    Double(slots::AnimUpdateMatrices, note("matrices"));
    Double(slots::ModelGetRootPosition, [this](PPCContext& c, uint8_t* b) {
      calls.push_back("get root");
      floats.push_back(0.0f);
      StoreF32(b, c.r4.u32, 5.0f);
      StoreF32(b, c.r4.u32 + 4, 2.0f);
      StoreF32(b, c.r4.u32 + 8, 7.0f);
    });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage; });
    Double(slots::ObjectProximityStep, [this](PPCContext& c, uint8_t*) { c.r3.u64 = near; });
    Double(slots::GetSoundState, [this](PPCContext& c, uint8_t*) { c.r3.u64 = playing; });
    // Stores the handle through r5 as well as returning it, and sets playing, so a sound state
    // asked for later sees the sound running.
    Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t* b) {
      sounds.push_back("start " + std::to_string(c.r4.u32) + " line " + std::to_string(c.r8.u32));
      Store32(b, c.r5.u32, 0x5150);
      playing = 1;
      c.r3.u64 = 0x5150;
    });
    Double(slots::StopSound, [this](PPCContext&, uint8_t*) {
      sounds.push_back("stop");
      playing = 0;
    });
    rotor = Object(1, 40, 0, 3);
    o = Owner(rotor);
    WriteU16(o + 6, 2);
    // A negative time means that no ramp is running, so the speeds written by the tests stay as
    // they are until a test starts one.
    WriteF32(o + 148, -1.0f);
    WriteF32(o + 160, -1.0f);
  }
  void Step() { Call(slots::UpdateActiveObject, {rotor}); }
  // The model lies 0x200 into the owner and keeps its animation at +32. While this is not set, the
  // step skips the animation calls.
  void Animated(uint32_t animation) { WriteU32(o + 0x200 + 32, animation); }

  uint32_t rotor = 0, o = 0, stage = 1, near = 1, playing = 0;
  std::vector<std::string> calls, sounds;
  std::vector<float> floats;
};

TEST_F(RotorObjectTest, TheAnimationTurnsTheRootByStageOrHalfATurnForTheSpecialAnimationAndStandsOnThePad) {
  struct Case {
    uint32_t animation, stage;
    float speed, turn;
  };
  // The special animation wins over the stage: at stage 26 it turns by the half turn 4, not by
  // 2.5, and it runs at its own speed.
  const Case cases[] = {{kAnimation, 5, 0.5f, 0.0f},
                        {kAnimation, 22, 0.5f, 1.5f},
                        {kAnimation, 26, 0.5f, 2.5f},
                        {kSpecial, 26, 2.0f, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    Animated(c.animation);
    stage = c.stage;
    calls.clear();
    floats.clear();
    Step();
    const std::vector<std::string> want = {"commands", "set root", "rate",      "speed",    "turn",
                                           "advance",  "root node", "get root", "set root"};
    // Only the first nine calls are compared, as more may follow. The root is set twice because
    // its height over the pad is known only after the animation has advanced and the root has been
    // read back.
    ASSERT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 9), want);
    EXPECT_FLOAT_EQ(floats[2], 1.0f);
    EXPECT_FLOAT_EQ(floats[3], c.speed);
    EXPECT_FLOAT_EQ(floats[4], c.turn);
    // Root height 2 over pad 2's base height 10.
    EXPECT_FLOAT_EQ(ReadF32(o + 92), 12.0f);
    EXPECT_FLOAT_EQ(ReadF32(rotor + 12), 5.0f);
    EXPECT_FLOAT_EQ(ReadF32(rotor + 16), 12.0f);
    EXPECT_FLOAT_EQ(ReadF32(rotor + 20), 7.0f);
  }
  // Pads from 10000 on are bound pads.
  WriteU16(o + 6, 10001);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 92), -1.0f);
}

// On a player's copy, on the program's values: the animation plays at its
// own speed, stage 22's turn is none, no object is the special one (not
// even one without an animation), and the engine fades over a door sound's
// distances.
TEST_F(RotorObjectTest, OnTheProgramsValuesTheRotorFliesUnturnedAtItsAnimationsSpeed) {
  UnplacedNotes notes;
  // Clears the run of rotor settings word by word, both ends included, so that none of SetUp's
  // values can hide a missing one. The built-in block is applied after this and must not be
  // overwritten by it.
  for (uint32_t w = kImageRotorSpecialSpeed; w <= kImageRotorSoundFar; w += 4) WriteU32(w, 0);
  WriteU32(kSpecialObjectAnimation, 0);
  ApplyBuiltInBlock(base());
  std::vector<double> distances;
  DoorSoundDistancesRecorded(distances);
  Animated(kAnimation);
  // The rotor has to turn near a player, or the engine sound would not ask for its distances.
  WriteF32(o + 140, 1.0f);
  stage = 22;
  Step();
  ASSERT_GE(floats.size(), 5u);
  EXPECT_FLOAT_EQ(floats[3], 1.0f);
  EXPECT_FLOAT_EQ(floats[4], 0.0f);
  EXPECT_EQ(distances, (std::vector<double>{5.0, 50.0}));
  EXPECT_TRUE(notes.Named("kSpecialObjectAnimation"));
  EXPECT_TRUE(notes.Named("kImageRotorTurnStage22"));
  EXPECT_TRUE(notes.Named("kImageRotorSoundNear"));
}

TEST_F(RotorObjectTest, WithoutAnimationOnlyTheCommandsRunAndPartOneIsMatrixZero) {
  WriteF32(o + 88, 3.0f);
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"commands"}));
  // Matrices are 64 bytes each, so part one starts at +64. Its translation begins 48 bytes further
  // on and takes x from the owner's +88.
  const uint32_t buffer = ReadU32(o + 0x200 + 12);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadU32(buffer + 64 + 4 * i), ReadU32(buffer + 4 * i)) << i;
  EXPECT_FLOAT_EQ(ReadF32(buffer + 64 + 48), 3.0f);
}

TEST_F(RotorObjectTest, TheRotorAdvancesByItsSpeedOncePerFrameInTheOwningPassAndWraps) {
  WriteF32(o + 140, 3.0f);
  // With three players the step runs three times in a frame, but only one pass may move the rotor:
  // the angle is 3 afterwards, not 9.
  Players(3, 0);
  for (int pass = 0; pass < 3; ++pass) {
    Pass(pass);
    Step();
  }
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 3.0f);
  WriteU32(kFrameStep, 4);  // a longer frame turns it no further
  Pass(0);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 6.0f);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 1.0f);  // 9 less a full turn of 8
  WriteU32(kFrameStep, 0);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 1.0f);

  // Destroyed: stopped, unless the damage account still reads -1 in fours.
  WriteU32(kFrameStep, 1);
  WriteU8(o + 2, 0x80);
  // -4 divided by 4 is -1, the reading with which a destroyed rotor keeps turning: 1 + 3 = 4. With
  // the damage at 0 the angle drops to 0 and stays there.
  WriteF32(o + 112, -4.0f);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 4.0f);
  WriteF32(o + 112, 0.0f);
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 136), 0.0f);
}

TEST_F(RotorObjectTest, TheRotorPartTurnsAtItsNodeOnPartOneAboutYOrZ) {
  // The step finds the rotor's place through two links: the list's second word leads to the node,
  // and the node's second word to the offset.
  const uint32_t list = o + 0x2C0, node = o + 0x300, offset = o + 0x340;
  WriteU32(list + 4, node);
  WriteU32(node + 4, offset);
  WriteF32(offset, 1.0f);
  WriteF32(offset + 4, 2.0f);
  WriteF32(offset + 8, 3.0f);
  WriteF32(o + 88, 10.0f);
  WriteF32(kFullTurnRadians, 8.0f);
  WriteF32(o + 140, 0.5f);
  for (const uint32_t flags : {0u, kRotorAboutZ}) {
    SCOPED_TRACE(flags);
    WriteU32(o + 8, flags);
    // Starting from 0 with speed 0.5, the step itself brings the angle to 0.5, so the matrix must
    // be built after the advance.
    WriteF32(o + 136, 0.0f);
    Step();
    const uint32_t part = ReadU32(o + 0x200 + 12) + 128;
    EXPECT_NEAR(ReadF32(part + 0), std::cos(0.5f), 1e-3);
    // A turn about Y puts the negative sine into the third element of the first row, and a turn
    // about Z puts the positive sine into the second. Checking place and sign tells the two axes
    // apart.
    EXPECT_NEAR(ReadF32(part + (flags == 0 ? 8 : 4)), flags == 0 ? -std::sin(0.5f) : std::sin(0.5f), 1e-3);
    // The offset is added to part one's translation: 10 + 1 = 11.
    EXPECT_FLOAT_EQ(ReadF32(part + 48), 11.0f);
    EXPECT_FLOAT_EQ(ReadF32(part + 52), 2.0f);
    EXPECT_FLOAT_EQ(ReadF32(part + 56), 3.0f);
  }
}

TEST_F(RotorObjectTest, RampsMoveTowardTheirTargetsOverTheirTime) {
  // Target, then time, for the speed at +140: from 0 to 2 over 4 frames is 0.5 a frame, so it
  // arrives on the fourth step. The second ramp runs from 1 at +152 to the target 0.
  WriteF32(o + 144, 2.0f);
  WriteF32(o + 148, 4.0f);
  WriteF32(o + 152, 1.0f);
  WriteF32(o + 156, 0.0f);
  WriteF32(o + 160, 0.5f);  // shorter than a frame: at once
  Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 140), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(o + 152), 0.0f);
  EXPECT_LT(ReadF32(o + 160), 0.0f);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_FLOAT_EQ(ReadF32(o + 140), 2.0f);
  WriteF32(o + 144, 5.0f);
  Step();  // a ramp at time 0 still lands once
  // The four steps used the time up to exactly 0, which still counts as running. This step jumps
  // to the new target and takes the time below 0, so the later 7 is ignored.
  EXPECT_FLOAT_EQ(ReadF32(o + 140), 5.0f);
  WriteF32(o + 144, 7.0f);
  Step();  // then it is over
  EXPECT_FLOAT_EQ(ReadF32(o + 140), 5.0f);
}

TEST_F(RotorObjectTest, TheEngineSoundsWhileTheRotorRunsNearAPlayer) {
  struct Case {
    const char* name;
    float speed;
    uint32_t flags8, flags12, near, paused;
    uint8_t destroyed;
    float damage;
    uint32_t playing;
    std::vector<std::string> sounds;
    size_t positioned;
  };
  // The sound needs a speed, a player near, the Y axis and a rotor that is not stopped by
  // destruction; if one is lacking, a playing sound is stopped. A pause only prevents a start. A
  // silent set-up is passed over altogether, so even at zero speed nothing is stopped. The
  // position is refreshed in each step that leaves the engine sounding, the starting one included.
  const Case cases[] = {
      {"starts near", 1.0f, 0, 0, 1, 0, 0, 0.0f, 0, {"start 58 line 5183"}, 1},
      {"plays on", 1.0f, 0, 0, 2, 0, 0, 0.0f, 1, {}, 1},
      {"paused starts nothing", 1.0f, 0, 0, 1, 1, 0, 0.0f, 0, {}, 0},
      {"far stops", 1.0f, 0, 0, 0, 0, 0, 0.0f, 1, {"stop"}, 0},
      {"zero speed stops", 0.0f, 0, 0, 1, 0, 0, 0.0f, 1, {"stop"}, 0},
      {"about Z is silent", 1.0f, kRotorAboutZ, 0, 1, 0, 0, 0.0f, 1, {"stop"}, 0},
      {"destroyed stops", 1.0f, 0, 0, 1, 0, 0x80, 0.0f, 1, {"stop"}, 0},
      {"destroyed but still running", 1.0f, 0, 0, 1, 0, 0x80, -4.0f, 1, {}, 1},
      {"silent set-up leaves it alone", 0.0f, 0, kRotorSilent, 1, 0, 0, 0.0f, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteF32(o + 140, c.speed);
    WriteU32(o + 8, c.flags8);
    WriteU32(o + 12, c.flags12);
    WriteU8(o + 2, c.destroyed);
    WriteF32(o + 112, c.damage);
    // The stored handle has to agree with what the sound state double answers, or the case would
    // begin with a sound that is only half there.
    WriteU32(o + 176, c.playing ? 0x5150 : 0);
    near = c.near;
    WriteU32(kGamePausedWord, c.paused);
    playing = c.playing;
    sounds.clear();
    log.Clear();
    Step();
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(log.Count("SetSoundPosition"), c.positioned);
  }
}

}  // namespace
