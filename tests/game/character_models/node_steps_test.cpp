#include <numbers>
#include <utility>

#include "support/unplaced_notes.h"
#include "characters/characters.h"
#include "game/character_models/model_matrix_bench.h"

namespace {

using namespace tb::test;

class NodeStepsTest : public ModelMatrixBench {
 protected:
  static constexpr uint32_t kAnim = 0x82ED0000;
  static constexpr uint32_t kPrevAnim = 0x82ED0040;
  static constexpr uint32_t kKeyA = 0x82ED0100;
  static constexpr uint32_t kKeyB = 0x82ED0120;
  static constexpr uint32_t kPrevKey = 0x82ED0140;

  uint32_t root_ = 0;
  uint32_t s_ = 0;

  void Root() {
    NodeTreeBuilder tree(base(), kNodes);
    root_ = tree.Add(1);
    WritePositioned(base(), root_, 0);
    Finish(tree, 1);
    s_ = State(root_);
  }
  void SetState(uint32_t at, float v) { WriteF32(s_ + at, v); }
  float StateF(uint32_t at) { return ReadF32(s_ + at); }
  V3 Position() { return ReadVec3(s_ + 8); }

  // root (part 0, placed so the viewer lies where a case puts it) > the
  // frame node (part 1, the axes the view is measured in) > the eye, whose
  // view frames are written. Gives the frame node and the eye.
  std::pair<uint32_t, uint32_t> BuildViewTree() {
    NodeTreeBuilder tree(base(), kNodes);
    const uint32_t root = tree.Add(21);
    WritePositioned(base(), root, 0);
    const uint32_t axes = tree.Add(21, root);
    WritePositioned(base(), axes, 1);
    const uint32_t eye = tree.Add(7, axes);
    Finish(tree, 2);
    WriteViewFrames(eye);
    return {axes, eye};
  }

  // Key frame records of six 16-bit fields: the plain channels 0..2 and
  // the mirrored ones 3..5 hold the same value at their second field.
  void WriteKey(uint32_t at, uint16_t v) {
    const uint16_t fields[6] = {0, v, 0, 0, v, 0};
    for (int i = 0; i < 6; ++i) WriteU16(at + 2 * i, fields[i]);
  }
};

TEST_F(NodeStepsTest, PlacementTurnsTowardItsTargetInTheMatrixOnly) {
  Root();
  WriteVec3(s_ + 8, {1, 2, 3});
  SetState(20, 0.5f);
  Call(tb::slots::ModelPlacementMatrix, {kContext, kModel, root_});
  ExpectMatrixNear(ReadMatrix(Part(0)), RotY(0.5f, {1, 2, 3}), 1e-5f);

  // From 0.05 toward 6.2 the short way, through 0.
  SetState(20, 0.05f);
  SetState(24, 0.5f);
  SetState(28, 6.2f);
  Call(tb::slots::ModelPlacementMatrix, {kContext, kModel, root_});
  const float turned = 0.05f - (kTwoPi - 6.15f) * 0.5f + kTwoPi;
  EXPECT_NEAR(turned, 6.2666f, 1e-3f);
  ExpectMatrixNear(ReadMatrix(Part(0)), RotY(turned, {1, 2, 3}), 1e-4f);
  EXPECT_FLOAT_EQ(StateF(20), 0.05f);

  // Scale 2 doubles the rotation rows, not the translation; a base matrix
  // from the context places the top node.
  SetState(24, 0.0f);
  WriteF32(kModel + 20, 2.0f);
  WriteMatrix(kBaseMatrix, Translation({10, 20, 30}));
  WriteU32(kContext, kBaseMatrix);
  Call(tb::slots::ModelPlacementMatrix, {kContext, kModel, root_});
  Mat4 local = RotY(0.05f, {1, 2, 3});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) local[i][j] *= 2;
  ExpectMatrixNear(ReadMatrix(Part(0)), Mul(local, Translation({10, 20, 30})), 1e-4f);
}

class RootMotionTest : public NodeStepsTest {
 protected:
  void SetUp() override {
    NodeStepsTest::SetUp();
    Root();
    WriteVec3(s_ + 52, {1, 2, 3});  // key A
    SetState(48, 0.5f);
    WriteVec3(s_ + 36, {3, 4, 7});  // key B
    SetState(32, 1.5f);
    SetState(4, 0.25f);  // height offset
    WriteVec3(s_ + 8, {-9, -9, -9});
  }
  void Step() { Call(tb::slots::ModelUpdateRootNode, {kModel}); }
  // The root callback moves the proposal by dx and answers `result`.
  CallRecorder& Callback(float dx, uint32_t result) {
    InstallFunctionTable();
    WriteU32(kModel + 160, tb::slots::CharacterGroundPlacement.guest_address());
    return Double(tb::slots::CharacterGroundPlacement, [dx, result](tb::PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, c.r5.u32, rex::LoadF32(b, c.r5.u32) + dx);
      c.r3.u64 = result;
    });
  }
};

