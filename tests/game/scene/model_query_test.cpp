// Model queries over hand-built scene node trees (the tree's walk state and
// node matrices answered by doubles): the walk's node types, the hit array's
// free part, world transforms of hits and frames, shapes carried into a node
// frame (a sphere becoming an ellipsoid), and skinned mesh nodes with their
// part marks and debug drawing.
#include <algorithm>
#include <cmath>

#include "game/scene/query_bench.h"
#include "scene/scene.h"
#include "support/kd_tree_builder.h"

namespace {

using tb::scene::qmath::F3;
using tb::test::KdMesh;
using tb::test::KdMeshOptions;
using tb::test::KdTriangle;
using tb::test::QueryBench;
namespace slots = tb::slots;
namespace s = tb::scene;

class ModelQueryTest : public QueryBench {
 protected:
  static constexpr uint32_t kMesh = 0x85000000, kMesh2 = 0x85400000;
  uint32_t record_ = 0, hits_ = 0, tree_ = 0, scene_ = 0, frame_ = 0, matrix_ = 0;
  uint32_t switch_on_ = 1;
  std::vector<uint32_t> pushed_, popped_;

  void SetUp() override {
    QueryBench::SetUp();
    InstallFunctionTable();
    Double(slots::GetCurrentScene, [this](tb::PPCContext& c, uint8_t* b) { tb::Store32(b, c.r3.u32, scene_); });
    Double(slots::QueueDebugBox);
    frame_ = Words(64);
    Identity(frame_);
    Double(slots::ComputeNodeWorldMatrix, [this](tb::PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 64; i += 4) tb::Store32(b, c.r3.u32 + i, tb::Load32(b, frame_ + i));
    });
    Double(slots::NodeStackPush, [this](tb::PPCContext& c, uint8_t*) {
      pushed_.push_back(c.r3.u32);
      c.r3.u64 = 1;
    });
    Double(slots::NodeStackPop, [this](tb::PPCContext& c, uint8_t*) { popped_.push_back(c.r3.u32); });
    Double(slots::SelectAttachTable);
    Double(slots::SwitchNodeIsOn, [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = switch_on_; });
    Double(slots::SetModelMatrix);
    Double(slots::SetModelScale, [](tb::PPCContext& c, uint8_t* b) {
      tb::StoreF32(b, tb::kSceneModelScale, static_cast<float>(c.f1.f64));
    });
    WriteU32(s::kSegmentRecordHits, 1);
    record_ = Words(48);
    hits_ = Words(160 * 16);
    tree_ = Words(48);
    WriteF32(tree_ + 32, 1.0f);
    matrix_ = Words(64);
    Identity(matrix_);
  }
  void Identity(uint32_t m) {
    for (uint32_t i = 0; i < 16; ++i) WriteF32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  uint32_t Node(uint32_t type, uint32_t child = 0, uint32_t sibling = 0) {
    const uint32_t n = Words(64);
    WriteU32(n + 4, child), WriteU32(n + 12, sibling), WriteU32(n + 16, type);
    return n;
  }
  void ResetRecord(uint32_t count, uint32_t capacity) {
    for (uint32_t i = 0; i < 48; i += 4) WriteU32(record_ + i, 0);
    Call(slots::InitQueryRecord, {record_});
    Call(slots::StoreWordsAt28And20, {record_, capacity, hits_});
    WriteU32(record_ + s::kRecordHitCount, count);
  }
  uint32_t Ray(const F3& a, const F3& b) {
    return Call(slots::ModelRayTest, {Vec(a), Vec(b), tree_, matrix_, record_}).u32();
  }
  uint32_t Sweep(const F3& a, const F3& d, float r) {
    return Call(slots::ModelSphereSweepTest, {Vec(a), Vec(d), 0, tree_, matrix_, record_}, {r}).u32();
  }
  static std::vector<KdTriangle> Quad(float z, uint16_t surface) {
    std::vector<KdTriangle> t(2);
    t[0].v[0] = {-1, -1, z}, t[0].v[1] = {1, -1, z}, t[0].v[2] = {1, 1, z};
    t[1].v[0] = {-1, -1, z}, t[1].v[1] = {1, 1, z}, t[1].v[2] = {-1, 1, z};
    t[0].surface = t[1].surface = surface;
    return t;
  }
};

TEST_F(ModelQueryTest, TheWalkFollowsNodeTypesAndEndsAListAtAShapeNode) {
  // root (attach table) -> group -> [transform -> mesh A] [switch -> mesh B] [type 1] [mesh C]
  const KdMesh a = tb::test::BuildKdMesh(base(), kMesh, Quad(0, 1), {});
  const KdMesh b = tb::test::BuildKdMesh(base(), kMesh + 0x10000, Quad(-1, 2), {});
  const KdMesh c = tb::test::BuildKdMesh(base(), kMesh + 0x20000, Quad(-2, 3), {});
  WriteU32(c.node + 12, 0);
  const uint32_t shape_node = Node(1, 0, c.node);
  const uint32_t sw = Node(13, b.node, shape_node);
  const uint32_t transform = Node(7, a.node, sw);
  const uint32_t group = Node(0, transform);
  const uint32_t root = Node(11, group);
  WriteU32(tree_ + 20, root);
  Call(slots::SetQueryMode, {2});
  ResetRecord(0, 16);
  ASSERT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 1u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 2u) << "A and B; C comes after the shape node";
  EXPECT_EQ(ReadU32(hits_ + 136), 1u);
  EXPECT_EQ(ReadU32(hits_ + 160 + 136), 2u);
  EXPECT_EQ(pushed_, (std::vector<uint32_t>{transform}));
  EXPECT_EQ(popped_.size(), 1u);
  switch_on_ = 0;
  ResetRecord(0, 16);
  ASSERT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 1u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 1u) << "the switch hides B";
}

