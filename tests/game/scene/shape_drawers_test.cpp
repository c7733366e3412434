// The shape drawers through the render layer's immediate batches into the
// stand-in device, and the vertex chunk cache's buffers and draws.
#include <cmath>
#include <set>

#include "game/scene/tree_drawing_bench.h"

namespace {

using tb::test::TreeDrawBench;
using tb::test::DrawnVertex;
namespace slots = tb::slots;
namespace scene = tb::scene;

class ShapeDrawersTest : public TreeDrawBench {
 protected:
  static constexpr uint32_t kA = 0x83B20000, kB = 0x83B20010, kC = 0x83B20020;
  void Point(uint32_t at, float x, float y, float z) {
    WriteF32(at, x);
    WriteF32(at + 4, y);
    WriteF32(at + 8, z);
  }
  // Collects the second argument of each matching call in call order, so {37, 0} means set and
  // then put back. An empty result means the state was not set since the last reset.
  std::vector<uint32_t> StateValues(const std::string& state) const {
    std::vector<uint32_t> v;
    for (const auto& call : Calls("D3DDevice_SetRenderState_" + state)) v.push_back(call.r[1]);
    return v;
  }
};

TEST_F(ShapeDrawersTest, ColourSetsBlendingAndDepthByAlpha) {
  Call(slots::ShapeDrawSetColour, {255, 0, 0, 255});
  // The arguments are red, green, blue and alpha, and the word holds them with alpha on top: (255,
  // 0, 0, 255) gives 0xFFFF0000.
  EXPECT_EQ(ReadU32(scene::kShapeColour), 0xFFFF0000u);
  EXPECT_EQ(StateValues("AlphaBlendEnable"), std::vector<uint32_t>{0});
  EXPECT_EQ(StateValues("ZWriteEnable"), std::vector<uint32_t>{1});
  // With blending off the blend factors are not touched.
  EXPECT_TRUE(StateValues("SrcBlend").empty());

  tb::d3d::ResetStandIn();
  // 0x1FF is cut to 0xFF. Alpha 254 is the highest value below opaque, so it tests the edge:
  // blending goes on and depth writes go off.
  Call(slots::ShapeDrawSetColour, {0x1FF, 0, 0, 254});
  EXPECT_EQ(ReadU32(scene::kShapeColour), 0xFEFF0000u) << "only the low bytes count";
  EXPECT_EQ(CallNames(), (std::vector<std::string>{
                             "D3DDevice_SetRenderState_AlphaBlendEnable", "D3DDevice_SetRenderState_SrcBlend",
                             "D3DDevice_SetRenderState_DestBlend", "D3DDevice_SetRenderState_ZEnable",
                             "D3DDevice_SetRenderState_ZWriteEnable"}));
  EXPECT_EQ(StateValues("SrcBlend"), std::vector<uint32_t>{6});
  EXPECT_EQ(StateValues("DestBlend"), std::vector<uint32_t>{7});
  EXPECT_EQ(StateValues("ZWriteEnable"), std::vector<uint32_t>{0});
}

TEST_F(ShapeDrawersTest, PrepareSetsTheTransformShadersAndStride) {
  WriteMatrix(kA, tb::test::Turn(0.3f, 1, 2, 3));
  WriteMatrix(kB, tb::test::Turn(0.6f, 4, 5, 6));
  Call(slots::ShapeDrawPrepare, {kA, kB});
  // The first argument is the view matrix and the second the world matrix; the projection has no
  // argument and becomes the identity.
  EXPECT_EQ(ReadMatrix(tb::kImmediateWorldMatrix), ReadMatrix(kB));
  EXPECT_EQ(ReadMatrix(tb::kImmediateViewMatrix), ReadMatrix(kA));
  EXPECT_EQ(ReadMatrix(tb::kImmediateProjectionMatrix), tb::test::Identity());
  EXPECT_EQ(StateValues("CullMode"), std::vector<uint32_t>{0});
  // A vertex is three floats and a colour word: 3 * 4 + 4 = 16 bytes.
  EXPECT_EQ(ReadU32(scene::kShapeDrawState + 4), 16u);
}

TEST_F(ShapeDrawersTest, BoxOutlineTakesEachCoordinateFromACorner) {
  Call(slots::ShapeDrawSetColour, {1, 2, 3, 255});
  WriteU32(scene::kShapeDrawState + 4, 16);
  Point(kA, 1, 2, 3);
  Point(kB, 4, 5, 6);
  Call(slots::ShapeDrawBoxOutline, {kA, kB});
  Call(slots::ShapeDrawBoxOutline, {kB, kA});
  const auto draws = Draws("vertices");
  ASSERT_EQ(draws.size(), 2u);
  // An edge is the set of its two end points, so its direction does not matter. The outer set
  // drops repeats, so a size of 12 proves twelve different edges.
  std::set<std::set<std::array<float, 3>>> edges[2];
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(draws[d].primitive, 2u);
    const auto v = Vertices(draws[d]);
    ASSERT_EQ(v.size(), 24u);
    for (size_t i = 0; i < 24; i += 2) {
      EXPECT_EQ(v[i].colour, 0xFF010203u);
      edges[d].insert({{v[i].x, v[i].y, v[i].z}, {v[i + 1].x, v[i + 1].y, v[i + 1].z}});
    }
  }
  const auto first = Vertices(draws[0]);
  // Line 1 runs from A to (A.x, B.y, A.z); line 9 joins the two rectangles.
  EXPECT_EQ((std::array<float, 6>{first[0].x, first[0].y, first[0].z, first[1].x, first[1].y, first[1].z}),
            (std::array<float, 6>{1, 2, 3, 1, 5, 3}));
  EXPECT_EQ((std::array<float, 3>{first[17].x, first[17].y, first[17].z}), (std::array<float, 3>{1, 2, 6}));
  EXPECT_EQ(edges[0].size(), 12u);
  EXPECT_EQ(edges[0], edges[1]) << "the corners' order changes the order, not the edges";

