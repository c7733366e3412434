#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "game/character_models/model_builders.h"
#include "support/guest_bench.h"

namespace {

using namespace tb::test;

class ModelNodesTest : public GuestBench {
 protected:
  static constexpr uint32_t kNodes = 0x82E00000;
  static constexpr uint32_t kSubNodes = 0x82E40000;
  static constexpr uint32_t kHeader = 0x82E80000;
  static constexpr uint32_t kSubHeader = 0x82E80100;
  static constexpr uint32_t kRecord = 0x82E90000;
  static constexpr uint32_t kBuffer = 0x82EA0000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConstA80, 0.0f);
    WriteU32(kRecord + 16, kBuffer);
    WriteU16(kRecord + 2, 40);
  }
  uint32_t Data(uint32_t node) { return NodeTreeBuilder::Data(base(), node); }
  uint32_t State(uint32_t node) { return Call(tb::slots::ModelNodeState, {kRecord, node}).u32(); }
  uint32_t Child(uint32_t node) { return ReadU32(node + 20); }
};

TEST_F(ModelNodesTest, LayoutGivesEachStatefulKindItsWords) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  const uint32_t joint = tree.Add(2, root);
  const uint32_t eye = tree.Add(7, joint);
  const uint32_t mount = tree.Add(23, root);
  const uint32_t after = tree.Add(12);  // a following top node is laid out too
  WriteModelHeader(base(), kHeader, tree.first());
  EXPECT_EQ(Call(tb::slots::ModelPrepareStates, {kHeader}).u32(), 28u);
  EXPECT_EQ(ReadU16(kHeader + 20), 28);
  EXPECT_EQ(ReadU16(Data(root) + 12), 0);
  EXPECT_EQ(ReadU16(Data(eye) + 426), 24);
  EXPECT_EQ(ReadU16(Data(mount) + 0), 25);
  EXPECT_EQ(ReadU16(Data(after) + 28), 27);
  // States by offset; a kind without state gets the area itself.
  EXPECT_EQ(State(root), kBuffer);
  EXPECT_EQ(State(joint), kBuffer);
  EXPECT_EQ(State(eye), kBuffer + 4 * 24);
  EXPECT_EQ(State(mount), kBuffer + 4 * 25);
}

// Each stateful kind reads its state's place from its own field of its data
// (every halfword there holds its own place, so a neighbour's shows); the
// other kinds get the area itself.
TEST_F(ModelNodesTest, EachKindReadsItsStatePlaceFromItsOwnField) {
  const std::pair<uint32_t, int32_t> kinds[] = {{1, 12}, {8, 12},  {7, 426}, {9, 34}, {11, 68}, {12, 28},
                                                {18, 4}, {23, 0},  {24, 26}, {2, -1}, {21, -1}, {4, -1}};
  for (const auto& [kind, field] : kinds) {
    NodeTreeBuilder tree(base(), kNodes);
    const uint32_t node = tree.Add(kind);
    for (uint32_t at = 0; at < NodeTreeBuilder::kDataSize; at += 2) WriteU16(Data(node) + at, uint16_t(at / 2 + 1));
    EXPECT_EQ(State(node), kBuffer + (field < 0 ? 0 : 4 * uint32_t(field / 2 + 1))) << kind;
  }
}