TEST_F(ModelQueryTest, HitsGoBehindTheCallersAndAFullArrayTakesWhatFits) {
  std::vector<KdTriangle> tris = Quad(0, 1);
  for (const KdTriangle& t : Quad(-1, 2)) tris.push_back(t);
  const KdMesh m = tb::test::BuildKdMesh(base(), kMesh, tris, {});
  scene_ = m.instance_block;
  WriteU32(tree_ + 20, m.node);
  Call(slots::SetQueryMode, {2});
  // Three kept hits, room for one more: the model's two hits add one.
  ResetRecord(3, 4);
  for (uint32_t i = 0; i < 160 * 8; i += 4) WriteU32(hits_ + i, 0xABABABAB);
  ASSERT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 1u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 4u);
  EXPECT_EQ(ReadU32(hits_ + 2 * 160), 0xABABABABu) << "kept hits untouched";
  EXPECT_NE(ReadU32(hits_ + 3 * 160 + 136), 0xABABABABu);
  EXPECT_EQ(ReadU32(hits_ + 4 * 160), 0xABABABABu) << "nothing past the capacity";
  EXPECT_EQ(ReadU32(record_ + s::kRecordCapacity), 4u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHits), hits_);
  // A count already past the capacity leaves no room at all.
  ResetRecord(7, 4);
  Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5});
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 7u);
  EXPECT_EQ(ReadU32(hits_ + 4 * 160), 0xABABABABu);
  EXPECT_EQ(ReadU32(hits_ + 7 * 160), 0xABABABABu);
  // A model matrix with a zero first row: no walk, no hits.
  ResetRecord(0, 4);
  WriteF32(matrix_, 0);
  EXPECT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 0u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 0u);
}

