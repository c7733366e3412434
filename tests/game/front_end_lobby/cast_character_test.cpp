#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "support/start_up_bench.h"
#include "support/unplaced_notes.h"

namespace tb::test {
namespace {

constexpr uint32_t kAction = 0x43021000;

class CastCharacterTest : public StartUpBench {
 protected:
  // Entry 0 as given, entered, and standing close enough to turn.
  void Start(const CastSpec& entry) {
    Cast({entry, {2, 3}});
    Call(slots::ModelDisplayEnter);
    root_z_ = 9.0f;  // within 5 of the eye's z 10
    ClearCalls();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Call(slots::DrawDisplayCharacter);
  }
  uint32_t ShotNodeHalf() const { return ReadU16(kNodeStates + 4 * 16); }  // the prop's first node
  uint32_t ShotNodeWord() const { return ReadU32(kNodeStates + 4 * 18); }  // its third
};

TEST_F(CastCharacterTest, DrawnWithStencilEqualToSeventyAndTheMatricesRestored) {
  Start({});
  WriteU32(kPlayer + 4492, 0x1111);
  WriteU32(kPlayer + 4484, 0x2222);
  Step();
  const auto func = Calls("D3DDevice_SetRenderState_StencilFunc");
  ASSERT_EQ(func.size(), 2u);
  EXPECT_EQ(func[0].u(4), 2u);  // equal
  EXPECT_EQ(func[1].u(4), 7u);  // always
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilRef")[0].u(4), 70u);
  const auto draw = Calls("DrawModel");
  ASSERT_EQ(draw.size(), 1u);
  EXPECT_EQ(draw[0].u(3), kCastModel);
  EXPECT_EQ(draw[0].u(5), 255u);  // the reference left as set
  EXPECT_EQ(Calls("DrawModelWithBuffers")[0].u(3), kPropModel);
  EXPECT_EQ(ReadU32(kPlayer + 4492), 0x1111u);
  EXPECT_EQ(ReadU32(kPlayer + 4484), 0x2222u);
  EXPECT_EQ(ReadU32(0x82C8681C), 80u) << "the overlay pass's alpha of the characters";
  // The projection of this frame's half; the prop hangs from the hand's matrix.
  EXPECT_EQ(Calls("Matrix4Perspective")[0].u(3), Half(offsetof(ModelDisplayState, projection), Parity()));
  EXPECT_EQ(Calls("ModelTakePartMatrices")[0].u(4), kPropModel);
  EXPECT_EQ(Calls("ModelPartMatrix")[0].u(4), kNodes + 32 * 13);
}

TEST_F(CastCharacterTest, WithoutACharacterNothingIsDrawnOrSet) {
  Start({});
  state().character_model = 0;
  Step();
  EXPECT_EQ(Count("Matrix4Perspective") + Count("DrawModel") + Count("D3DDevice_SetRenderState_StencilFunc"), 0u);
}

// A player's copy names no walk or turn: the character stands where it was
// made, and once close it keeps its pose; each says so once.
TEST_F(CastCharacterTest, WithoutItsWalkAndTurnTheCharacterStands) {
  tb::test::UnplacedNotes notes;
  WriteU32(kWalkAnimationRecord, 0);
  WriteU32(kTurnAnimationRecord, 0);
  Start({});
  Call(slots::ModelDisplayEnter);
  Step(3);
  EXPECT_EQ(Count("AnimStart"), 0u);
  EXPECT_TRUE(notes.Named("kWalkAnimationRecord"));
  EXPECT_TRUE(notes.Named("kTurnStartFrame"));
  EXPECT_EQ(Count("DrawModel"), 3u) << "still drawn";
}

TEST_F(CastCharacterTest, ActionFiresAtItsFrameWithSoundAndEffectNodes) {
  Start({0, 1, kAction, 2.0f, 140.0f, 7.0f, 1});
  Step();  // close enough: the turn starts and the walk counter jumps to 137
  EXPECT_EQ(state().walk_frame, 137);
  EXPECT_EQ(Calls("AnimStart").back().u(4), kTurn);
  EXPECT_EQ(state().action_armed, 1);
  Step(2);
  EXPECT_EQ(Count("PlaySoundEffect"), 0u);
  EXPECT_EQ(ShotNodeHalf(), 0u);
  Step();  // walk frame 140
  const auto sounds = Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].u(4), 111u);
  EXPECT_EQ(Calls("AnimStart").back().u(4), kAction);
  EXPECT_DOUBLE_EQ(Calls("AnimSetFrame").back().f[0], 7.0);
  EXPECT_EQ(state().action_done, 1);
  EXPECT_EQ(ShotNodeHalf(), 1u);
  EXPECT_EQ(ShotNodeWord(), 1u);
  Step();  // the nodes show only in the frame of the shot; the final turn runs
  EXPECT_EQ(ShotNodeHalf(), 0u);
  EXPECT_EQ(ShotNodeWord(), 0u);
  EXPECT_FLOAT_EQ(facing_, 0.25f);
  EXPECT_FLOAT_EQ(state().target_facing, 2.0f);
}

