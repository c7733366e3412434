/*
 * Tests the functions that look up, read and move single parts of a model: the search for a node's
 * part number and matrix, the values taken from the root, and the setters for its position and
 * angle. Each test builds a small tree, hands it to the model, writes state or matrices directly
 * and calls one function at a time, so no full matrix pass is needed. Positions of the root are in
 * the model's state, those of joints and part nodes in the shared node data.
 */
#include "tb_pch.h"
#include "game/character_models/model_matrix_bench.h"
#include "core_view/view.h"

namespace {

using namespace tb::test;

class PartMatricesTest : public ModelMatrixBench {};

TEST_F(PartMatricesTest, PartNumbersComeFromTheNearestPositionedNode) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t top = tree.Add(21);
  WritePositioned(base(), top, 7);
  const uint32_t group = tree.Add(5, top);
  const uint32_t joint = tree.Add(2, group);
  WritePositioned(base(), joint, 1, 0, 0, 0, 2, 3);
  const uint32_t loose = NodeTreeBuilder(base(), kNodes + 0x10000).Add(4);
  Finish(tree, 8);
  // Variants 256 and 512 ask for a joint's second and third part, while 1 answers as 0 does. A
  // part node has just one part and ignores the variant. The group has none and climbs to the top
  // node's 7; with nothing above, or a null node, the number is -1 and the matrix 0.
  struct Case {
    uint32_t node, variant;
    int32_t part;
  } cases[] = {{group, 0, 7}, {joint, 0, 1}, {joint, 1, 1}, {joint, 256, 2},
               {joint, 512, 3}, {top, 256, 7}, {loose, 0, -1}, {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "node 0x" << std::hex << c.node << " variant " << c.variant);
    EXPECT_EQ(Call(tb::slots::ModelFindPartNumber, {c.node, c.variant}).s32(), c.part);
    EXPECT_EQ(Call(tb::slots::ModelPartMatrix, {kModel, c.node, c.variant}).u32(),
              c.part < 0 ? 0 : Part(c.part));
  }
  // The first node is never the answer of the search by number.
  EXPECT_EQ(Call(tb::slots::ModelFindNodeByPart, {kModel, 7}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::ModelFindNodeByPart, {kModel, 1}).u32(), joint);
  EXPECT_EQ(Call(tb::slots::ModelFindNodeByPart, {kModel, 2}).u32(), 0u) << "second parts are not searched";
}

TEST_F(PartMatricesTest, RootMatrixAndItsAnswers) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  WritePositioned(base(), root, 2);
  Finish(tree, 3);
  WriteMatrix(Part(2), Translation({3, 0, 4}));
  EXPECT_EQ(Call(tb::slots::ModelRootMatrix, {kModel}).u32(), Part(2));
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelRootNegatedZ, {kModel}).f32(), -4.0f);
  WriteF32(State(root) + 20, 1.25f);
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelRootStateValue, {kModel}).f32(), 1.25f);
  WriteF32(kModel + 20, 2.0f);
  WriteF32(kHeader + 16, 1.5f);
  // The model's own scale times the header's: 2 x 1.5.
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelEffectiveScale, {kModel}).f32(), 3.0f);

  // The eye direction: toward the origin, divided by the scale.
  constexpr uint32_t kOut = 0x82ED0000;
  // The root is 5 away from the origin, so the direction is (-0.6, 0, -0.8). Halving it shows that
  // the model's scale of 2 divides it, not the effective scale of 3.
  Call(tb::slots::ModelEyeDirection, {kModel, kOut});
  ExpectVec3Near(ReadVec3(kOut), {-0.3f, 0, -0.4f}, 1e-6f);
  // At the origin there is no direction to normalize, and the answer falls back to the z axis,
  // still divided by the scale: 1 / 2.
  WriteMatrix(Part(2), Translation({0, 0, 0}));
  Call(tb::slots::ModelEyeDirection, {kModel, kOut});
  ExpectVec3Near(ReadVec3(kOut), {0, 0, 0.5f}, 0);

  // A first node of kind 4 has no matrix; one of kind 2 no root angle.
  NodeTreeBuilder other(base(), kNodes);
  other.Add(4);
  Finish(other, 3);
  EXPECT_EQ(Call(tb::slots::ModelRootMatrix, {kModel}).u32(), 0u);
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelRootNegatedZ, {kModel}).f32(), 0.0f);
  Call(tb::slots::ModelEyeDirection, {kModel, kOut});
  ExpectVec3Near(ReadVec3(kOut), {0, 0, 0.5f}, 0);
  NodeTreeBuilder joint(base(), kNodes);
  WritePositioned(base(), joint.Add(2), 0);
  Finish(joint, 1);
  // Zero, whatever the caller left in the float result register.
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelRootStateValue, {kModel}, {7.5}).f32(), 0.0f);
}