  tb::d3d::ResetStandIn();
  // Equal corners shrink each line to a point, so the vertex count is checked here and not the
  // edges.
  Call(slots::ShapeDrawBoxOutline, {kA, kA});
  EXPECT_EQ(Draws("vertices").at(0).count, 24u) << "a flat box still writes every line";
}

TEST_F(ShapeDrawersTest, TrianglesAndOutlines) {
  Call(slots::ShapeDrawSetColour, {0, 0, 255, 255});
  WriteU32(scene::kShapeDrawState + 4, 16);
  Point(kA, 1, 0, 0);
  Point(kB, 0, 1, 0);
  Point(kC, 0, 0, 1);
  Call(slots::ShapeDrawTriangle, {kA, kB, kC});
  Call(slots::ShapeDrawTriangleOutline, {kA, kB, kC});
  const auto draws = Draws("vertices");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, 4u);
  EXPECT_EQ(draws[1].primitive, 2u);
  const auto t = Vertices(draws[0]), o = Vertices(draws[1]);
  ASSERT_EQ(t.size(), 3u);
  ASSERT_EQ(o.size(), 6u);
  EXPECT_EQ(t[1].y, 1.0f);
  // P0-P1, P1-P2, P2-P0.
  const float xs[6] = {1, 0, 0, 0, 0, 1};
  // P0 is the one point with a nonzero x, so the 1 at both ends of the list shows that the last
  // line returns to the start.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o[i].x, xs[i]) << i;
  EXPECT_EQ(o[5].colour, 0xFF0000FFu);
}