TEST_F(RootMotionTest, RootFollowsKeyFrameAOrTheBlendOfBoth) {
  Step();
  ExpectVec3Near(Position(), {1, 2.25f, 3}, 1e-6f);
  EXPECT_FLOAT_EQ(StateF(20), 0.5f);

  WriteF32(kModel + 44, 0.25f);
  Step();  // a fraction without the interpolation flag keeps key A
  ExpectVec3Near(Position(), {1, 2.25f, 3}, 1e-6f);
  WriteU8(s_ + 1, 1);
  Step();
  ExpectVec3Near(Position(), {1.5f, 2.75f, 4}, 1e-6f);
  EXPECT_FLOAT_EQ(StateF(20), 0.75f);

  // Height cross-fade toward the previous animation's keys (10 and 20 at
  // its fraction 0.5 give 15).
  WriteU8(s_ + 2, 1);
  WriteU32(kModel + 84, kPrevAnim);
  WriteF32(kModel + 132, 0.5f);
  WriteF32(kModel + 92, 0.5f);
  SetState(80, 10);
  SetState(68, 20);
  Step();
  EXPECT_FLOAT_EQ(Position()[1], 2.5f + (15 - 2.5f) * 0.5f + 0.25f);

  WriteU8(s_ + 0, 1);  // root motion off
  WriteVec3(s_ + 8, {-9, -9, -9});
  Step();
  ExpectVec3Near(Position(), {-9, -9, -9}, 0);
}

TEST_F(RootMotionTest, CallbackCorrectionShiftsTheKeysOrRefusesTheMove) {
  WriteU8(s_ + 1, 1);
  WriteU8(s_ + 2, 1);
  WriteF32(kModel + 44, 0.5f);
  auto& moved = Callback(1.0f, 1);
  Step();
  ASSERT_EQ(moved.count(), 1u);
  EXPECT_EQ(moved.last().r[0], kModel);
  EXPECT_EQ(moved.last().r[1], s_ + 8);
  EXPECT_EQ(moved.last().r[3], s_ + 4);
  ExpectVec3Near(Position(), {3, 3.25f, 5}, 1e-6f);
  EXPECT_FLOAT_EQ(StateF(52), 2);  // key A x
  EXPECT_FLOAT_EQ(StateF(36), 4);  // key B x
  EXPECT_FLOAT_EQ(StateF(64), 1);  // previous keys x, from 0
  EXPECT_FLOAT_EQ(StateF(76), 1);
  EXPECT_FLOAT_EQ(StateF(60), 3);  // z had no correction

  Callback(5.0f, 0);
  WriteVec3(s_ + 8, {-9, -9, -9});
  SetState(48, 0.1f);
  Step();
  ExpectVec3Near(Position(), {-9, -9, -9}, 0);
  EXPECT_FLOAT_EQ(StateF(52), 2);
  EXPECT_NEAR(StateF(20), 0.8f, 1e-6f) << "the angle is already turned";
}

// Both joint kinds read the same key frames: the three-axis joint its
// second angle, the hinge its one angle; mirrored fields read (65536 - w).
struct JointCase {
  const char* name;
  bool animated;
  bool mirrored;
  float fraction, weight;
  float angle;
};

TEST_F(NodeStepsTest, JointStepsDecodeBlendAndCrossFadeTheirAngles) {
  constexpr float pi = std::numbers::pi_v<float>;
  const JointCase cases[] = {
      {"no animation", false, false, 0, 0, 0},
      {"key A", true, false, 0, 0, pi / 4},
      {"between keys", true, false, 0.5f, 0, 3 * pi / 8},
      {"mirrored", true, true, 0, 0, 7 * pi / 4},
      {"cross-fade", true, false, 0.5f, 0.5f, 9 * pi / 16},
  };
  for (const uint32_t kind : {2u, 3u}) {
    for (const JointCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ": " << c.name);
      ResetParts();
      NodeTreeBuilder tree(base(), kNodes);
      const uint32_t joint = tree.Add(kind);
      WritePositioned(base(), joint, 0, 1, 2, 3);
      // The hinge reads one field: channel 1 (plain) or 4 (mirrored).
      WriteU16(NodeTreeBuilder::Data(base(), joint) + 12, 0);
      WriteU16(kJointTable + 2, kind == 2 ? 0 : 1);
      WriteU16(kJointTable + 4, kind == 2 ? 3 : 4);
      Finish(tree, 1);
      for (uint32_t anim : {kAnim, kPrevAnim}) WriteU8(anim + 6, 16);
      WriteKey(kKeyA, 0x2000);
      WriteKey(kKeyB, 0x4000);
      WriteKey(kPrevKey, 0x6000);
      WriteU32(kModel + 32, c.animated ? kAnim : 0);
      WriteU8(kModel + 36, c.mirrored ? 0xFF : 0);
      WriteU32(kModel + 52, kKeyA);
      WriteU32(kModel + 56, kKeyB);
      WriteF32(kModel + 44, c.fraction);
      WriteU32(kModel + 84, kPrevAnim);
      WriteU32(kModel + 100, kPrevKey);
      WriteF32(kModel + 92, 0);
      WriteF32(kModel + 132, c.weight);
      Call(kind == 2 ? tb::slots::ModelBoneStep : tb::slots::ModelHingeStep, {kContext, kModel, joint});
      ExpectMatrixNear(ReadMatrix(Part(0)), RotY(c.angle, {1, 2, 3}), 1e-4f);
    }
  }
}

