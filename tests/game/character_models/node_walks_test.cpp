/*
 * Tests the walks over a model's node tree: the pass that gives parts their matrices, the refresh
 * of the selector nodes, the draw walk and the searches along the tree. One fixture builds an
 * animated tree and compares the resulting matrices; the other often puts doubles in place of the
 * step functions and compares which nodes they were handed, and in what order. A selector's choice
 * is kept in the model's state while the links it sets are in the shared nodes, so tests write one
 * and check what a walk makes of the other. Nodes are linked first, then the header is filled, and
 * only then is state written.
 */
#include <numbers>
#include <vector>

#include "characters/characters.h"
#include "game/character_models/model_matrix_bench.h"

namespace {

using namespace tb::test;

constexpr float kPiF = std::numbers::pi_v<float>;

// One tree holds a root, a three-part joint, a hinge, a part node, a view selector and a switch
// with a hidden part, so a single pass has to carry each parent's matrix down to the next node.
class MatrixPassTest : public ModelMatrixBench {
 protected:
  static constexpr uint32_t kAnim = 0x82ED0000;
  static constexpr uint32_t kRecords = 0x82ED0100;  // 12-byte key frame records
  static constexpr uint32_t kPass = 0x82ED0800;
  static constexpr uint32_t kHidden = 0x82E70000;

  uint32_t root_, joint_, hinge_, tip_, eye_, hidden_;