TEST_F(ShapeDrawersTest, SpheresSubdivideOnTheUnitSphereKeepingTheWinding) {
  WriteU32(scene::kShapeDrawState + 4, 16);
  for (uint32_t level : {0u, 1u, 2u}) {
    // Clears the calls of the level before, so that the states and draws checked below belong to
    // one sphere.
    tb::d3d::ResetStandIn();
    Call(slots::ShapeDrawWireSphere, {level});
    EXPECT_EQ(StateValues("FillMode"), (std::vector<uint32_t>{37, 0})) << "solid again afterwards";
    const auto draws = Draws("vertices");
    ASSERT_EQ(draws.size(), 1u);
    const auto v = Vertices(draws[0]);
    // The octahedron has 8 faces of 3 vertices and each level splits a face in four: 24, 96 and
    // 384 vertices for levels 0, 1 and 2.
    ASSERT_EQ(v.size(), 24u << (2 * level)) << "level " << level;
    for (size_t i = 0; i < v.size(); i += 3) {
      const DrawnVertex& a = v[i];
      const DrawnVertex& b = v[i + 1];
      const DrawnVertex& c = v[i + 2];
      // The point halfway between two octahedron corners joined by an edge is only about 0.71 from
      // the centre, so this fails if a new vertex is not pushed out to length 1.
      for (const auto* p : {&a, &b, &c})
        ASSERT_NEAR(std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z), 1.0, 1e-5) << "level " << level;
      // The octahedron's faces wind so their normals point inwards; every
      // subdivided face keeps that.
      const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
      const float wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
      // The normal is the cross product of two edges. Its dot product with the sum of the corners,
      // which is three times the face's centre, is negative when the normal points towards the
      // origin. Swapping two corners of a face would flip the sign.
      const float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
      ASSERT_LT(nx * (a.x + b.x + c.x) + ny * (a.y + b.y + c.y) + nz * (a.z + b.z + c.z), 0.0f)
          << "level " << level << " triangle " << i / 3;
    }
    if (level == 0) {
      EXPECT_EQ((std::array<float, 3>{v[0].x, v[0].y, v[0].z}), (std::array<float, 3>{0, 1, 0}));
    }
  }
}

TEST_F(ShapeDrawersTest, ASphereLargerThanAChunkGoesOutInTwoDeviceBatches) {
  WriteU32(scene::kShapeDrawState + 4, 16);
  // The level is the second argument here, while the wire sphere takes it first. Level 5 gives 8 *
  // 4 * 4 * 4 * 4 * 4 = 8192 triangles, or 393216 bytes, more than one chunk holds.
  Call(slots::ShapeDrawSphere, {0, 5});
  const auto draws = Draws("vertices");
  ASSERT_EQ(draws.size(), 2u);
  // 8192 triangles of 48 bytes: a chunk takes 250000 / 3 / 16 - 1 of them.
  EXPECT_EQ(draws[0].count, 3u * 5207);
  // 250000 / 3 / 16 is 5208 in whole numbers, less one is 5207, which leaves 2985 triangles, or
  // 8955 vertices, for the second batch.
  EXPECT_EQ(draws[1].count, 3u * (8192 - 5207));
  const auto v = Vertices(draws[1]);
  ASSERT_EQ(v.size(), 3u * (8192 - 5207));
  // Looks at the very last vertex, so that the end of the second batch is checked for content as
  // well as for count.
  EXPECT_NEAR(std::sqrt(v.back().x * v.back().x + v.back().y * v.back().y + v.back().z * v.back().z), 1.0, 1e-5);
}

TEST_F(ShapeDrawersTest, SphereLevelIsClampedBeforeItsBatchOverflows) {
  // Both routines are replaced by doubles that record their arguments, so the huge sphere asked
  // for below is never generated.
  auto& begin = Double(slots::ImmediateBatchBegin);
  auto& face = Double(slots::ShapeDrawSphereFace);
  // At level 12 there would be 8 << 24 triangles, and at 48 bytes each their size passes 32 bits.
  // Level 11 comes to 1610612736 bytes, which still fits.
  Call(slots::ShapeDrawSphere, {0, 12});
  ASSERT_EQ(begin.count(), 1u);
  EXPECT_EQ(uint32_t(begin.last().r[2]), 8u << 22) << "the level-11 count";
  // One call for each face of the octahedron. The faces must get the clamped level too, or they
  // would write more triangles than the batch was opened for.
  ASSERT_EQ(face.count(), 8u);
  EXPECT_EQ(uint32_t(face.last().r[4]), 11u);
}