TEST_F(ModelNodesTest, SubModelsKeepTheirStatesInTheirOwnArea) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  const uint32_t mount = tree.Add(23, root);
  WriteModelHeader(base(), kHeader, tree.first());
  Call(tb::slots::ModelPrepareStates, {kHeader});  // 26 words
  NodeTreeBuilder head(base(), kSubNodes);
  const uint32_t group = head.Add(4);
  const uint32_t toggle = head.Add(18, group);
  const uint32_t eye = head.Add(7, toggle);
  WriteU32(Data(toggle), eye);  // the toggle's child list
  WriteModelHeader(base(), kSubHeader, head.first());

  Call(tb::slots::ModelAttachSubModel, {kRecord, kHeader, mount, kSubHeader});
  EXPECT_EQ(ReadU16(kHeader + 20), 28);
  EXPECT_EQ(ReadU32(State(mount)), kSubHeader);
  EXPECT_EQ(ReadU32(State(mount) + 4), kBuffer + 4 * 26);
  EXPECT_EQ(Child(mount), group);
  EXPECT_EQ(ReadU32(group + 8), mount);
  // Two levels below the mount: offsets count from the sub-area.
  EXPECT_EQ(State(eye), kBuffer + 4 * 27);
  EXPECT_EQ(State(toggle), kBuffer + 4 * 26);

  // Default fill of the sub-model: the toggle shows its children.
  Call(tb::slots::ModelInitNodeStates, {kRecord, head.first()});
  EXPECT_EQ(ReadU32(kBuffer + 4 * 26), 1u);
  EXPECT_EQ(Child(toggle), eye);
  WriteU32(kBuffer + 4 * 26, 0);
  Call(tb::slots::NodeStateByKind6316, {kRecord, toggle});
  EXPECT_EQ(Child(toggle), 0u);

  // The mount's step hangs the attached sub-model below it again.
  WriteU32(group + 8, 0);
  Call(tb::slots::NodeStateByKind4031, {kRecord, mount});
  EXPECT_EQ(Child(mount), group);
  EXPECT_EQ(ReadU32(group + 8), mount);
}

TEST_F(ModelNodesTest, AttachRefusesASubModelBeyondTheRecordsBuffer) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  const uint32_t mount = tree.Add(23, root);
  WriteModelHeader(base(), kHeader, tree.first());
  Call(tb::slots::ModelPrepareStates, {kHeader});  // 26 words
  NodeTreeBuilder head(base(), kSubNodes);
  const uint32_t head_root = head.Add(1);  // 24 more: 50 words in a 40-word buffer
  const uint32_t head_other = head.Add(7);
  WriteModelHeader(base(), kSubHeader, head.first());
  const uint32_t parent_before = ReadU32(head_root + 8);
  WriteU32(kBuffer + 4 * 24, 0x12345678);
  LogCapture log;
  Call(tb::slots::ModelAttachSubModel, {kRecord, kHeader, mount, kSubHeader});
  EXPECT_TRUE(log.Contains("not attached"));
  EXPECT_EQ(ReadU16(kHeader + 20), 26);
  EXPECT_EQ(Child(mount), 0u);
  EXPECT_EQ(ReadU32(kBuffer + 4 * 24), 0x12345678u) << "mount state untouched";
  EXPECT_EQ(ReadU32(head_root + 8), parent_before) << "the head's nodes are not relinked";
  EXPECT_EQ(ReadU32(head_other + 8), 0u);
  // Nothing linked: the step leaves the mount empty.
  Call(tb::slots::NodeStateByKind4031, {kRecord, mount});
  EXPECT_EQ(Child(mount), 0u);
}

TEST_F(ModelNodesTest, AttachRefusesAMountTheLayoutNeverReached) {
  // The ordering node's child lists are empty, so the layout unlinks the
  // mount below it before visiting it: the body uses 1 word and the mount
  // has none of its own (offset 0, the ordering node's word).
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t order = tree.Add(9);
  const uint32_t mount = tree.Add(23, order);
  WriteModelHeader(base(), kHeader, tree.first());
  ASSERT_EQ(Call(tb::slots::ModelPrepareStates, {kHeader}).u32(), 1u);
  NodeTreeBuilder head(base(), kSubNodes);
  const uint32_t eye = head.Add(7);
  WriteModelHeader(base(), kSubHeader, head.first());
  WriteU32(kBuffer, 0x12345678);
  LogCapture log;
  Call(tb::slots::ModelAttachSubModel, {kRecord, kHeader, mount, kSubHeader});
  EXPECT_TRUE(log.Contains("the mount has no words of its own"));
  EXPECT_EQ(ReadU16(kHeader + 20), 1);
  EXPECT_EQ(ReadU32(kBuffer), 0x12345678u);
  EXPECT_EQ(ReadU32(kBuffer + 4), 0u);
  EXPECT_EQ(ReadU32(eye + 8), 0u) << "the head's nodes are not relinked";
}

