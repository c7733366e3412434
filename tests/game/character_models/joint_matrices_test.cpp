/*
 * Builds small node trees with one joint and checks the matrices that the angle, quaternion and
 * Euler routines write into the model's parts. A joint can own three parts: the full rotation, the
 * half rotation, and a stretched half rotation for the bend, the last two only when its flags ask
 * for them. Expected matrices are computed here as the local matrix times the parent's, then
 * compared within a tolerance. Parts are filled with a known state beforehand, so a matrix that
 * should not be written can be told from one that was.
 */
#include "characters/characters.h"
#include "game/character_models/model_matrix_bench.h"

namespace {

using namespace tb::test;
using tb::slots::BuildJointMatricesFromAngle;
using tb::slots::BuildJointMatricesFromQuaternion;
using tb::slots::ModelBoneMatrices;

// Halves the turn the short way round. 1.0 gives 0.5, while 5.0 is 1.2832 short of a full turn and
// gives 2 pi - 0.6416 = 5.6416.
float HalfBend(float a) { return a < kPi ? a * 0.5f : kTwoPi - (kTwoPi - a) * 0.5f; }
// Size of the turn regardless of direction, at most pi for angles within one turn: 5.0 gives
// 1.2832.
float Fold(float a) { return a < kPi ? a : kTwoPi - a; }

class JointMatricesTest : public ModelMatrixBench {
 protected:
  static constexpr V3 kOffset = {1, 2, 3};
  static constexpr V3 kParentAt = {10, 20, 30};
  static constexpr uint32_t kAngles = 0x82ED0000;
  static constexpr uint32_t kQuat = 0x82ED0100;