// Follows chunks through their life: AllocVertexChunks makes locked buffers under a key, the add
// calls append records, UnlockVertexChunks closes the buffers, and DrawVertexChunks and
// ReleaseVertexChunks then work by key. A triangle that finds no locked chunk with room is drawn
// through the immediate path instead, so tests tell the two paths apart by the chunk's primitive
// count and the number of "vertices" draws.
class VertexChunkTest : public TreeDrawBench {
 protected:
  static constexpr uint32_t kKey = 0x02800100, kOther = 0x02800200;
  static constexpr uint32_t kP = 0x83B20000;
  void SetUp() override {
    TreeDrawBench::SetUp();
    WriteU32(scene::kShapeDrawState + 4, 16);
    // Point k has x = 1 + 3 * k, so an x read back tells which of the three points was written.
    const float points[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint32_t i = 0; i < 9; ++i) WriteF32(kP + 4 * i, points[i]);
  }
  void Add(bool outline) {
    Call(outline ? slots::ChunkAddTriangleOutline : slots::ChunkAddTriangle, {kP, kP + 12, kP + 24});
  }
};

TEST_F(VertexChunkTest, AllocationSplitsAtSixMegabytesAndUnlocks) {
  // Three entries of another key stand in front, so the new chunks must be appended as 3 and 4,
  // and the first locked one is 3.
  WriteU32(scene::kVertexChunkCount, 3);
  for (uint32_t i = 0; i < 3; ++i) Chunk(i).key = 0x77;
  EXPECT_EQ(Call(slots::AllocVertexChunks, {kKey, 0x600001}).u32(), 1u);
  ASSERT_EQ(ChunkCount(), 5u);
  EXPECT_EQ(FirstLocked(), 3);
  // One byte over the limit is enough for a second chunk, of size 1.
  EXPECT_EQ(Chunk(3).size, 0x600000u);
  EXPECT_EQ(Chunk(4).size, 1u);
  for (uint32_t i : {3u, 4u}) {
    EXPECT_EQ(Chunk(i).key, kKey);
    EXPECT_EQ(Chunk(i).locked, 1);
    // A cursor equal to the start marks an empty chunk; each record moves it on.
    EXPECT_EQ(Chunk(i).cursor, Chunk(i).start);
    EXPECT_NE(Chunk(i).start, 0u);
  }
  EXPECT_EQ(Calls("D3DDevice_CreateVertexBuffer").at(0).r[1], 8u);
  // The type goes to all chunks of the key, so the second one is checked. The argument 1 is stored
  // as 2, the primitive the line draws use, and a key without chunks gives 0.
  EXPECT_EQ(Call(slots::SetChunkPrimitive, {kKey, 1}).u32(), 1u);
  EXPECT_EQ(Chunk(4).primitive_type, 2u);
  EXPECT_EQ(Call(slots::SetChunkPrimitive, {kOther, 1}).u32(), 0u);
  Call(slots::UnlockVertexChunks);
  EXPECT_EQ(Chunk(3).locked, 0);
  EXPECT_EQ(Chunk(4).locked, 0);
  EXPECT_EQ(FirstLocked(), -1);
  // One for each chunk just made; the three entries in front were not locked.
  EXPECT_EQ(Calls("D3DVertexBuffer_Unlock").size(), 2u);
}