TEST_F(NodeStepsTest, ViewSelectorPicksTheFrameOfTheViewersCell) {
  WriteViewCells();
  const auto [axes, eye] = BuildViewTree();
  constexpr float h = std::numbers::sqrt2_v<float> / 2;
  struct Case {
    const char* name;
    V3 d;
    float turn;  // of the frame node's axes about y
    uint32_t frame;
  } cases[] = {
      // Elevation about 0 (row 0), azimuth pi/2 (j 1): 5 - 1.
      {"above", {0, 1, 0}, 0, 104},
      // Elevation pi/2 (row 1), azimuth 0: (10 - 0) >> 1, + 20.
      {"in front", {0, 0, 1}, 0, 125},
      // Turned a quarter, the axes see "behind, right" below at azimuth pi/4.
      {"turned axes", {h, 0, -h}, kPi / 2, 125},
      // Azimuth 3pi/4 (j 2) on the +x side, 5pi/4 (j 3) on the -x side.
      {"behind, right", {h, 0, -h}, 0, 124},
      {"behind, left", {-h, 0, -h}, 0, 123},
      // Row 2 shifts by 40, taken as 31: (-1000 - 1) >> 31 = -1, + 40.
      {"below", {0, -1, 0}, 0, 139},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteMatrix(Part(0), Translation({-5 * c.d[0], -5 * c.d[1], -5 * c.d[2]}));
    WriteMatrix(Part(1), RotY(c.turn, {7, 8, 9}));
    WriteU32(State(eye), 0);
    Call(tb::slots::ModelViewSelectStep, {kModel, eye});
    EXPECT_EQ(ReadU32(State(eye)), c.frame << 24);
    // The refresh walk runs the same step.
    WriteU32(State(eye), 0);
    Call(tb::slots::ModelRefreshSelectors, {kModel});
    EXPECT_EQ(ReadU32(State(eye)), c.frame << 24);
  }

  // Without a part matrix above it the node keeps its last frame.
  WriteU16(Data(axes) + 12, 0xFFFF);
  WriteU32(State(eye), 0x12000000);
  Call(tb::slots::ModelViewSelectStep, {kModel, eye});
  EXPECT_EQ(ReadU32(State(eye)), 0x12000000u);
}

// On a player's copy the scales and the cell table read 0: the node shows
// its first frame from every side, and says so once.
TEST_F(NodeStepsTest, WithoutItsCellsTheViewSelectorShowsTheFirstFrameFromEverySide) {
  UnplacedNotes notes;
  const auto [axes, eye] = BuildViewTree();
  WriteMatrix(Part(1), RotY(0, {7, 8, 9}));
  for (const V3 d : {V3{0, 1, 0}, V3{0, 0, 1}, V3{0, -1, 0}}) {
    WriteMatrix(Part(0), Translation({-5 * d[0], -5 * d[1], -5 * d[2]}));
    WriteU32(State(eye), 0);
    Call(tb::slots::ModelViewSelectStep, {kModel, eye});
    EXPECT_EQ(ReadU32(State(eye)), 100u << 24);
  }
  EXPECT_EQ(notes.Lines().size(), 1u);
  EXPECT_TRUE(notes.Named("kViewCellTable"));
}

TEST_F(NodeStepsTest, ScaleSignSwitchShowsItsSubtreeForTheRightScales) {
  struct Case {
    float a, b, scale;
    bool on;
  } cases[] = {
      {0, 0, 2, true}, {0, 0, -2, true}, {1, 0, 2, true}, {1, 0, -2, false},
      {1, -1, 2, true}, {1, 1, 2, false}, {-1, 1, -2, true},
  };
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t sw = tree.Add(8);
  Finish(tree, 0);
  const uint32_t data = Data(sw);
  WriteU32(data + 8, 0x82E70000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " scale " << c.scale);
    WriteF32(data + 0, c.a);
    WriteF32(data + 4, c.b);
    WriteF32(kModel + 20, c.scale);
    Call(tb::slots::ModelScaleSignSwitchStep, {kModel, sw});
    EXPECT_EQ(ReadU32(State(sw)), c.on ? 1u : 0u);
    EXPECT_EQ(ReadU32(sw + 20), c.on ? 0x82E70000u : 0u);
    // The draw walk's twin applies the stored state again.
    WriteU32(sw + 20, 0xDEAD);
    Call(tb::slots::NodeStateByKind412, {kModel, sw});
    EXPECT_EQ(ReadU32(sw + 20), c.on ? 0x82E70000u : 0u);
  }
}

}  // namespace
