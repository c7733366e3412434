// The scene node tree: preparation by the type handler, the instance block's
// layout and contents, and the walk state (scene, attach table, switches,
// node stack, model matrix).
#include <vector>

#include "core_resources/core_resources.h"
#include "game/scene/scene_tree_bench.h"

namespace {

using tb::test::SceneTreeBuilder;
using tb::test::TreeBench;
using tb::test::TreeSection;
namespace slots = tb::slots;
namespace scene = tb::scene;

// n triangles over three vertices.
TreeSection Triangles(uint32_t n) {
  // Every triangle reuses the same three vertices, since the tests here depend on the triangle
  // count alone: it decides how many stamps a mesh gets in the instance block.
  TreeSection s;
  s.positions = {{{0, 0, 0}}, {{4, 0, 0}}, {{0, 4, 0}}};
  for (uint32_t i = 0; i < n; ++i) s.triangles.push_back({{0, 1, 2}});
  return s;
}

// Tests lay out a tree with the host-side builder and run the guest routines on it by address.
// Prepare stores, in the word at +20 of a node, where that node's data begins in an instance
// block, and ModelTreeWalk then fills a block at those offsets, so BuildTree, Prepare and the walk
// go in that order.
class SceneTreeTest : public TreeBench {
 protected:
  // root (attach table, 3 attach nodes)
  //   t0 (transform)
  //     a0 (attach) > mesh1 (sections of 5 and 9 triangles)
  //     sw (switch) > mesh2 (k-d format 1: no stamps)
  //   a1, a2 (attach)
  //   mesh3 (no sections)
  void BuildTree() {
    // Sibling order follows the order of these calls: t0 becomes the root's first child and a1 its
    // next sibling. Moving a call therefore changes the offsets the tests expect.
    root = tree.AttachTable();
    t0 = tree.Transform(root);
    a0 = tree.Attach(t0, {1, 2, 3});
    mesh1 = tree.Mesh(a0, {Triangles(5), Triangles(9)});
    sw = tree.Switch(t0);
    mesh2 = tree.Mesh(sw, {Triangles(2)}, 1);
    a1 = tree.Attach(root);
    a2 = tree.Attach(root);
    mesh3 = tree.Mesh(root, {});
    record = tree.Finish(2.0f);
  }
  // Gives 0 when the record was prepared and 1 when its format name is refused.
  uint32_t Prepare() { return Call(slots::SceneTreeTypeHandler, {0, record}).u32(); }
  uint32_t Offset(uint32_t node) const { return ReadU32(node + 20); }

  uint32_t root = 0, t0 = 0, a0 = 0, mesh1 = 0, sw = 0, mesh2 = 0, a1 = 0, a2 = 0, mesh3 = 0, record = 0;
};

TEST_F(SceneTreeTest, HandlerPreparesOnceAndRefusesAnotherFormat) {
  BuildTree();
  // The wrong name goes first, while the table and offsets are still zero, so zeros afterwards
  // show that the refusal came before any write to them.
  WriteString(record + 5, "tbtreX");
  EXPECT_EQ(Prepare(), 1u);
  EXPECT_EQ(ReadU32(tree.attach_table()), 0u);
  EXPECT_EQ(Offset(root), 0u);

  WriteString(record + 5, SceneTreeBuilder::kFormatName);
  EXPECT_EQ(Prepare(), 0u);
  // Attach nodes are listed in tree order whatever their depth: a0 lies under t0 and still takes
  // entry 0, ahead of the root's own a1.
  const std::vector<uint32_t> attaches = {a0, a1, a2};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(tree.attach_table() + 4 * i), attaches[i]);
  EXPECT_EQ(ReadU32(tree.transform_table()), t0);
  // Parents before children, a subtree's data before the next sibling's.
  const std::vector<std::pair<uint32_t, uint32_t>> offsets = {
      {root, 4}, {t0, 804}, {a0, 804}, {mesh1, 804}, {sw, 848}, {mesh2, 852}, {a1, 860}, {a2, 860}, {mesh3, 860}};
  // The steps are the data sizes. The table with three attach nodes takes 800 bytes, so t0 is at 4
  // + 800 = 804; transforms and attach nodes add none. mesh1 takes 8 + 9 * 4 = 44, the switch 4,
  // and a mesh without stamps 8.
  for (const auto& [node, offset] : offsets) EXPECT_EQ(Offset(node), offset) << std::hex << node;
  // mesh3 starts at 860 and takes 8 bytes, which ends the block at 868.
  EXPECT_EQ(Call(slots::ModelInstanceDataSize, {record}).u32(), 868u);

