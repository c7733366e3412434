// Node transforms: the node-to-model matrix from the node stack, attach
// node matrices per instance, and the scene matrices handed to the shape
// drawers.
#include "game/scene/scene_tree_bench.h"

namespace {

using tb::test::ExpectNear;
using tb::test::Mat;
using tb::test::SceneTreeBuilder;
using tb::test::TreeBench;
using namespace tb::test;
namespace slots = tb::slots;
namespace scene = tb::scene;

class NodeTransformsTest : public TreeBench {
 protected:
  // root > t (transform) > r (attach, offset (1, 2, 3)) and a second attach
  // node; model scale 2, an instance block in force.
  void SetUp() override {
    TreeBench::SetUp();
    root = tree.AttachTable();
    t = tree.Transform(root, Turn(0.3f, 5, 0, 0).data());
    r = tree.Attach(t, {1, 2, 3});
    r2 = tree.Attach(root, {0, 0, 1});
    record = tree.Finish(2.0f);
    Call(slots::SceneTreeTypeHandler, {0, record});
    Call(slots::ModelTreeWalk, {record, kBlock});
    Call(slots::SetCurrentScene, {kBlock});
    copy = ReadU32(kBlock + 8);
    WriteMatrix(copy + 96, Turn(-0.7f, 0, 3, 1));
    Call(slots::SetModelScale, {}, {2.0});
    WriteMatrix(kScratch, Turn(1.1f, 10, 20, 30));
    Call(slots::SetModelMatrix, {kScratch});
  }

  Mat World(uint32_t scaled) {
    Call(slots::ComputeNodeWorldMatrix, {kScratch + 0x100, scaled});
    return ReadMatrix(kScratch + 0x100);
  }

  uint32_t root = 0, t = 0, r = 0, r2 = 0, record = 0, copy = 0;
};

TEST_F(NodeTransformsTest, WorldMatrixAppliesTheScaleOncePerPath) {
  const Mat model = ReadMatrix(kScratch);
  EXPECT_EQ(World(0), model) << "empty stack, no scale";
  ExpectNear(World(1), Scaling(2) * model);

  Call(slots::NodeStackPush, {t});
  ExpectNear(World(1), ReadMatrix(t + 96) * Scaling(2) * model);
  ExpectNear(World(0), ReadMatrix(t + 96) * model);

  // Below the attach node the instance copy's matrix is used, and the scale
  // enters inside it, not again at the end.
  Call(slots::SelectAttachTable, {root});
  Call(slots::NodeStackPush, {r});
  const Mat want = Scaling(2) * ReadMatrix(t + 96) * ReadMatrix(copy + 96) * model;
  ExpectNear(World(1), want, 1e-4f);
  ExpectNear(World(0), want, 1e-4f);

  Call(slots::LoadNodeMatrix, {1});
  ExpectNear(ReadMatrix(scene::kSceneMatrixB), want, 1e-4f);
  Call(slots::GetSceneMatrixB, {kScratch + 0x200});
  EXPECT_EQ(ReadMatrix(kScratch + 0x200), ReadMatrix(scene::kSceneMatrixB));
}

TEST_F(NodeTransformsTest, AttachMatrixTurnsAndScalesTheSharedOffset) {
  struct Case {
    const char* name;
    bool given;
    Mat x;
    Mat want;
  };
  const Mat turn = Turn(0.5f, 7, 8, 9);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // The offset (1, 2, 3) turned by the upper 3x3 and scaled by 2.
  const float vx = (c * 1 - s * 2) * 2, vy = (s * 1 + c * 2) * 2, vz = 3 * 2;
  const Case cases[] = {
      {"no matrix: a translation by offset x scale", false, {}, Translation(2, 4, 6)},
      {"a translation adds the scaled offset", true, Translation(1, 1, 1), Translation(3, 5, 7)},
      {"a turn moves the offset with it", true, turn, turn * Translation(vx, vy, vz)},
  };
  for (const Case& k : cases) {
    if (k.given) WriteMatrix(kScratch + 0x300, k.x);
    Call(slots::SetAttachMatrix, {record, k.given ? kScratch + 0x300 : 0u, 0});
    ExpectNear(ReadMatrix(copy + 96), k.want, 1e-5f);
    EXPECT_EQ(ReadMatrix(r + 96), Identity()) << k.name << ": the shared node stays";
  }
  // Index 1 is the root's second attach node; its copy is the third word.
  Call(slots::SetAttachMatrix, {record, 0, 1});
  ExpectNear(ReadMatrix(ReadU32(kBlock + 12) + 96), Translation(0, 0, 2));

  // Without a scene the shared node takes the matrix.
  Call(slots::SetCurrentScene, {0});
  Call(slots::SetAttachMatrix, {record, 0, 0});
  ExpectNear(ReadMatrix(r + 96), Translation(2, 4, 6));
}

TEST_F(NodeTransformsTest, SceneMatricesReachTheShapeDrawers) {
  const Mat a = Turn(0.1f, 1, 0, 0), b = Turn(0.2f, 0, 1, 0), c = Turn(0.3f, 0, 0, 1);
  WriteMatrix(kScratch, a);
  Call(slots::SetSceneMatrixA, {kScratch});
  WriteMatrix(kScratch, b);
  Call(slots::SetSceneMatrixB, {kScratch});
  WriteMatrix(kScratch, c);
  Call(slots::SetSceneMatrixC, {kScratch});
  EXPECT_EQ(ReadMatrix(scene::kSceneMatrixA), a);
  EXPECT_EQ(ReadMatrix(scene::kSceneMatrixB), b);
  EXPECT_EQ(ReadMatrix(scene::kSceneMatrixC), c);
  Mat first{}, second{};
  Double(slots::ShapeDrawPrepare, [&](tb::PPCContext& ctx, uint8_t*) {
    first = ReadMatrix(ctx.r3.u32);
    second = ReadMatrix(ctx.r4.u32);
  });
  Call(slots::ApplySceneMatrices);
  ExpectNear(first, b * c);
  EXPECT_EQ(second, a);
}

}  // namespace