  // root (part 0) > joint (1, 2, 3) > hinge (4) > tip (5) > eye; root >
  // switch, off for positive scales, over a part node (6).
  void SetUp() override {
    ModelMatrixBench::SetUp();
    NodeTreeBuilder tree(base(), kNodes);
    root_ = tree.Add(1);
    WritePositioned(base(), root_, 0);
    joint_ = tree.Add(2, root_);
    WritePositioned(base(), joint_, 1, 0, 1, 0, 2, 3);
    SetJointFlags(base(), joint_, 0x300);
    hinge_ = tree.Add(3, joint_);
    WritePositioned(base(), hinge_, 4, 0, 0, 2);
    WriteU16(Data(hinge_) + 12, 1);
    tip_ = tree.Add(21, hinge_);
    WritePositioned(base(), tip_, 5, 0.5f, 0, 0);
    eye_ = tree.Add(7, tip_);
    WriteViewFrames(eye_);
    WriteViewCells();
    const uint32_t sw = tree.Add(8, root_);
    // The signs -1 and 1 turn the switch on for a negative scale only, so part 6 stays unwritten
    // while the model's scale is positive.
    WriteF32(Data(sw) + 0, -1);
    WriteF32(Data(sw) + 4, 1);
    // A second builder keeps the hidden node out of the main tree's own lists. It hangs only from
    // the switch's data, with its parent link set by hand, so a walk can reach it only once the
    // switch has linked it.
    NodeTreeBuilder below(base(), kHidden);
    hidden_ = below.Add(21);
    WritePositioned(base(), hidden_, 6);
    WriteU32(Data(sw) + 8, hidden_);
    WriteU32(hidden_ + 8, sw);
    // Finish comes after the linking and before the root position, because the position is kept in
    // the state that the fill sets up.
    Finish(tree, 7);
    WriteVec3(State(root_) + 8, {1, 2, 3});

    // Joint 0 reads channels 0..2, joint 1 channel 1; key frame k has the
    // angle 0x2000 x k in its second field.
    WriteJoint(0, 0);
    WriteJoint(1, 1);
    WriteU32(kAnim + 0, kRecords);
    WriteU8(kAnim + 6, 16);
    // The record size counts bits: six 16-bit fields make 96, which puts key frame 1 at kRecords +
    // 12.
    WriteU16(kAnim + 14, 12 * 8);
    for (uint32_t k = 0; k < 4; ++k) WriteU16(kRecords + 12 * k + 2, uint16_t(0x2000 * k));
    WriteU32(kModel + 32, kAnim);
    // Key frames A and B are 1 and 2, with the model halfway between them. A full turn is 65536,
    // so 0x2000 is pi/4; the two keys read pi/4 and pi/2, and the blend is 3pi/8.
    WriteU16(kModel + 48, 1);
    WriteU16(kModel + 50, 2);
    WriteF32(kModel + 44, 0.5f);
  }
};

TEST_F(MatrixPassTest, JointPassWritesEveryPartUnderItsParent) {
  InstallFunctionTable();
  WriteU32(tb::kJointMatrixHook, tb::slots::CharacterPartCallback.guest_address());
  auto& hook = Double(tb::slots::CharacterPartCallback);
  WriteU32(tb::kMatrixPassRecord, kPass);
  // Two different markers tell the record's words apart: the pass has to move the second word to
  // offset 8 and clear the first.
  WriteU32(kPass + 0, 0x5555);
  WriteU32(kPass + 4, 0x1234);
  Call(tb::slots::AnimUpdateMatrices, {kContext, kModel});

  EXPECT_EQ(ReadU32(kModel + 52), kRecords + 12);
  EXPECT_EQ(ReadU32(kModel + 56), kRecords + 24);
  EXPECT_EQ(ReadU32(kModel + 12), kParts);
  // The context's pointer moves on by one 64-byte matrix for each of the seven parts, so the next
  // model starts right behind this one.
  EXPECT_EQ(ReadU32(kContext + 16), kParts + 7 * 64);
  EXPECT_EQ(ReadU32(kPass + 8), 0x1234u);
  EXPECT_EQ(ReadU32(kPass + 0), 0u);

  const float a = 3 * kPiF / 8;  // halfway between key frames 1 and 2
  const Mat4 root = Translation({1, 2, 3});
  const Mat4 joint = Mul(RotY(a, {0, 1, 0}), root);
  const Mat4 hinge = Mul(RotY(a, {0, 0, 2}), joint);
  ExpectMatrixNear(ReadMatrix(Part(0)), root, 1e-5f);
  ExpectMatrixNear(ReadMatrix(Part(1)), joint, 1e-4f);
  // The joint's second part takes half the angle, 3pi/16, at the same offset, so it lies between
  // the parent's direction and the fully turned first part.
  ExpectMatrixNear(ReadMatrix(Part(2)), Mul(RotY(a / 2, {0, 1, 0}), root), 1e-4f);
  // The third part also turns by half the angle, but has its third row stretched by an amount that
  // depends on that half angle. The offset goes in afterwards as the translation row, unstretched.
  Mat4 bend = ScaleRow2(RotY(a / 2), Stretch(a / 2));
  bend[3] = {0, 1, 0, 1};
  ExpectMatrixNear(ReadMatrix(Part(3)), Mul(bend, root), 1e-4f);
  ExpectMatrixNear(ReadMatrix(Part(4)), hinge, 1e-4f);
  const Mat4 tip = Mul(Translation({0.5f, 0, 0}), hinge);
  ExpectMatrixNear(ReadMatrix(Part(5)), tip, 1e-4f);
  // The eye measures the view in the tip's axes, the viewer toward -(1, 2, 3).
  const float n = std::sqrt(14.0f);
  EXPECT_EQ(ReadU32(State(eye_)), ViewFrame(tip, {-1 / n, -2 / n, -3 / n}));
  EXPECT_TRUE(Untouched(Part(6))) << "the switch is off for a positive scale";
  // The hook runs once for the whole tree and gets the joint's first matrix as its second
  // argument; the hinge does not call it.
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(hook.last().r[1]), Part(1));

  // Negative scale turns the switch on; on a key frame B is left alone.
  WriteF32(kModel + 20, -1.0f);
  WriteF32(kModel + 44, 0.0f);
  // Index 3 would put key B at kRecords + 36. With a fraction of 0 nothing is blended, so the
  // pointer must still show the earlier kRecords + 24.
  WriteU16(kModel + 50, 3);
  // The first pass moved the context past this model's block. Without the reset the second pass
  // would write seven matrices further on, and Part(6) would look untouched although the switch is
  // on.
  WriteU32(kContext + 16, kParts);
  Call(tb::slots::AnimUpdateMatrices, {kContext, kModel});
  EXPECT_EQ(ReadU32(kModel + 56), kRecords + 24);
  EXPECT_FALSE(Untouched(Part(6)));
}