  // A second preparation writes the same words.
  std::vector<uint8_t> before(tree.end() - kTreeArea);
  // Comparing the whole tree area byte for byte catches an offset added twice or a table entry
  // appended again.
  rex::ReadBytes(base(), kTreeArea, before.data(), before.size());
  EXPECT_EQ(Prepare(), 0u);
  std::vector<uint8_t> after(before.size());
  rex::ReadBytes(base(), kTreeArea, after.data(), after.size());
  EXPECT_EQ(before, after);
}

TEST_F(SceneTreeTest, ReachedThroughTheTypeRegistry) {
  BuildTree();
  Call(slots::RegisterTypeHandler, {SceneTreeBuilder::kImageTypeName, slots::SceneTreeTypeHandler.guest_address(), 0});
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::CallTypeHandler, {record, record}).u32(), 0u);
  // The last node's offset sums up all the data before it, so it shows that the handler went
  // through the whole tree.
  EXPECT_EQ(Offset(mesh3), 860u);
}

TEST_F(SceneTreeTest, InstanceBlockHoldsStampsCopiesAndSwitchWords) {
  BuildTree();
  Prepare();
  // Four bytes more than the block's 868, so that a write past its end shows at +868.
  Poison(kBlock, 872);
  Call(slots::ModelTreeWalk, {record, kBlock});
  EXPECT_EQ(ReadU32(kBlock), 0xCDCDCDCDu) << "the reserved word stays";

  // The attach table: pointer table, then 16-byte aligned whole copies.
  const uint32_t p = kBlock + 4;
  EXPECT_EQ(ReadU32(p), p + 4);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t copy = ReadU32(p + 4 + 4 * i);
    // Three pointers from +8 end at +20, and the next multiple of 16 is 32.
    EXPECT_EQ(copy, kBlock + 32 + 240 * i);
    const uint32_t from = tree.attach_nodes()[i];
    for (uint32_t k = 0; k < 240; ++k) ASSERT_EQ(ReadU8(copy + k), ReadU8(from + k)) << i << " byte " << k;
  }
  // The mesh with sections of 5 and 9: 9 zeroed stamps.
  const uint32_t m1 = kBlock + 804;
  EXPECT_EQ(ReadU32(m1), 0xCDCDCDCDu);
  EXPECT_EQ(ReadU32(m1 + 4), m1 + 8);
  // The count is that of the largest section, 9, and not the sum, 14.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ReadU32(m1 + 8 + 4 * i), 0u);
  EXPECT_EQ(ReadU32(kBlock + 848), 1u) << "switch on";
  EXPECT_EQ(ReadU32(kBlock + 852 + 4), 0u) << "k-d format 1 keeps no stamps";
  EXPECT_EQ(ReadU32(kBlock + 860 + 4), kBlock + 868) << "no sections: the pointer still points past +8";
  EXPECT_EQ(ReadU32(kBlock + 868), 0xCDCDCDCDu) << "nothing written past the block";
}

TEST_F(SceneTreeTest, TreesWithoutInstanceDataOrAttachNodes) {
  // None of these three nodes takes instance data, which leaves only the reserved first word, 4
  // bytes.
  const uint32_t g = tree.Group();
  tree.Node(2, g);
  tree.Transform(g);
  record = tree.Finish();
  EXPECT_EQ(Prepare(), 0u);
  EXPECT_EQ(Call(slots::ModelInstanceDataSize, {record}).u32(), 4u);

  // A root attach table with no attach nodes: offsets, no table filling.
  SceneTreeBuilder bare(base(), 0x83900000);
  const uint32_t r = bare.AttachTable();
  const uint32_t s = bare.Switch(r);
  const uint32_t bare_record = bare.Finish();
  EXPECT_EQ(Call(slots::SceneTreeTypeHandler, {0, bare_record}).u32(), 0u);
  // An empty attach table still takes 20 bytes, 4 + 20 = 24, and the switch's own word brings the
  // total to 28.
  EXPECT_EQ(Offset(s), 24u);
  EXPECT_EQ(Call(slots::ModelInstanceDataSize, {bare_record}).u32(), 28u);
  Poison(kBlock, 28);
  Call(slots::ModelTreeWalk, {bare_record, kBlock});
  EXPECT_EQ(ReadU32(kBlock + 4), 0u) << "no pointer table";
  EXPECT_EQ(ReadU32(kBlock + 24), 1u);
}

