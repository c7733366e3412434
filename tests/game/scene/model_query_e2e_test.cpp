// A model query end to end with the real scene node tree: a tree record
// prepared by the type handler, an instance block from the tree walk with
// the mesh node's stamp array, the current scene, and a segment and a
// swept sphere through the attach table, a transform node and a mesh node
// whose section carries a k-d tree.
#include "game/scene/query_bench.h"
#include "scene/scene.h"
#include "support/kd_tree_builder.h"
#include "support/scene_tree.h"

namespace {

using tb::scene::qmath::F3;
using tb::test::KdMesh;
using tb::test::KdTriangle;
using tb::test::SceneTreeBuilder;
namespace slots = tb::slots;
namespace s = tb::scene;

class ModelQueryEndToEndTest : public tb::test::QueryBench {
 protected:
  static constexpr uint32_t kTree = 0x83800000, kMesh = 0x85000000, kBlock = 0x85800000;
  uint32_t record_ = 0, hits_ = 0, tree_ = 0, mesh_node_ = 0, matrix_ = 0;
  KdMesh kd_;

  void SetUp() override {
    QueryBench::SetUp();
    InstallFunctionTable();
    WriteU32(s::kSegmentRecordHits, 1);
    record_ = Words(48);
    hits_ = Words(160 * 16);
    matrix_ = Words(64);
    for (uint32_t i = 0; i < 16; ++i) WriteF32(matrix_ + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    // The k-d tree mesh: 400 triangles around the origin.
    tb::test::KdMeshOptions o;
    o.with_instance_block = false;
    kd_ = tb::test::BuildKdMesh(base(), kMesh, tb::test::RandomTriangles(8, 400, -10, 10, 2), o);
    // root (attach table) > transform (+10 in x) > mesh node with the k-d sections.
    SceneTreeBuilder tree(base(), kTree);
    const uint32_t root = tree.AttachTable();
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    const uint32_t t = tree.Transform(root, m);
    mesh_node_ = tree.Mesh(t, {});
    for (uint32_t at : {s::kMeshSectionCount, s::kMeshSections, s::kMeshFormatWord})
      WriteU32(mesh_node_ + at, ReadU32(kd_.node + at));
    tree_ = tree.Finish(1.0f);
    ASSERT_EQ(Call(slots::SceneTreeTypeHandler, {0, tree_}).u32(), 0u);
    ASSERT_LT(Call(slots::ModelInstanceDataSize, {tree_}).u32(), 0x10000u);
    Call(slots::ModelTreeWalk, {tree_, kBlock});
    Call(slots::SetCurrentScene, {kBlock});
  }
  void Reset() {
    for (uint32_t i = 0; i < 48; i += 4) WriteU32(record_ + i, 0);
    Call(slots::InitQueryRecord, {record_});
    Call(slots::StoreWordsAt28And20, {record_, 16, hits_});
  }
  float BruteNearest(const F3& a, const F3& b) {
    float best = 1.0f;
    tb::scene::q::Lanes sv{{a.x, a.y, a.z, 0}}, dv{{b.x - a.x, b.y - a.y, b.z - a.z, 0}}, zero{}, one{{1, 1, 1, 1}};
    for (const KdTriangle& t : kd_.decoded[0]) {
      tb::scene::q::Lanes v[3];
      for (int c = 0; c < 3; ++c) v[c] = {{t.v[c].x, t.v[c].y, t.v[c].z, 0}};
      float time;
      if (tb::scene::q::SegmentTriangleTolerantVector(base(), sv, dv, v[0], v[1], v[2], zero, one, &time) &&
          std::fabs(best) > std::fabs(time))
        best = time;
    }
    return best;
  }
};

TEST_F(ModelQueryEndToEndTest, SegmentsThroughTheTreeFindTheNearestHitInTheNodesFrame) {
  Call(slots::SetQueryMode, {1});
  const uint32_t stamps = ReadU32(kBlock + ReadU32(mesh_node_ + s::kNodeDataOffset) + 4);
  ASSERT_NE(stamps, 0u) << "the instance block gives the mesh node its stamps";
  uint32_t hits = 0;
  for (int i = 0; i < 60; ++i) {
    const F3 a{-5.0f + 0.5f * i, -12, 0.3f * i - 9}, b{15.0f - 0.3f * i, 12, 9 - 0.25f * i};
    Reset();
    const uint32_t found = Call(slots::ModelRayTest, {Vec(a), Vec(b), tree_, matrix_, record_}).u32();
    // The same segment in the mesh's own frame, against every triangle.
    const float brute = BruteNearest({a.x - 10, a.y, a.z}, {b.x - 10, b.y, b.z});
    ASSERT_EQ(found != 0, brute < 1.0f) << i;
    if (!found) continue;
    ++hits;
    EXPECT_EQ(ReadF32(record_ + s::kRecordNearest), brute) << i;
    EXPECT_EQ(ReadF32(hits_ + 48), 10.0f) << "the hit carries the node's frame";
    EXPECT_EQ(ReadU32(hits_ + 140), mesh_node_);
  }
  EXPECT_GT(hits, 10u);
  EXPECT_NE(ReadU32(stamps), 0u) << "queries stamp the triangles they test";
}

TEST_F(ModelQueryEndToEndTest, ASweptSphereHitsInTheWorldWithHitsToWorld) {
  WriteU32(s::kHitsToWorld, 1);
  Call(slots::SetQueryMode, {1});
  Reset();
  ASSERT_EQ(Call(slots::ModelSphereSweepTest, {Vec(10, 0, 30), Vec(0, 0, -60), 0, tree_, matrix_, record_}, {1.0})
                .u32(),
            1u);
  const F3 pos = Read3(record_ + s::kRecordPosition);
  EXPECT_FLOAT_EQ(pos.x, 10.0f) << "the centre at the contact, back in the world";
  EXPECT_GT(pos.z, -12.0f);
  EXPECT_LT(pos.z, 12.0f);
  const F3 c0 = Read3(hits_ + 64);
  EXPECT_GT(c0.x, -3.0f + 10.0f) << "corners in the world";
}

}  // namespace