TEST_F(VertexChunkTest, RecordsGoIntoTheChunkAndAreDrawnFromIt) {
  // Room for exactly one triangle, 3 * 16 = 48 bytes, and one outline, 6 * 16 = 96, so the next
  // record finds the chunk full.
  Call(slots::AllocVertexChunks, {kKey, 48 + 96});
  Call(slots::SetChunkPrimitive, {kKey, 0});
  Call(slots::SetChunkColour, {0x10, 0x20, 0x30, 0x40});
  EXPECT_EQ(ReadU32(scene::kChunkColour), 0x40102030u);
  // The shape colour is set along with the chunk colour, so a triangle sent to the immediate path
  // keeps its colour.
  EXPECT_EQ(ReadU32(scene::kShapeColour), 0x40102030u);
  Add(false);
  Add(true);
  const uint32_t start = Chunk(0).start;
  EXPECT_EQ(Chunk(0).cursor, start + 144);
  // One triangle and the outline's three lines.
  EXPECT_EQ(Chunk(0).primitives, 4u);
  // a, b, c; then the edges a-b, a-c, b-c.
  const uint32_t order[9] = {0, 1, 2, 0, 1, 0, 2, 1, 2};
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(ReadF32(start + 16 * i), 1.0f + 3 * order[i]) << i;
    EXPECT_EQ(ReadU32(start + 16 * i + 12), 0x40102030u);
  }
  // An entry past the table's count, left locked with room, is not a chunk.
  Chunk(1).locked = 1;
  Chunk(1).cursor = Chunk(1).start = 0x83B30000;
  Chunk(1).size = 0x1000;
  Add(false);
  EXPECT_EQ(Draws("vertices").size(), 1u) << "a full chunk sends the triangle to the immediate path";
  EXPECT_EQ(Chunk(1).cursor, 0x83B30000u);
  Chunk(1).locked = 0;
  Call(slots::UnlockVertexChunks);

  tb::d3d::ResetStandIn();
  EXPECT_EQ(Call(slots::DrawVertexChunks, {kKey}).u32(), 1u);
  const auto streams = Draws("stream");
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].count, 12u) << "4 primitives of the triangle type's 3";
  EXPECT_EQ(streams[0].data, start);
  const auto sources = Calls("D3DDevice_SetStreamSource");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].r[2], Chunk(0).buffer);
  EXPECT_EQ(sources[0].r[4], 16u);
  EXPECT_EQ(sources[1].r[2], 0u) << "unbound after the draw";
}

TEST_F(VertexChunkTest, KeysWithoutChunksOrPrimitives) {
  // 0 means that the key has no chunk at all. Below, a chunk without primitives gives 1 and still
  // draws nothing.
  EXPECT_EQ(Call(slots::DrawVertexChunks, {kKey}).u32(), 0u);
  Call(slots::AllocVertexChunks, {kKey, 48});
  Call(slots::UnlockVertexChunks);
  tb::d3d::ResetStandIn();
  EXPECT_EQ(Call(slots::DrawVertexChunks, {kKey}).u32(), 1u);
  EXPECT_TRUE(tb::d3d::Draws().empty());

  // Between allocations nothing is locked: a triangle is drawn at once.
  Add(false);
  ASSERT_EQ(Draws("vertices").size(), 1u);
  EXPECT_EQ(Draws("vertices")[0].primitive, 4u);
  // The chunk has its 48 bytes free, but free room does not count once it is unlocked.
  EXPECT_EQ(Chunk(0).primitives, 0u);
}

TEST_F(VertexChunkTest, FullTableMakesNothing) {
  // A count of 255 is already taken as full: even this request for a single chunk is turned down,
  // although one that starts at 253 may fill the table up to 256.
  WriteU32(scene::kVertexChunkCount, 255);
  Call(slots::AllocVertexChunks, {kKey, 48});
  EXPECT_EQ(ChunkCount(), 255u);
  EXPECT_EQ(FirstLocked(), -1);
  EXPECT_TRUE(Calls("D3DDevice_CreateVertexBuffer").empty());
  Add(true);
  EXPECT_EQ(Draws("vertices").at(0).primitive, 2u);
}

TEST_F(VertexChunkTest, AKeyTheTableCannotTakeWholeMakesNoBuffers) {
  // Three chunks from 254 would pass the table's 256: none are made, on
  // this frame or the next, and the triangles go to the immediate path.
  for (int frame = 0; frame < 2; ++frame) {
    WriteU32(scene::kVertexChunkCount, 254);
    // Two full chunks and one of 48 bytes: 254 + 3 = 257.
    Call(slots::AllocVertexChunks, {kKey, 2 * 0x600000 + 48});
    EXPECT_EQ(ChunkCount(), 254u);
    EXPECT_EQ(FirstLocked(), -1);
  }
  // Neither created nor released: the room is checked before the first buffer is made, not undone
  // afterwards.
  EXPECT_TRUE(Calls("D3DDevice_CreateVertexBuffer").empty());
  EXPECT_TRUE(Calls("D3DResource_Release").empty());
  Add(false);
  EXPECT_EQ(Draws("vertices").size(), 1u);

  // From 253 the same three fit exactly, and chunks past entry 127 take
  // records and unlock like the first ones.
  WriteU32(scene::kVertexChunkCount, 253);
  Call(slots::AllocVertexChunks, {kKey, 2 * 0x600000 + 48});
  EXPECT_EQ(ChunkCount(), 256u);
  EXPECT_EQ(FirstLocked(), 253);
  EXPECT_EQ(Calls("D3DDevice_CreateVertexBuffer").size(), 3u);
  // This one lands in chunk 253, the first locked, so the immediate draws stay at the one from
  // before.
  Add(false);
  EXPECT_EQ(Chunk(253).primitives, 1u);
  EXPECT_EQ(Draws("vertices").size(), 1u);
  Call(slots::UnlockVertexChunks);
  for (uint32_t i : {253u, 254u, 255u}) EXPECT_EQ(Chunk(i).locked, 0) << i;
  EXPECT_EQ(FirstLocked(), -1);
}