TEST_F(PartMatricesTest, MovingTheRootCarriesItsKeyPointsInTheGroundPlane) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  Finish(tree, 1);
  const uint32_t s = State(root);
  // The loop fills the key points and also the heading at 48 that lies between two of them, so a
  // move that touched it would show.
  for (uint32_t at = 36; at <= 84; at += 4) WriteF32(s + at, 1.0f);
  constexpr uint32_t kIn = 0x82ED0000, kOut = 0x82ED0010;
  WriteVec3(kIn, {10, 5, -4});
  Call(tb::slots::ModelSetRootPosition, {kModel, kIn});
  ExpectVec3Near(ReadVec3(s + 8), {10, 5, -4}, 0);
  // The root moved by (10, 5, -4). Each key point follows in x and z, 1 + 10 and 1 - 4, but keeps
  // its height of 1.
  for (uint32_t key : {36u, 52u, 64u, 76u}) {
    SCOPED_TRACE(key);
    ExpectVec3Near(ReadVec3(s + key), {11, 1, -3}, 0);
  }
  EXPECT_FLOAT_EQ(ReadF32(s + 48), 1.0f) << "headings are not positions";
  Call(tb::slots::ModelGetRootPosition, {kModel, kOut});
  ExpectVec3Near(ReadVec3(kOut), {10, 5, -4}, 0);

  // Joints and part nodes move in the shared data; other kinds read zeros.
  NodeTreeBuilder parts(base(), kNodes);
  const uint32_t part = parts.Add(21);
  const uint32_t group = parts.Add(4, part);
  Finish(parts, 1);
  Call(tb::slots::ModelSetNodePosition, {kModel, part, kIn});
  ExpectVec3Near(ReadVec3(Data(part)), {10, 5, -4}, 0);
  // The sevens make sure that the zeros are really written and not just left over.
  WriteVec3(kOut, {7, 7, 7});
  Call(tb::slots::ModelRootPosition, {kModel, group, kOut});
  ExpectVec3Near(ReadVec3(kOut), {0, 0, 0}, 0);
  // Joints and hinges are read where part nodes are.
  for (uint32_t kind : {2u, 3u, 21u}) {
    SCOPED_TRACE(kind);
    NodeTreeBuilder more(base(), kNodes + 0x10000);
    const uint32_t node = more.Add(kind);
    // The x value is the kind itself, so each pass expects a different position.
    WriteVec3(Data(node), {float(kind), -2, 6});
    WriteVec3(kOut, {7, 7, 7});
    Call(tb::slots::ModelRootPosition, {kModel, node, kOut});
    ExpectVec3Near(ReadVec3(kOut), {float(kind), -2, 6}, 0);
  }
}

TEST_F(PartMatricesTest, RootAngleTurnsTheKeyHeadingsByTheSameAmount) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  Finish(tree, 1);
  const uint32_t s = State(root);
  WriteF32(s + 20, 0.9f * kTwoPi);
  WriteF32(s + 48, 0.85f * kTwoPi);
  WriteF32(s + 32, 0.3f * kTwoPi);
  // From 0.9 to 0.1 of a turn is 0.2 forward through zero. The heading at 0.85 reaches 1.05 and is
  // brought back to 0.05; the one at 0.3 ends at 0.5.
  Call(tb::slots::ModelSetRootAngle, {kModel}, {0.1f * kTwoPi});
  EXPECT_FLOAT_EQ(ReadF32(s + 20), 0.1f * kTwoPi);
  EXPECT_NEAR(ReadF32(s + 48), 0.05f * kTwoPi, 1e-5f);  // wrapped once
  EXPECT_NEAR(ReadF32(s + 32), 0.5f * kTwoPi, 1e-5f);
}

TEST_F(PartMatricesTest, PartNodeIsATranslationInItsParentsFrame) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t top = tree.Add(21);
  WritePositioned(base(), top, 0, 1, 2, 3);
  const uint32_t group = tree.Add(4, top);
  const uint32_t tip = tree.Add(21, group);
  WritePositioned(base(), tip, 1, 0, 0, 5);
  Finish(tree, 2);
  Call(tb::slots::ModelPartNodeStep, {kContext, kModel, top});
  ExpectMatrixNear(ReadMatrix(Part(0)), Translation({1, 2, 3}), 0);
  // A turned parent makes the order of the product matter: the tip's offset must be turned along
  // with it. Under a plain translation both orders would give the same matrix. The tip finds this
  // parent through the group, which has no matrix.
  WriteMatrix(Part(0), RotY(kPi / 2, {1, 2, 3}));
  Call(tb::slots::ModelPartNodeStep, {kContext, kModel, tip});
  ExpectMatrixNear(ReadMatrix(Part(1)), Mul(Translation({0, 0, 5}), RotY(kPi / 2, {1, 2, 3})), 1e-5f);
}

TEST_F(PartMatricesTest, ViewIndexGoesToTheCurrentPlayer) {
  constexpr uint32_t kPlayer = 0x82ED0000;
  // The word holds the address of the player's record, and the index is stored inside that record.
  WriteU32(tb::kCurrentPlayerWord, kPlayer);
  Call(tb::slots::SetCurrentPlayerViewIndex, {3});
  EXPECT_EQ(ReadU32(kPlayer + 4420), 3u);
}

}  // namespace