TEST_F(MatrixPassTest, ModelWithoutAnimationStillGetsItsMatrices) {
  WriteU32(kModel + 32, 0);
  // A marker no key frame address matches: it survives only if the pass skips the key frame lookup
  // for a model without animation. The pass record below is tested the same way.
  WriteU32(kModel + 52, 0xABCD);
  WriteU32(tb::kMatrixPassRecord, kPass);
  WriteU32(kPass + 0, 0x5555);
  // With no angles the offsets simply add up: root (1, 2, 3), joint (0, 1, 0) and hinge (0, 0, 2)
  // give (1, 3, 5).
  Call(tb::slots::AnimUpdateMatrices, {kContext, kModel});
  EXPECT_EQ(ReadU32(kModel + 52), 0xABCDu);
  EXPECT_EQ(ReadU32(kPass + 0), 0x5555u);
  // The rest pose: every joint at its offset.
  ExpectMatrixNear(ReadMatrix(Part(4)), Translation({1, 3, 5}), 1e-5f);
}

TEST_F(MatrixPassTest, EachModelTakesTheNextBlockOfTheContext) {
  constexpr uint32_t kSecond = 0x82E91000, kSecondHeader = 0x82E81000;
  // The header's part count sets the size of a block, not the number of nodes. Three parts take
  // 192 bytes and the second model's five take 320, which together make the 512 checked below.
  WriteU16(kHeader + 14, 3);
  WriteModelHeader(base(), kSecondHeader, hidden_, 5);
  WriteU32(kSecond + 8, kSecondHeader);
  WriteF32(kSecond + 20, 1.0f);
  Call(tb::slots::ModelTakePartMatrices, {kContext, kModel});
  Call(tb::slots::ModelTakePartMatrices, {kContext, kSecond});
  EXPECT_EQ(ReadU32(kContext + 16), kParts + 512);
  EXPECT_EQ(ReadU32(kSecond + 12), ReadU32(kModel + 12) + 192);
  // The second model's part 6 lies past its five: not written.
  EXPECT_TRUE(Untouched(kParts + 192 + 6 * 64));
}

class SelectorWalkTest : public ModelMatrixBench {
 protected:
  std::vector<uint32_t> visited_;
  void Record(rex::GuestFunctionSlot& slot) {
    Double(slot, [this](tb::PPCContext& c, uint8_t*) { visited_.push_back(c.r4.u32); });
  }
};