TEST_F(ModelNodesTest, OrderedChildListsFollowTheSelector) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t order = tree.Add(9);
  NodeTreeBuilder lists(base(), kSubNodes);
  const uint32_t a1 = lists.Add(4), a2 = lists.Add(4);
  NodeTreeBuilder more(base(), kSubNodes + 0x10000);
  const uint32_t b1 = more.Add(4);
  auto set_lists = [&](uint32_t a, uint32_t b) {
    WriteU32(Data(order) + 24, a);
    WriteU32(Data(order) + 28, b);
  };
  auto run = [&](uint32_t sel) { Call(tb::slots::ModelOrderChildLists, {order, sel}); };

  set_lists(0, 0);
  WriteU32(order + 20, 0xDEAD);
  run(1);
  EXPECT_EQ(Child(order), 0u);

  set_lists(a1, 0);
  WriteU32(a1 + 16, 0xBEEF);
  run(0);
  EXPECT_EQ(Child(order), a1);
  EXPECT_EQ(ReadU32(a1 + 16), 0u);

  set_lists(a1, b1);
  run(1);  // A then B
  EXPECT_EQ(Child(order), a1);
  EXPECT_EQ(ReadU32(a2 + 12), b1);
  EXPECT_EQ(ReadU32(b1 + 16), a2);
  EXPECT_EQ(ReadU32(b1 + 12), 0u);
  run(0);  // B then A
  EXPECT_EQ(Child(order), b1);
  EXPECT_EQ(ReadU32(b1 + 12), a1);
  EXPECT_EQ(ReadU32(a2 + 12), 0u);
}

// A scale switch starts over on its own child list, whatever it showed
// before, with its state word cleared.
TEST_F(ModelNodesTest, DefaultFillPutsTheScaleSwitchBackOnItsChildList) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t scale = tree.Add(8);
  const uint32_t near_model = tree.Add(7, scale);
  const uint32_t far_model = tree.Add(7, scale);
  WriteModelHeader(base(), kHeader, tree.first());
  WriteU32(Data(scale) + 8, far_model);
  Call(tb::slots::ModelPrepareStates, {kHeader});
  WriteU32(scale + 20, near_model);
  WriteU32(State(scale), 0xFFFFFFFF);
  Call(tb::slots::ModelInitNodeStates, {kRecord, tree.first()});
  EXPECT_EQ(Child(scale), far_model);
  EXPECT_EQ(ReadU32(State(scale)), 0u);
}

TEST_F(ModelNodesTest, DefaultFillClearsRootStateAndSkipsAnEmptyTree) {
  NodeTreeBuilder tree(base(), kNodes);
  const uint32_t root = tree.Add(1);
  const uint32_t mount = tree.Add(23, root);  // the last kind with a fill
  WriteModelHeader(base(), kHeader, tree.first());
  Call(tb::slots::ModelPrepareStates, {kHeader});
  for (uint32_t i = 0; i < 26; ++i) WriteU32(kBuffer + 4 * i, 0xFFFFFFFF);
  WriteU32(mount + 20, kSubNodes);
  Call(tb::slots::ModelInitNodeStates, {kRecord, 0});
  EXPECT_EQ(ReadU32(kBuffer), 0xFFFFFFFFu);
  Call(tb::slots::ModelInitNodeStates, {kRecord, root});
  EXPECT_EQ(ReadU32(kBuffer), 0x000000FFu);  // bytes 0..2 cleared, byte 3 kept
  for (uint32_t at = 4; at <= 84; at += 4) EXPECT_EQ(ReadU32(kBuffer + at), 0u) << at;
  EXPECT_EQ(ReadU32(kBuffer + 88), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kBuffer + 92), 0u);
  // The mount's two words are cleared and its sub-model unlinked.
  EXPECT_EQ(ReadU32(kBuffer + 96), 0u);
  EXPECT_EQ(ReadU32(kBuffer + 100), 0u);
  EXPECT_EQ(Child(mount), 0u);
}

}  // namespace