TEST_F(ModelQueryTest, FinishingMapsSurfacesToTableEntriesAndHitsToTheWorld) {
  const KdMesh m = tb::test::BuildKdMesh(base(), kMesh, Quad(0, 3), {});
  WriteU32(tree_ + 20, m.node);
  WriteU32(tree_ + 24, 100);
  WriteU16(tree_ + 28, 4);
  WriteU16(tree_ + 30, 1);
  Call(slots::SetQueryMode, {1});
  ResetRecord(0, 4);
  ASSERT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 1u);
  EXPECT_EQ(ReadU32(hits_ + 136), 112u);
  // Hits to world: each hit moves by its own frame (here the node frame of
  // a mesh translated by +10 in x).
  WriteU16(tree_ + 30, 0);
  WriteU32(s::kHitsToWorld, 1);
  WriteF32(frame_ + 48, 10.0f);
  ResetRecord(0, 4);
  ASSERT_EQ(Ray({10.2f, 0.1f, 5}, {10.2f, 0.1f, -5}), 1u);
  EXPECT_FLOAT_EQ(ReadF32(record_ + s::kRecordNearest), 0.5f);
  EXPECT_FLOAT_EQ(Read3(record_ + s::kRecordPosition).x, 10.2f);
  EXPECT_EQ(ReadF32(hits_ + 48), 10.0f) << "the hit carries the node frame";
  EXPECT_FLOAT_EQ(ReadF32(hits_ + 64), 9.0f) << "corner 0 (-1, -1, 0) moved into the world";
  EXPECT_FLOAT_EQ(ReadF32(hits_ + 112 + 8), 1.0f);
  // A frame that stretches z by 2: the hit's normals turn by its inverse
  // transpose and are made unit length again.
  WriteF32(frame_ + 48, 0.0f);
  WriteF32(frame_ + 40, 2.0f);
  ResetRecord(0, 4);
  ASSERT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 1u);
  for (uint32_t at : {hits_ + 112, hits_ + 124}) {
    const auto n = Read3(at);
    EXPECT_FLOAT_EQ(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f) << at - hits_;
  }
  EXPECT_FLOAT_EQ(ReadF32(hits_ + 112 + 8), 1.0f);
  // A frame that shears z by x tilts the plane to z = x: the normals turn
  // to (-1, 0, 1) / sqrt 2, not just back to unit length.
  WriteF32(frame_ + 40, 1.0f);
  WriteF32(frame_ + 8, 1.0f);
  ResetRecord(0, 4);
  ASSERT_EQ(Ray({0.2f, 0.1f, 5}, {0.2f, 0.1f, -5}), 1u);
  for (uint32_t at : {hits_ + 112, hits_ + 124}) {
    const auto n = Read3(at);
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-5f) << at - hits_;
    EXPECT_NEAR(n.y, 0.0f, 1e-5f) << at - hits_;
    EXPECT_NEAR(n.z, std::sqrt(0.5f), 1e-5f) << at - hits_;
  }
}

TEST_F(ModelQueryTest, ASphereUnderAScaledFrameBecomesAnEllipsoidAndMatchesTheWorldGeometry) {
  // The node frame scales x by 3 and moves by (0, 0, 10); the same triangles
  // laid out in the world give the reference time.
  auto tris = tb::test::RandomTriangles(21, 150, -5, 5, 2);
  const KdMesh local = tb::test::BuildKdMesh(base(), kMesh, tris, {});
  auto world = tris;
  for (KdTriangle& t : world)
    for (auto& v : t.v) v.x *= 3, v.z += 10;
  const KdMesh direct = tb::test::BuildKdMesh(base(), kMesh2, world, {});
  WriteF32(frame_, 3.0f);
  WriteF32(frame_ + 56, 10.0f);
  Call(slots::SetQueryMode, {1});
  uint32_t compared = 0;
  for (int i = 0; i < 40; ++i) {
    const F3 start{-20.0f + i, 0.3f * i - 6, 10 + 0.1f * i}, motion{30, 4 - 0.2f * i, -1};
    WriteU32(tree_ + 20, direct.node);
    Identity(frame_ + 0x0);
    const float keep_x = 3.0f;
    // The reference: the world mesh under an identity frame.
    ResetRecord(0, 16);
    const uint32_t ref = Sweep(start, motion, 0.5f);
    const float ref_t = ReadF32(record_ + s::kRecordNearest);
    WriteF32(frame_, keep_x);
    WriteF32(frame_ + 56, 10.0f);
    WriteU32(tree_ + 20, local.node);
    ResetRecord(0, 16);
    const uint32_t got = Sweep(start, motion, 0.5f);
    // A grazing contact may fall either way between the two forms.
    if (ref != got) continue;
    if (got) {
      ++compared;
      EXPECT_NEAR(ReadF32(record_ + s::kRecordNearest), ref_t, 2e-3f) << i;
      EXPECT_EQ(ReadF32(hits_ + 0), 3.0f) << "the hit's frame is the node frame";
    }
  }
  EXPECT_GT(compared, 8u);
}