TEST_F(SelectorWalkTest, RefreshWalksRunTheSelectorStepsTheyReach) {
  // group > joint > sw1; group > sw2 > toggle > eye; group > order;
  // after (a later top node, a switch).
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t group = tree.Add(4);
  const uint32_t joint = tree.Add(2, group);
  const uint32_t sw1 = tree.Add(8, joint);
  const uint32_t sw2 = tree.Add(8, group);
  const uint32_t toggle = tree.Add(18, sw2);
  const uint32_t eye = tree.Add(7, toggle);
  const uint32_t order = tree.Add(9, group);
  const uint32_t mount = tree.Add(23, group);
  const uint32_t after = tree.Add(8);
  WriteModelHeader(base(), kHeader, tree.first(), 0, kJointMap);
  for (rex::GuestFunctionSlot* slot : SlotList{
           &tb::slots::ModelScaleSignSwitchStep, &tb::slots::ModelOrderNodeStep, &tb::slots::ModelViewSelectStep,
           &tb::slots::NodeStateByKind6316, &tb::slots::NodeStateByKind4031})
    Record(*slot);

  Call(tb::slots::ModelRefreshSubtreeSelectors, {kModel, group});
  // The toggle's own step is not run in this walk, yet the eye below it is still reached. The full
  // refresh that follows does run it, and also goes below the joint to sw1.
  EXPECT_EQ(visited_, (std::vector<uint32_t>{sw2, eye, order, mount}))
      << "below a joint nothing is refreshed, and the walk stays below the start";
  visited_.clear();
  Call(tb::slots::ModelRefreshSelectors, {kModel});
  EXPECT_EQ(visited_, (std::vector<uint32_t>{sw1, sw2, toggle, eye, order, mount, after}));

  // The matrix pass hands each node to its kind's step: the selectors as
  // the refresh does, the joint to the bone step with the context and model.
  visited_.clear();
  std::vector<uint32_t> bones;
  Double(tb::slots::ModelBoneStep, [&](tb::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kContext);
    EXPECT_EQ(c.r4.u32, kModel);
    bones.push_back(c.r5.u32);
  });
  Call(tb::slots::ModelUpdateNodeTree, {kContext, kModel});
  EXPECT_EQ(visited_, (std::vector<uint32_t>{sw1, sw2, toggle, eye, order, mount, after}));
  EXPECT_EQ(bones, (std::vector<uint32_t>{joint}));

  // The draw walk: the switches' own step, the order node's lists in the
  // order its state chose, the toggle and the mount.
  visited_.clear();
  Record(tb::slots::NodeStateByKind412);
  std::vector<std::pair<uint32_t, uint32_t>> lists;
  Double(tb::slots::ModelOrderChildLists,
         [&](tb::PPCContext& c, uint8_t*) { lists.emplace_back(c.r3.u32, c.r4.u32); });
  // No real choice has the value 0x77, so seeing it arrive at the child lists shows that the draw
  // walk passes on the stored state instead of testing the plane again.
  WriteU32(State(order), 0x77);
  Call(tb::slots::ModelWalkNodes, {kContext, kModel});
  // Neither the eye nor the order node's step appears: both chose during the matrix pass or the
  // refresh, and drawing uses what they stored.
  EXPECT_EQ(visited_, (std::vector<uint32_t>{sw1, sw2, toggle, mount, after}));
  EXPECT_EQ(lists, (std::vector<std::pair<uint32_t, uint32_t>>{{order, 0x77}}));

  // The group is of kind 4 but is also the first node, which the search skips, so the answer is 0.
  // For kind 8 the deeper sw1 wins over sw2, because the search goes depth first.
  EXPECT_EQ(Call(tb::slots::ModelFirstNodeOfKind, {kModel, 4}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::ModelFirstNodeOfKind, {kModel, 8}).u32(), sw1);
  EXPECT_EQ(Call(tb::slots::ModelFirstNodeOfKind, {kModel, 7}).u32(), eye);
}

TEST_F(SelectorWalkTest, MatrixPassFollowsTogglesAndRelinksSubModels) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t top = tree.Add(21);
  WritePositioned(base(), top, 0, 1, 2, 3);
  const uint32_t toggle = tree.Add(18, top);
  const uint32_t mount = tree.Add(23, top);
  const uint32_t hidden = NodeTreeBuilder(base(), kNodes + 0x10000).Add(21);
  WritePositioned(base(), hidden, 1);
  WriteU32(hidden + 8, toggle);
  WriteU32(Data(toggle), hidden);
  Finish(tree, 3);
  NodeTreeBuilder sub(base(), kNodes + 0x20000);
  const uint32_t head = sub.Add(21);
  WritePositioned(base(), head, 2, 0, 0, 7);
  constexpr uint32_t kSubHeader = 0x82E81000;
  WriteModelHeader(base(), kSubHeader, sub.first());
  Call(tb::slots::ModelAttachSubModel, {kModel, kHeader, mount, kSubHeader});
  // Another copy's walk left the shared links its own way.
  WriteU32(mount + 20, 0);
  // A toggle's state of 0 means off, so the list in its data must be left out of the pass and part
  // 1 gets no matrix.
  WriteU32(State(toggle), 0);
  Call(tb::slots::ModelTakePartMatrices, {kContext, kModel});
  EXPECT_TRUE(Untouched(Part(1)));
  // The pass has put the sub-model's head back as the mount's child. Its part then lands under the
  // top node: (1, 2, 3) plus (0, 0, 7) is (1, 2, 10).
  EXPECT_EQ(ReadU32(mount + 20), head);
  ExpectMatrixNear(ReadMatrix(Part(2)), Translation({1, 2, 10}), 0);
}