TEST_F(CastCharacterTest, DefaultActionFrameAndNoActionAnimationMeansNoFinalTurn) {
  Start({0, 1, 0, 2.0f, 0.0f, 0.0f, 1});
  Step(14);  // 137 .. 150, the default frame
  EXPECT_EQ(Count("PlaySoundEffect"), 1u);
  EXPECT_EQ(state().action_armed, 0);
  EXPECT_EQ(state().action_done, 0);
  Step(3);
  EXPECT_EQ(Count("ModelSetRootAngle"), 0u);
  EXPECT_FLOAT_EQ(facing_, 0.0f);
}

TEST_F(CastCharacterTest, FinalFacingOfTheFirstTurnIsKeptForLaterVisits) {
  Start({0, 1, kAction, 2.0f, 138.0f});
  Step(3);
  EXPECT_EQ(state().turn_flags & 1u, 1u);
  Call(slots::ModelDisplayLeave);
  Cast({{0, 1, kAction, -3.0f, 138.0f}, {2, 3}});
  Call(slots::ModelDisplayEnter);
  root_z_ = 9.0f;
  Step(3);
  EXPECT_FLOAT_EQ(state().target_facing, 2.0f);
}

// After the action the facing steps 0.25 a frame toward its target from
// either side and stops on it.
TEST_F(CastCharacterTest, TheFinalTurnStepsTowardTheTargetFromEitherSideAndStopsOnIt) {
  Start({0, 1, kAction, 2.0f, 140.0f, 7.0f, 1});
  Step(5);
  ASSERT_EQ(state().action_done, 1);
  struct Case {
    float from, target, want;
  };
  for (const Case& c : {Case{0.0f, 2.0f, 0.25f}, Case{1.9f, 2.0f, 2.0f}, Case{2.0f, 2.0f, 2.0f},
                        Case{3.0f, 2.0f, 2.75f}, Case{2.1f, 2.0f, 2.0f}, Case{-1.0f, -3.0f, -1.25f}}) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.target);
    facing_ = c.from;
    state().target_facing = c.target;
    Step();
    EXPECT_FLOAT_EQ(facing_, c.want);
  }
}

// An entry with the alternate pose ramps its speed to the alternate one at
// once as its turn starts; without it the turn starts alone.
TEST_F(CastCharacterTest, TheAlternatePoseRampsTheSpeedAsTheTurnStarts) {
  WriteF32(kAlternateSpeed, 0.75f);
  for (uint8_t pose : {0, 1}) {
    SCOPED_TRACE(+pose);
    Start({0, 1, kAction, 2.0f, 140.0f, 7.0f, 1, pose});
    Step();
    EXPECT_EQ(Calls("AnimStart").back().u(4), kTurn);
    const auto ramps = Calls("AnimRampSpeed");
    ASSERT_EQ(ramps.size(), pose);
    if (pose != 0) {
      EXPECT_DOUBLE_EQ(ramps[0].f[0], 0.75);
      EXPECT_DOUBLE_EQ(ramps[0].f[1], 0.0);
    }
    Call(slots::ModelDisplayLeave);
  }
}

TEST_F(CastCharacterTest, PausedModelIsDrawnUnchangedWithTheEffectNodesHidden) {
  Start({0, 1, kAction, 2.0f, 138.0f, 0.0f, 1});
  Step();
  paused_ = 1;
  WriteU16(kNodeStates + 4 * 16, 1);
  Step(5);
  EXPECT_EQ(state().walk_frame, 137);
  EXPECT_EQ(Count("AnimAdvance"), 1u);
  EXPECT_EQ(Count("DrawModel"), 6u);
  EXPECT_EQ(ShotNodeHalf(), 0u);
}

TEST_F(CastCharacterTest, ModifierTwelveScalesPartsOtherwiseMatricesStayAsComputed) {
  Start({});
  Step();
  EXPECT_TRUE(scaled_.empty());
  modifier12_ = 1;
  Step();
  EXPECT_EQ(scaled_, (std::vector<float>{2.0f, 1.25f, 1.5f, 1.5f}));  // parts 0, 1, 2, 3
  const auto scale = Calls("MatrixScale3x3");
  ASSERT_EQ(scale.size(), 4u);
  EXPECT_EQ(scale[1].u(4), scale[0].u(4) + 64);  // each part's own matrix
}

}  // namespace
}  // namespace tb::test