  // A part node (part 0) with the joint below it (parts 1, 2, 3).
  uint32_t JointUnderParent(uint32_t kind, uint16_t flags, uint16_t parts = 4, int16_t main = 1) {
    // Rebuilds the tree at kNodes on each call, so nodes from an earlier call must not be used
    // afterwards.
    NodeTreeBuilder tree(base(), kNodes);
    const uint32_t top = tree.Add(21);
    WritePositioned(base(), top, 0);
    const uint32_t joint = tree.Add(kind, top);
    // `main` is the part for the full rotation; 2 and 3 are the parts for the half and bend
    // matrices.
    WritePositioned(base(), joint, main, kOffset[0], kOffset[1], kOffset[2], 2, 3);
    SetJointFlags(base(), joint, flags);
    Finish(tree, parts);
    WriteMatrix(Part(0), Translation(kParentAt));
    return joint;
  }
  // The bend matrix of a half angle, under the parent.
  static Mat4 Bend(float half) {
    // The stretch depends on the folded half angle, so 5.6416 stretches like 0.6416. The offset is
    // put in row 3 before the parent's translation is applied.
    Mat4 m = ScaleRow2(RotY(half), Stretch(Fold(half)));
    for (int j = 0; j < 3; ++j) m[3][j] = kOffset[j];
    return Mul(m, Translation(kParentAt));
  }
  // Stored as w, x, y, z, with the half angle as quaternions need.
  void WriteQuaternionY(float angle) {
    WriteF32(kQuat + 0, std::cos(angle / 2));
    WriteF32(kQuat + 4, 0);
    WriteF32(kQuat + 8, std::sin(angle / 2));
    WriteF32(kQuat + 12, 0);
  }
  uint32_t Load32Parent(uint32_t node) const { return ReadU32(node + 8); }
  // The hook is a guest address held in memory, so the function table has to be installed for the
  // call to reach the double. `seen` must outlive the calls, since the double keeps the pointer.
  CallRecorder& InstallHook(std::vector<Mat4>* seen) {
    InstallFunctionTable();
    WriteU32(tb::kJointMatrixHook, tb::slots::CharacterPartCallback.guest_address());
    return Double(tb::slots::CharacterPartCallback, [this, seen](tb::PPCContext& c, uint8_t*) {
      // Copied during the call, which shows that the matrix was already complete when the hook
      // ran.
      seen->push_back(ReadMatrix(c.r4.u32));
    });
  }
};

TEST_F(JointMatricesTest, HingeWritesTheMatricesItsFlagsAskFor) {
  // 3.0 folds past the bend limit (cap), 5.0 is halved the short way round.
  for (const float a : {1.0f, 3.0f, 5.0f}) {
    for (const uint16_t flags : {0x000, 0x100, 0x200, 0x300}) {
      SCOPED_TRACE(testing::Message() << "angle " << a << " flags " << flags);
      // Clears the matrices of the previous round, which would otherwise make Untouched fail for
      // flags that ask for less.
      ResetParts();
      const uint32_t joint = JointUnderParent(3, flags);
      Call(BuildJointMatricesFromAngle, {kContext, kModel, joint}, {a});
      const float half = HalfBend(a);
      ExpectMatrixNear(ReadMatrix(Part(1)), Mul(RotY(a, kOffset), Translation(kParentAt)), 1e-4f);
      // Bit 0x100 asks for the half matrix in part 2 and bit 0x200 for the bend matrix in part 3,
      // each independent of the other.
      if (flags & 0x100)
        ExpectMatrixNear(ReadMatrix(Part(2)), Mul(RotY(half, kOffset), Translation(kParentAt)), 1e-4f);
      else
        EXPECT_TRUE(Untouched(Part(2)));
      if (flags & 0x200) ExpectMatrixNear(ReadMatrix(Part(3)), Bend(half), 1e-4f);
      else EXPECT_TRUE(Untouched(Part(3)));
    }
  }
}

TEST_F(JointMatricesTest, QuaternionJointCallsTheHookWithItsPlacedMainMatrix) {
  const uint32_t joint = JointUnderParent(2, 0x300);
  std::vector<Mat4> seen;
  auto& hook = InstallHook(&seen);
  WriteQuaternionY(1.0f);
  Call(BuildJointMatricesFromQuaternion, {kContext, kModel, joint, kQuat});
  const Mat4 m0 = Mul(RotY(1.0f, kOffset), Translation(kParentAt));
  ExpectMatrixNear(ReadMatrix(Part(1)), m0, 1e-4f);
  ASSERT_EQ(hook.count(), 1u);
  // The hook receives the part number first and the address of that part's matrix second.
  EXPECT_EQ(static_cast<int32_t>(hook.last().r[0]), 1);
  EXPECT_EQ(static_cast<uint32_t>(hook.last().r[1]), Part(1));
  ExpectMatrixNear(seen[0], m0, 1e-4f);
  ExpectMatrixNear(ReadMatrix(Part(2)), Mul(RotY(0.5f, kOffset), Translation(kParentAt)), 1e-4f);
  // The bend angle comes back from w through the arc cosine tables.
  ExpectMatrixNear(ReadMatrix(Part(3)), Bend(0.5f), 2e-3f);
}

TEST_F(JointMatricesTest, TopJointUsesTheContextBaseAndNeedsOneForTheHook) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t joint = tree.Add(2);
  WritePositioned(base(), joint, 0, kOffset[0], kOffset[1], kOffset[2]);
  Finish(tree, 1);
  std::vector<Mat4> seen;
  auto& hook = InstallHook(&seen);
  WriteQuaternionY(1.0f);
  Call(BuildJointMatricesFromQuaternion, {kContext, kModel, joint, kQuat});
  // With neither a parent nor a context base the local matrix is stored as it is, and the hook
  // stays silent.
  ExpectMatrixNear(ReadMatrix(Part(0)), RotY(1.0f, kOffset), 1e-4f);
  EXPECT_EQ(hook.count(), 0u);