TEST_F(SelectorWalkTest, DrawWalkHidesWhatASwitchStoredOff) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t sw = tree.Add(8);
  const uint32_t lit = tree.Add(12);
  NodeTreeBuilder below(base(), kNodes + 0x10000);
  const uint32_t under = below.Add(12);
  WriteU32(Data(sw) + 8, under);
  WriteU32(under + 8, sw);
  Finish(tree, 0);
  auto& draw = Double(tb::slots::DrawModelNodeKind12);
  Call(tb::slots::ModelWalkNodes, {kContext, kModel});  // the fill left the switch off
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(draw.last().r[0], kContext);
  EXPECT_EQ(draw.last().r[1], kModel);
  EXPECT_EQ(draw.last().r[2], lit);
  WriteU32(State(sw), 1);
  Call(tb::slots::ModelWalkNodes, {kContext, kModel});
  // The second walk adds two draws to the first one's single draw: the node under the switch, then
  // the lit one, since a node's children come before its next sibling.
  ASSERT_EQ(draw.count(), 3u);
  EXPECT_EQ(draw.calls[1].r[2], under);

  // A toggle stored off hides its list the same way.
  NodeTreeBuilder toggled(base(), kNodes);
  const uint32_t toggle = toggled.Add(18);
  const uint32_t shown = NodeTreeBuilder(base(), kNodes + 0x20000).Add(12);
  WriteU32(shown + 8, toggle);
  WriteU32(Data(toggle), shown);
  Finish(toggled, 0);
  // Nothing wrote the toggle's state yet, and its list is drawn: the fill leaves a toggle on,
  // where it leaves a switch off.
  Call(tb::slots::ModelWalkNodes, {kContext, kModel});
  EXPECT_EQ(draw.count(), 4u);
  WriteU32(State(toggle), 0);
  Call(tb::slots::ModelWalkNodes, {kContext, kModel});
  EXPECT_EQ(draw.count(), 4u);
}

TEST_F(SelectorWalkTest, OrderNodeTestsTheViewOriginAgainstItsPlane) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t part = tree.Add(21);
  WritePositioned(base(), part, 0);
  const uint32_t order = tree.Add(9, part);
  NodeTreeBuilder lists(base(), kNodes + 0x10000);
  const uint32_t a = lists.Add(4), b = lists.Add(4, 0);
  WriteU32(a + 12, 0);  // two one-node lists
  WriteU32(b + 16, 0);
  const uint32_t data = Data(order);
  WriteU32(data + 24, a);
  WriteU32(data + 28, b);
  WriteVec3(data + 12, {0, 0, 1});
  Finish(tree, 1);
  WriteMatrix(Part(0), Translation({0, 0, 0}));
  // The viewer is the origin. The state is 1 when the point times the vector is below zero, which
  // puts the viewer on the side the vector points to. With z = -5 that gives 1 and list a; at
  // exactly 0 the viewer lies in the plane and list b is taken.
  struct Case {
    float z;
    uint16_t axis;
    float factor;
    uint32_t state;
  } cases[] = {{5, 0, 0, 0}, {-5, 0, 0, 1}, {0, 0, 0, 0}, {5, 0x300, -1, 1}, {5, 0x300, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << " axis " << c.axis);
    WriteVec3(data, {0, 0, c.z});
    WriteU16(data + 32, c.axis);
    // Offset 20 is the vector's z value, and it is also the factor of axis 0x300. Without an axis
    // it has to be 1 for the plane to face along z.
    if (c.axis) WriteF32(data + 20, c.factor);
    else WriteF32(data + 20, 1);
    Call(tb::slots::ModelOrderNodeStep, {kModel, order});
    EXPECT_EQ(ReadU32(State(order)), c.state);
    EXPECT_EQ(ReadU32(order + 20), c.state ? a : b);
  }
  // An axis takes its one row: the vector's other values count only without one.
  WriteVec3(data + 12, {1, 0, 1});
  WriteVec3(data, {-10, 0, 5});
  // With axis 0x300 only z counts: 5 x 1 is positive, state 0. Without an axis the sum is -10 + 5
  // = -5, state 1.
  for (auto [axis, state] : {std::pair<uint16_t, uint32_t>{0x300, 0}, {0, 1}}) {
    WriteU16(data + 32, axis);
    Call(tb::slots::ModelOrderNodeStep, {kModel, order});
    EXPECT_EQ(ReadU32(State(order)), state) << axis;
  }
  // Each axis takes its own row of the part's matrix and its own factor
  // (1, 2 and 1 here, the vector's): a scale of 2, 3 and 4 tells the rows
  // apart, two points each row's side.
  tb::test::Mat4 scale{};
  scale[0][0] = 2;
  scale[1][1] = 3;
  scale[2][2] = 4;
  scale[3][3] = 1;
  WriteMatrix(Part(0), scale);
  WriteVec3(data + 12, {1, 2, 1});
  // For the first point x and z are negative and y positive, so axes 0x100, 0x200 and 0x300 give
  // 1, 0 and 1. Axis 0x400 gives 0 for both points, which no single row would do.
  const struct {
    V3 point;
    uint16_t axis;
    uint32_t state;
  } rows[] = {{{-10, 3, -5}, 0, 1},     {{-10, 3, -5}, 0x100, 1}, {{-10, 3, -5}, 0x200, 0},
              {{-10, 3, -5}, 0x300, 1}, {{-10, 3, -5}, 0x400, 0}, {{10, -3, -5}, 0, 1},
              {{10, -3, -5}, 0x100, 0}, {{10, -3, -5}, 0x200, 1}, {{10, -3, -5}, 0x300, 1},
              {{10, -3, -5}, 0x400, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "x " << r.point[0] << " axis " << r.axis);
    WriteVec3(data, r.point);
    WriteU16(data + 32, r.axis);
    // Neither answer is 7, so a step that stored nothing would show.
    WriteU32(State(order), 7);
    Call(tb::slots::ModelOrderNodeStep, {kModel, order});
    EXPECT_EQ(ReadU32(State(order)), r.state);
  }
  WriteMatrix(Part(0), Translation({0, 0, 0}));

  // Without a part matrix above it the node keeps its last choice.
  WriteU16(Data(part) + 12, 0xFFFF);
  WriteU32(State(order), 1);
  WriteVec3(data, {0, 0, 5});
  WriteU16(data + 32, 0);
  Call(tb::slots::ModelOrderNodeStep, {kModel, order});
  EXPECT_EQ(ReadU32(State(order)), 1u);
  // The last row above left list b linked. Finding a here shows that the step still links the list
  // of the stored choice when it cannot test the plane.
  EXPECT_EQ(ReadU32(order + 20), a);
}