TEST_F(SceneTreeTest, SwitchesAndAttachTablesFollowTheCurrentScene) {
  BuildTree();
  Prepare();
  Call(slots::ModelTreeWalk, {record, kBlock});
  Call(slots::SetCurrentScene, {0});
  // The walk left this word at 1. Clearing it while no scene is current shows that the block is
  // not consulted then; the same 0 turns the switch off once the scene is set.
  WriteU32(kBlock + 848, 0);
  EXPECT_EQ(Call(slots::SwitchNodeIsOn, {sw}).u32(), 1u) << "every switch is on without a scene";
  // Without a scene the tree's shared table is chosen. With one, it is the pointer table at kBlock
  // + 4 + 4: the root's offset, then past its pointer word.
  Call(slots::SelectAttachTable, {root});
  Call(slots::GetCurrentAttachTable, {kScratch});
  EXPECT_EQ(ReadU32(kScratch), tree.attach_table());

  Call(slots::SetCurrentScene, {kBlock});
  Call(slots::GetCurrentScene, {kScratch});
  EXPECT_EQ(ReadU32(kScratch), kBlock);
  EXPECT_EQ(Call(slots::SwitchNodeIsOn, {sw}).u32(), 0u);
  WriteU32(kBlock + 848, 1);
  EXPECT_EQ(Call(slots::SwitchNodeIsOn, {sw}).u32(), 1u);
  Call(slots::SelectAttachTable, {root});
  EXPECT_EQ(ReadU32(scene::kCurrentAttachTable), kBlock + 8) << "the instance's pointer table";
}

TEST_F(SceneTreeTest, NodeStackRefusesTheThirtyThirdPush) {
  WriteU32(kScratch, 0x1234);
  Call(slots::NodeStackPop, {kScratch});
  EXPECT_EQ(ReadU32(kScratch), 0x1234u) << "an empty stack leaves the out word";
  // The values 0x100 to 0x11F fill the 32 places, so the pop below must give 0x11F and not the
  // refused 0xBAD.
  for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(Call(slots::NodeStackPush, {0x100 + i}).u32(), 1u);
  EXPECT_EQ(Call(slots::NodeStackPush, {0xBAD}).u32(), 0u);
  EXPECT_EQ(ReadU32(scene::kNodeStackDepth), 32u) << "the depth word is not overwritten";
  Call(slots::NodeStackPop, {kScratch});
  EXPECT_EQ(ReadU32(kScratch), 0x11Fu);
  EXPECT_EQ(ReadU32(scene::kNodeStackDepth), 31u);
}

TEST_F(SceneTreeTest, ModelScaleMatrixAndAlternateEntries) {
  Call(slots::SetModelScale, {}, {2.5});
  EXPECT_FLOAT_EQ(Call(slots::GetModelScale).f32(), 2.5f);
  WriteMatrix(kScratch, tb::test::Turn(0.5f, 1, 2, 3));
  Call(slots::SetModelMatrix, {kScratch});
  EXPECT_EQ(ReadMatrix(scene::kModelMatrix), ReadMatrix(kScratch));
  // Source and destination are the same address here, and the matrix must come through unchanged.
  Call(slots::SetModelMatrix, {scene::kModelMatrix});
  EXPECT_EQ(ReadMatrix(scene::kModelMatrix), ReadMatrix(kScratch));

  BuildTree();
  // These walk the links the builder made, with no Prepare before them. The out words lie just
  // past the 64-byte matrix at kScratch.
  Call(slots::NodeFirstChildAlt, {root, kScratch + 64});
  Call(slots::NodeNextSiblingAlt, {t0, kScratch + 68});
  EXPECT_EQ(ReadU32(kScratch + 64), t0);
  EXPECT_EQ(ReadU32(kScratch + 68), a1);
}

}  // namespace