TEST_F(VertexChunkTest, ReleaseDropsTheKeysEntriesAndKeepsTheOrder) {
  Call(slots::AllocVertexChunks, {kOther, 48});
  // Takes two chunks, entries 1 and 2, between the single entries of two other keys.
  Call(slots::AllocVertexChunks, {kKey, 0x600000 + 48});
  Call(slots::AllocVertexChunks, {0x55, 48});
  // Kept to show that entry 3 moves down to 1 together with its own buffer.
  const uint32_t last = Chunk(3).buffer;
  Call(slots::UnlockVertexChunks);
  tb::d3d::ResetStandIn();
  Call(slots::ReleaseVertexChunks, {kKey});
  EXPECT_EQ(ChunkCount(), 2u);
  EXPECT_EQ(Chunk(0).key, kOther);
  EXPECT_EQ(Chunk(1).key, 0x55u);
  EXPECT_EQ(Chunk(1).buffer, last);
  // Each buffer is waited for before it is released, since the device may still be reading from
  // it.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"D3DResource_BlockUntilNotBusy", "D3DResource_Release",
                                                   "D3DResource_BlockUntilNotBusy", "D3DResource_Release"}));
}

TEST_F(VertexChunkTest, BuffersThatCannotBeMadeOrLockedLeaveNoChunks) {
  // The second of two buffers fails: the first is given back too, so the
  // key draws immediately, whole, instead of half from a chunk.
  int created = 0;
  // The first call gives an address and later ones 0, the result of a failed creation.
  Double(slots::D3DDevice_CreateVertexBuffer, [&](tb::PPCContext& c, uint8_t*) {
    c.r3.u64 = ++created == 1 ? 0x83B30000u : 0u;
  });
  Double(slots::D3DVertexBuffer_Lock, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x83B31000u; });
  auto& released = Double(slots::D3DResource_Release);
  Double(slots::D3DVertexBuffer_Unlock);
  Call(slots::AllocVertexChunks, {kKey, 0x600000 + 48});
  EXPECT_EQ(ChunkCount(), 0u);
  EXPECT_EQ(FirstLocked(), -1);
  // Only the buffer that exists is released; there is no call for the 0.
  ASSERT_EQ(released.count(), 1u);
  EXPECT_EQ(uint32_t(released.last().r[0]), 0x83B30000u);
  Add(false);
  EXPECT_EQ(Draws("vertices").size(), 1u);

  // A buffer that will not lock is released and nothing is written at 0.
  Double(slots::D3DDevice_CreateVertexBuffer, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x83B32000u; });
  // Now creation works and the lock fails, so the buffer has no address to write to.
  Double(slots::D3DVertexBuffer_Lock, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Call(slots::AllocVertexChunks, {kKey, 48});
  EXPECT_EQ(ChunkCount(), 0u);
  EXPECT_EQ(uint32_t(released.last().r[0]), 0x83B32000u);
  Add(false);
  // A chunk kept with a start of 0 would have put the triangle's first float, 1.0, at this
  // address.
  EXPECT_EQ(ReadU32(0), 0u);
  EXPECT_EQ(Draws("vertices").size(), 2u);
}

}  // namespace