TEST_F(SelectorWalkTest, ScaledLengthComesFromTheNearestNodeThatHasOne) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t group = tree.Add(4);
  const uint32_t joint = tree.Add(2, group);
  const uint32_t eye = tree.Add(7, joint);
  WriteF32(Data(joint) + 24, 3.0f);
  WriteF32(kModel + 20, 2.0f);
  // The eye has no length of its own, so the search climbs to the joint: 3 times the model's scale
  // of 2. From the group upward no node has one, and the answer is 0.
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelNodeScaledLength, {kModel, eye}).f32(), 6.0f);
  EXPECT_FLOAT_EQ(Call(tb::slots::ModelNodeScaledLength, {kModel, group}).f32(), 0.0f);

  // Each kind keeps its length at its own offset: data words 1 to 18 hold
  // their offset plus one, so a neighbouring word shows.
  const std::pair<uint32_t, uint32_t> kinds[] = {{1, 8},   {2, 24},  {3, 24},  {12, 24}, {15, 24},
                                                 {11, 64}, {13, 20}, {16, 20}, {14, 12}, {21, 16}};
  for (const auto& [kind, offset] : kinds) {
    SCOPED_TRACE(kind);
    NodeTreeBuilder own(base(), kNodes + 0x10000);
    const uint32_t holder = own.Add(kind);
    const uint32_t below = own.Add(4, holder);
    // Kind 21 reads offset 16, which holds 17, and gives 34 after scaling; its neighbour at 20
    // would give 42.
    for (uint32_t at = 0; at < 72; at += 4) WriteF32(Data(holder) + at, float(at + 1));
    EXPECT_FLOAT_EQ(Call(tb::slots::ModelNodeScaledLength, {kModel, below}).f32(), 2.0f * float(offset + 1));
  }
}

}  // namespace