TEST_F(ModelQueryTest, AUniformScaleKeepsASphereAndASegmentIsCarriedIntoTheFrame) {
  const KdMesh m = tb::test::BuildKdMesh(base(), kMesh, Quad(0, 1), {});
  WriteU32(tree_ + 20, m.node);
  for (uint32_t i : {0u, 5u, 10u}) WriteF32(frame_ + 4 * i, 2.0f);  // uniform 2
  Call(slots::SetQueryMode, {1});
  ResetRecord(0, 4);
  // The quad spans [-2, 2] in the world; the sphere of radius 1 touches at z = 1.
  ASSERT_EQ(Sweep({1.5f, 0, 5}, {0, 0, -8}, 1.0f), 1u);
  EXPECT_NEAR(ReadF32(record_ + s::kRecordNearest), 0.5f, 1e-5f);
  ResetRecord(0, 4);
  ASSERT_EQ(Ray({1.5f, 0, 4}, {1.5f, 0, -4}), 1u);
  EXPECT_FLOAT_EQ(ReadF32(record_ + s::kRecordNearest), 0.5f);
  EXPECT_EQ(ReadF32(hits_ + 64), -1.0f) << "corners stay in the node's frame";
  ResetRecord(0, 4);
  EXPECT_EQ(Ray({2.5f, 0, 4}, {2.5f, 0, -4}), 0u) << "outside the scaled quad";
  // Any difference from the identity takes the converted path, however small.
  Identity(frame_);
  WriteF32(frame_ + 48, 1e-7f);
  ResetRecord(0, 4);
  ASSERT_EQ(Ray({0.5f, 0, 4}, {0.5f, 0, -4}), 1u);
  EXPECT_EQ(ReadF32(hits_ + 48), 1e-7f) << "the hit carries the converted shape's frame";
}

class SkinQueryTest : public ModelQueryTest {
 protected:
  uint32_t node_ = 0, table_ = 0, vertices_ = 0;
  // A skinned node of `parts` parts, part i following joint i % 2. Each part
  // has one triangle at z = 0 around (4 i, 0) whose corners follow their
  // part's joint with weight one, except corner 2 of part 0, which has no
  // joints.
  void Build(uint32_t parts) {
    const uint32_t attach[2] = {Words(240), Words(240)};
    for (uint32_t j = 0; j < 2; ++j) Identity(attach[j] + 96);
    WriteF32(attach[1] + 96 + 52, 1.0f);  // joint 1 moves by (0, 1, 0)
    table_ = Words(8);
    WriteU32(table_, attach[0]), WriteU32(table_ + 4, attach[1]);
    WriteU32(s::kCurrentAttachTable, table_);
    WriteF32(tb::kSceneModelScale, 1.0f);
    vertices_ = Words(12 * 3 * parts);
    const uint32_t part_table = Words(16 * parts), tris = Words(92 * parts);
    for (uint32_t i = 0; i < parts; ++i) {
      const float x = 4.0f * static_cast<float>(i);
      Write3(vertices_ + 36 * i, {x - 1, -1, 0});
      Write3(vertices_ + 36 * i + 12, {x + 1, -1, 0});
      Write3(vertices_ + 36 * i + 24, {x, 1, 0});
      const uint32_t part = part_table + 16 * i, tri = tris + 92 * i;
      WriteU32(part, i % 2);
      WriteF32(part + 4, 1.5f);
      WriteU32(part + 8, tri);
      WriteU32(part + 12, 1);
      for (uint32_t k = 0; k < 3; ++k) {
        WriteU16(tri + 2 * k, static_cast<uint16_t>(3 * i + k));
        const uint32_t w = tri + 8 + 28 * k;
        WriteU16(w, static_cast<uint16_t>(i % 2));
        WriteF32(w + 8, 1.0f);
        WriteU32(w + 24, i == 0 && k == 2 ? 0 : 1);
      }
      WriteU16(tri + 6, static_cast<uint16_t>(10 + i));
    }
    // The part spheres centre on the joints' pivots: put each at its triangle.
    node_ = Node(12);
    WriteU32(node_ + 24, part_table), WriteU32(node_ + 28, vertices_);
    WriteU32(node_ + 32, 12), WriteU32(node_ + 48, parts);
    WriteU32(s::kSkinPartMarkValue, 7);
  }
};