  WriteMatrix(kBaseMatrix, Translation(kParentAt));
  // The first word of the context points at the base matrix, which now takes the parent's place.
  WriteU32(kContext, kBaseMatrix);
  Call(BuildJointMatricesFromQuaternion, {kContext, kModel, joint, kQuat});
  ExpectMatrixNear(ReadMatrix(Part(0)), Mul(RotY(1.0f, kOffset), Translation(kParentAt)), 1e-4f);
  EXPECT_EQ(hook.count(), 1u);

  // Below a positioned node without a matrix: the local matrix alone, no hook.
  const uint32_t under = JointUnderParent(2, 0, 4, 1);
  // 0xFFFF marks the parent as having no part. It is written after the tree is built because
  // building stores part 0 there.
  WriteU16(Data(Load32Parent(under)) + 12, 0xFFFF);
  Call(BuildJointMatricesFromQuaternion, {kContext, kModel, under, kQuat});
  ExpectMatrixNear(ReadMatrix(Part(1)), RotY(1.0f, kOffset), 1e-4f);
  EXPECT_EQ(hook.count(), 1u);
}

TEST_F(JointMatricesTest, PartsBeyondTheModelsBlockAreNotWritten) {
  // Two parts: the second and third matrices (2, 3) lie past the block.
  uint32_t joint = JointUnderParent(2, 0x300, 2);
  std::vector<Mat4> seen;
  auto& hook = InstallHook(&seen);
  WriteQuaternionY(1.0f);
  Call(BuildJointMatricesFromQuaternion, {kContext, kModel, joint, kQuat});
  EXPECT_FALSE(Untouched(Part(1)));
  // Covers 512 bytes, eight 4x4 float matrices, so a write further past the block is noticed too.
  EXPECT_TRUE(Untouched(Part(2), 64 * 8));
  // The main part still fits the block, so the hook is called even though the other two matrices
  // are dropped.
  EXPECT_EQ(hook.count(), 1u);

  // A main part past the block: nothing is written and the hook is not told.
  ResetParts();
  // Main part 5 in a model of two parts.
  joint = JointUnderParent(3, 0x300, 2, 5);
  Call(BuildJointMatricesFromAngle, {kContext, kModel, joint}, {1.0});
  EXPECT_TRUE(Untouched(Part(1), 64 * 8));
  joint = JointUnderParent(2, 0, 2, 5);
  Call(BuildJointMatricesFromQuaternion, {kContext, kModel, joint, kQuat});
  EXPECT_TRUE(Untouched(Part(1), 64 * 8));
  EXPECT_EQ(hook.count(), 1u);
}

TEST_F(JointMatricesTest, EulerBoneBendsByItsSecondAngle) {
  const uint32_t joint = JointUnderParent(2, 0x300);
  std::vector<Mat4> seen;
  auto& hook = InstallHook(&seen);
  WriteVec3(kAngles, {0.0f, 1.0f, 0.0f});
  Call(ModelBoneMatrices, {kContext, kModel, joint, kAngles});
  ExpectMatrixNear(ReadMatrix(Part(1)), Mul(RotY(1.0f, kOffset), Translation(kParentAt)), 1e-4f);
  ExpectMatrixNear(ReadMatrix(Part(2)), Mul(RotY(0.5f, kOffset), Translation(kParentAt)), 1e-4f);
  // The tolerance is tighter than in the quaternion test, as the angle is given directly and not
  // recovered from w.
  ExpectMatrixNear(ReadMatrix(Part(3)), Bend(0.5f), 1e-4f);
  EXPECT_EQ(hook.count(), 1u);
  // Turns about the other axes leave the bend alone.
  WriteVec3(kAngles, {0.3f, 1.0f, 0.2f});
  Call(ModelBoneMatrices, {kContext, kModel, joint, kAngles});
  ExpectMatrixNear(ReadMatrix(Part(3)), Bend(0.5f), 1e-4f);
  // A turn about y alone leaves [1][1] at 1, so a different value proves that the other two angles
  // did reach the main matrix.
  EXPECT_GT(std::fabs(ReadMatrix(Part(1))[1][1] - 1.0f), 1e-3f);
}

}  // namespace