TEST_F(SkinQueryTest, PartsTouchedAreMarkedAndTheirSkinnedTrianglesTested) {
  Build(2);
  WriteU32(tree_ + 20, node_);
  Call(slots::SetQueryMode, {1});
  ResetRecord(0, 4);
  // Down onto part 0 near the origin: joint 0 has no offset.
  ASSERT_EQ(Ray({0.1f, -0.5f, 3}, {0.1f, -0.5f, -3}), 1u);
  EXPECT_FLOAT_EQ(ReadF32(record_ + s::kRecordNearest), 0.5f);
  EXPECT_EQ(ReadU32(s::kSkinPartMarks), 7u);
  EXPECT_EQ(ReadU32(s::kSkinPartMarks + 4), 0u) << "part 1's sphere (at joint 1, (0, 1, 0)) is missed";
  EXPECT_EQ(ReadU32(hits_ + 136), 10u);
  EXPECT_EQ(ReadF32(hits_ + 88 + 4), 1.0f) << "a corner without joints keeps its position";
  EXPECT_EQ(ReadU32(hits_ + 144), 0u) << "triangle index of the part";
  // The skinned node's own segment entry answers the same segment alike.
  const uint32_t shape = Words(s::kEllipsoidShapeSize);
  WriteU32(shape + s::kShapeKind, s::kShapeSegment);
  for (uint32_t i = 0; i < 16; ++i) WriteF32(shape + 32 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  for (uint32_t at : {s::kSegmentStartVector, s::kSegmentStart}) Write3(shape + at, {0.1f, -0.5f, 3});
  for (uint32_t at : {s::kSegmentEndVector, s::kSegmentEnd}) Write3(shape + at, {0.1f, -0.5f, -3});
  ResetRecord(0, 4);
  EXPECT_EQ(Call(slots::QuerySkinSegment, {node_, shape, record_}).u32(), 1u);
  EXPECT_FLOAT_EQ(ReadF32(record_ + s::kRecordNearest), 0.5f);
}

TEST_F(SkinQueryTest, ASphereUnderANonUniformFrameStaysASphereForASkinnedNode) {
  // The node frame halves z, so the local frame doubles it: the sphere of
  // radius 0.5 falling from z = 3 onto the part's triangle at z = 0 touches
  // at world z = 0.5, after 2.5 of its 6. A mesh node under the same frame
  // takes the ellipsoid (the scaled-frame test above).
  Build(1);
  WriteU32(tree_ + 20, node_);
  WriteF32(frame_ + 40, 0.5f);
  Call(slots::SetQueryMode, {1});
  ResetRecord(0, 4);
  ASSERT_EQ(Sweep({0.1f, -0.5f, 3}, {0, 0, -6}, 0.5f), 1u);
  EXPECT_NEAR(ReadF32(record_ + s::kRecordNearest), 2.5f / 6, 1e-4f);
  EXPECT_EQ(ReadU32(s::kSkinPartMarks), 7u);
  // Under a uniform frame the sphere keeps its one scale.
  WriteF32(frame_ + 40, 1.0f);
  ResetRecord(0, 4);
  ASSERT_EQ(Sweep({0.1f, -0.5f, 3}, {0, 0, -6}, 0.5f), 1u);
  EXPECT_NEAR(ReadF32(record_ + s::kRecordNearest), 2.5f / 6, 1e-4f);
  ResetRecord(0, 4);
  EXPECT_EQ(Sweep({3.0f, -0.5f, 3}, {0, 0, -6}, 0.5f), 0u) << "beside the part";
}

TEST_F(SkinQueryTest, SkinnedCornersFollowTheirJointAndDrawAsOutlines) {
  Build(2);
  const uint32_t out = Words(16), w = Words(28), p = Vec(2, 3, 4);
  WriteU16(w, 1), WriteF32(w + 8, 1.0f), WriteU32(w + 24, 1);
  Call(slots::SkinVertex, {p, w, out});
  EXPECT_EQ(Read3(out).y, 4.0f) << "joint 1 moves by (0, 1, 0)";
  WriteF32(tb::kSceneModelScale, 2.0f);
  Call(slots::SkinVertex, {p, w, out});
  EXPECT_EQ(Read3(out).x, 4.0f) << "positions are scaled by the model scale first";
  WriteU32(w + 24, 0);
  Call(slots::SkinVertex, {p, w, out});
  EXPECT_EQ(Read3(out).x, 2.0f) << "no joints: unscaled";
  WriteF32(tb::kSceneModelScale, 1.0f);

  std::vector<F3> outlines;
  for (auto* slot : tb::test::SlotList{&slots::ApplySceneMatrices, &slots::SetSceneMatrixC, &slots::SetChunkColour,
                     &slots::SetChunkPrimitive})
    Double(*slot);
  std::vector<std::pair<const char*, tb::test::CallRecorder*>> chunks;
  for (auto* slot : tb::test::SlotList{&slots::AllocVertexChunks, &slots::UnlockVertexChunks,
                                       &slots::DrawVertexChunks, &slots::ReleaseVertexChunks})
    chunks.emplace_back(slot->name(), &Double(*slot));
  Double(slots::ChunkAddTriangleOutline, [&](tb::PPCContext& c, uint8_t*) { outlines.push_back(Read3(c.r3.u32)); });
  auto& spheres = Double(slots::DrawDebugSphere);
  WriteU32(s::kSkinPartMarks, 7), WriteU32(s::kSkinPartMarks + 4, 0);
  Call(slots::DrawSkinNode, {node_, matrix_});
  // Each part's outlines go through the skin's chunks (key 2), drawn and given back.
  for (const auto& [name, calls] : chunks) {
    EXPECT_EQ(calls->count(), 2u) << name;
    EXPECT_EQ(uint32_t(calls->last().r[0]), 2u) << name;
  }
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(outlines[1].y, 0.0f) << "part 1's first corner (3, -1, 0) moved up by one";
  EXPECT_EQ(spheres.count(), 1u) << "only the marked part";
  EXPECT_EQ(spheres.last().f[0], 1.5);
  WriteU32(s::kSkinPartMarkValue, 0);
  Call(slots::DrawSkinNode, {node_, matrix_});
  EXPECT_EQ(spheres.count(), 1u) << "no spheres while the mark value is 0";
}

TEST_F(SkinQueryTest, MoreThan256PartsQueryOnlyThoseTheMarksHold) {
  Build(300);
  WriteU32(tree_ + 20, node_);
  Call(slots::SetQueryMode, {2});
  ResetRecord(0, 16);
  tb::test::LogCapture log;
  Ray({-10, -0.5f, 0.5f}, {2000, -0.5f, -0.5f});
  // Said once in the program's life (an earlier test may have said it): not per part or query.
  const auto lines = log.lines();
  EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("only the first 256") != std::string::npos; }),
            1);
  EXPECT_EQ(ReadU32(s::kSkinPartMarks + 4 * 254), 7u);
  EXPECT_EQ(ReadU32(s::kSkinPartMarkValue), 7u) << "the mark value after the table stays";
  EXPECT_EQ(ReadU32(s::kSkinPartMarkValue + 4), 0u);
  for (uint32_t i = 0; i < ReadU32(record_ + s::kRecordHitCount); ++i)
    EXPECT_LT(ReadU32(hits_ + 160 * i + 136), 10u + 256u);
}

TEST_F(SkinQueryTest, AnEmptySkinnedNodeAnswersNothingAndWritesNoMarks) {
  Build(1);
  WriteU32(node_ + 48, 0);
  WriteU32(tree_ + 20, node_);
  WriteU32(s::kSkinPartMarks, 0x55);
  ResetRecord(0, 4);
  EXPECT_EQ(Ray({0.1f, -0.5f, 3}, {0.1f, -0.5f, -3}), 0u);
  EXPECT_EQ(ReadU32(s::kSkinPartMarks), 0x55u);
}

}  // namespace

#include "net_transport/net_clock.h"
#include "render_models/render_models.h"

namespace {

// The front end's segment test with a radius, through the real sphere sweep:
// its arguments (the radius in the third position, so the model data in
// r6) reach the query, and the hit comes back with its surface entry.
TEST_F(ModelQueryTest, TheFrontEndsSweptSegmentTestReachesTheSphereSweep) {
  Double(slots::NetClockUpdateCountGet);
  Double(slots::ResetSceneBlock);
  Double(slots::SetCurrentScene);
  const KdMesh m = tb::test::BuildKdMesh(base(), kMesh, Quad(0, 2), {});
  const uint32_t table = Words(64);
  WriteU32(table + 2 * 8, 41), WriteU8(table + 2 * 8 + 4, 0xC7);
  WriteU32(tree_ + 20, m.node);
  WriteU32(tree_ + 24, table), WriteU16(tree_ + 28, 8), WriteU16(tree_ + 30, 1);
  const uint32_t instance = Words(32), point = Words(16), normal = Words(16), part = Words(4),
                 attribute = Words(4);
  WriteU32(instance + 8, tree_);
  Stack(9, attribute);
  const auto r = Call(slots::RayTestModelSegment,
                      {instance, Vec(0.2f, 0.1f, 5), Vec(0.2f, 0.1f, -5), 0, point, normal, 0, part}, {0.5});
  ASSERT_FALSE(r.stopped);
  ASSERT_EQ(r.u32(), 1u);
  EXPECT_NEAR(Read3(point).z, 0.5f, 1e-5f) << "the sphere's centre at the contact";
  EXPECT_EQ(Read3(normal).z, 1.0f);
  EXPECT_EQ(ReadU32(part), 41u);
  EXPECT_EQ(ReadU32(attribute), 0xC7u);
}

}  // namespace
