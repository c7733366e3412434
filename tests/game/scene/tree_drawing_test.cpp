// Drawing a scene node tree: mesh nodes through the vertex chunk cache in
// both modes, the walk over node types, the debug box queue and spheres,
// and the render front end's instance drawing on top.
#include "game/scene/tree_drawing_bench.h"
#include "core_matrix4/matrix4.h"
#include "render_models/render_models.h"
#include "scene/scene_queries.h"
#include "image_constants.h"

namespace {

using tb::test::TreeDrawBench;
using tb::test::ExpectNear;
using tb::test::Mat;
using tb::test::TreeSection;
using namespace tb::test;
namespace slots = tb::slots;
namespace scene = tb::scene;

// Two triangles over four vertices at half units (shift 1).
TreeSection Square() {
  TreeSection s;
  // Raw -6 with shift 1 decodes to -6 / 2 = -3, so the last vertex also proves that the sign of a
  // 16-bit component survives; later checks look for that -3.
  s.positions = {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 4, 0}}, {{0, 4, -6}}};
  s.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  s.shift = 1;
  return s;
}
// The tests that use this triangle count draws or identify mesh nodes and never compare its vertex
// positions, so its shift is left at the default.
TreeSection OneTriangle() {
  TreeSection s;
  s.positions = {{{1, 1, 1}}, {{3, 1, 1}}, {{1, 3, 1}}};
  s.triangles = {{{0, 1, 2}}};
  return s;
}

class TreeDrawingTest : public TreeDrawBench {
 protected:
  // The three addresses lie 0x40 bytes apart, exactly one 4x4 float matrix each, so none can grow
  // without running into the next.
  static constexpr uint32_t kMatrixC = 0x83B40000, kModel = 0x83B40040, kA = 0x83B40080;

  void SetUp() override {
    TreeDrawBench::SetUp();
    WriteMatrix(kMatrixC, Turn(0.2f, 0, 0, 5));
    WriteMatrix(kModel, Turn(0.4f, 1, 2, 3));
    WriteMatrix(kA, Identity());
    Call(slots::SetSceneMatrixA, {kA});
    Call(slots::SetSceneMatrixB, {tb::kConst62EB0});
  }
  // Call this after the last node has been added, since it finishes the tree, then passes the
  // record to the type handler and walks it with kBlock. The record returned is what DrawSceneTree
  // takes.
  uint32_t Prepare(float scale = 1.0f) {
    const uint32_t record = tree.Finish(scale);
    Call(slots::SceneTreeTypeHandler, {0, record});
    Call(slots::ModelTreeWalk, {record, kBlock});
    return record;
  }
  void ExpectDrawnImmediately();
  // The cache key is the node address without bits 28 to 31 and bit 24, with bit 24 reused for the
  // mode. A node at 0x83B20000 gives 0x02B20000 in normal mode and 0x03B20000 in outline mode, so
  // one mesh can hold both entries.
  uint32_t Key(uint32_t node, bool outline) const { return (node & 0x0EFFFFFF) | (outline ? 0x01000000u : 0); }
};

TEST_F(TreeDrawingTest, MeshNodeBuildsItsCacheOnceAndDrawsFromIt) {
  const uint32_t root = tree.AttachTable();
  const uint32_t mesh = tree.Mesh(root, {Square()});
  Prepare();
  Call(slots::DrawMeshNode, {mesh, kMatrixC});
  EXPECT_EQ(ReadMatrix(scene::kSceneMatrixC), ReadMatrix(kMatrixC));
  EXPECT_EQ(decode_format, 3u);
  EXPECT_EQ(decode_shift, 1u);
  ASSERT_EQ(ChunkCount(), 1u);
  EXPECT_EQ(Chunk(0).key, Key(mesh, false));
  // 48 bytes are three vertices of 16 bytes, three floats and a colour, so two triangles need 96.
  EXPECT_EQ(Chunk(0).size, 96u) << "48 bytes a triangle";
  EXPECT_EQ(Chunk(0).primitives, 2u);
  // Type 4 is the triangle type here and type 2, in the outline test, the line type; they match
  // the bench's table entries at 4 * 8 = 32 and 2 * 8 = 16.
  EXPECT_EQ(Chunk(0).primitive_type, 4u);
  EXPECT_EQ(Chunk(0).locked, 0);
  const auto streams = Draws("stream");
  ASSERT_EQ(streams.size(), 1u);
  const auto v = Vertices(streams[0]);
  ASSERT_EQ(v.size(), 6u);
  // Corners are written out per triangle, not shared: indices 0 1 2 and 0 2 3 give six vertices,
  // each raw component halved by shift 1.
  const float want[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 0, 0}, {1, 2, 0}, {0, 2, -3}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ((std::array<float, 3>{v[i].x, v[i].y, v[i].z}),
              (std::array<float, 3>{want[i][0], want[i][1], want[i][2]}));
    EXPECT_EQ(v[i].colour, 0x32FF0000u) << "translucent red";
  }
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_ZEnable").back().r[1], 1u);

  Call(slots::DrawMeshNode, {mesh, kMatrixC});
  // A second buffer would mean the key lookup missed. The stream count still has to rise to two,
  // or the second call drew nothing.
  EXPECT_EQ(Calls("D3DDevice_CreateVertexBuffer").size(), 1u) << "the second draw comes from the cache";
  EXPECT_EQ(Draws("stream").size(), 2u);
  EXPECT_TRUE(Draws("vertices").empty());
}

TEST_F(TreeDrawingTest, OutlineModeWithBothExtraPasses) {
  const uint32_t root = tree.AttachTable();
  const uint32_t mesh = tree.Mesh(root, {Square(), OneTriangle()});
  Prepare();
  WriteU32(scene::kMeshOutlineMode, 1);
  WriteU32(scene::kMeshPassFlagA, 1);
  WriteU32(scene::kMeshPassFlagB, 1);
  // This replaces the bench's decoder, so no positions are written and only the colours and counts
  // below mean anything.
  auto& decoded = Double(slots::DecodeTriangleVertices);  // counts only; positions do not matter here
  Call(slots::DrawMeshNode, {mesh, kMatrixC});
  ASSERT_EQ(ChunkCount(), 1u);
  EXPECT_EQ(Chunk(0).key, Key(mesh, true));
  // This comes to 3 * (576 + 96) = 2016 bytes, while nine lines of two 16-byte vertices fill 288.
  // The draw therefore has to go by the primitive count, not by the size.
  EXPECT_EQ(Chunk(0).size, 3u * (3 * 96 * 2 + 96 * 1));
  EXPECT_EQ(Chunk(0).primitive_type, 2u);
  // Three triangles with three edges each make nine lines, hence the 18 vertices drawn below.
  EXPECT_EQ(Chunk(0).primitives, 9u) << "only the first pass writes outlines";
  EXPECT_EQ(decoded.count(), 3u);
  // Offset 12 is the colour word of the first vertex, after its three floats.
  EXPECT_EQ(ReadU32(Chunk(0).start + 12), 0xFFFFFFFFu) << "white";
  EXPECT_EQ(ReadU32(scene::kShapeColour), 0xFFFF00FFu) << "the last pass leaves magenta set";
  EXPECT_EQ(Draws("stream").at(0).count, 18u);

  // Normal mode has a cache entry of its own.
  WriteU32(scene::kMeshOutlineMode, 0);
  Call(slots::DrawMeshNode, {mesh, kMatrixC});
  EXPECT_EQ(ChunkCount(), 2u);
  EXPECT_EQ(Chunk(1).key, Key(mesh, false));
}

// Two frames of a two-triangle mesh that gets no chunks: each frame draws
// both triangles at once, and nothing is written through address 0.
void TreeDrawingTest::ExpectDrawnImmediately() {
  const uint32_t root = tree.AttachTable();
  const uint32_t mesh = tree.Mesh(root, {Square()});
  Prepare();
  // The count is compared with its earlier value, not with 0, because one caller presets it to
  // 255.
  const uint32_t before = ChunkCount();
  for (int frame = 0; frame < 2; ++frame) Call(slots::DrawMeshNode, {mesh, kMatrixC});
  EXPECT_EQ(ChunkCount(), before);
  const auto drawn = Draws("vertices");
  // Two frames of two triangles give four draws, one per triangle. The last is triangle 0 2 3 of
  // the second frame, whose third corner has z = -3.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(Vertices(drawn[3])[2].z, -3.0f);
  // A refused buffer or lock comes back as address 0, so vertices written without a check would
  // land in these words.
  EXPECT_EQ(ReadU32(0), 0u);
  EXPECT_EQ(ReadU32(4), 0u);
}

TEST_F(TreeDrawingTest, FullChunkTableDrawsEveryFrameImmediately) {
  // With 255 entries the indices run from 0 to 254, which leaves 255 free as the first-locked
  // byte's mark for none.
  WriteU32(scene::kVertexChunkCount, 255);
  ExpectDrawnImmediately();
}

TEST_F(TreeDrawingTest, BufferThatCannotBeCreatedDrawsImmediately) {
  Double(slots::D3DDevice_CreateVertexBuffer, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  ExpectDrawnImmediately();
}

TEST_F(TreeDrawingTest, BufferThatCannotBeLockedDrawsImmediately) {
  // Creation still succeeds here, so each of the two frames makes a buffer and must release it
  // after the lock fails.
  Double(slots::D3DVertexBuffer_Lock, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  ExpectDrawnImmediately();
  EXPECT_EQ(Calls("D3DResource_Release").size(), 2u) << "each refused buffer is given back";
}

TEST_F(TreeDrawingTest, WalkFollowsNodeTypesSwitchesAndTheStackLimit) {
  const uint32_t root = tree.AttachTable();
  const uint32_t hidden = tree.Node(2, root);
  tree.Mesh(hidden, {OneTriangle()});
  const uint32_t sw = tree.Switch(root);
  const uint32_t switched = tree.Mesh(sw, {OneTriangle()});
  const Mat turn = Turn(0.9f, 4, 0, 0);
  const uint32_t t = tree.Transform(root, turn.data(), SceneTreeBuilder::kTransformAlt);
  const uint32_t placed = tree.Mesh(t, {OneTriangle()});
  const uint32_t skin = tree.Node(SceneTreeBuilder::kSkin, root);
  uint32_t chain = root;
  // 33 nested transforms take this mesh past the node stack's limit. The walk must skip it and
  // still bring the stack depth back to 0, as checked below.
  for (int i = 0; i < 33; ++i) chain = tree.Transform(chain);
  tree.Mesh(chain, {OneTriangle()});
  const uint32_t record = Prepare(2.0f);

  std::vector<uint32_t> meshes, skins;
  std::vector<Mat> mesh_b, skin_b;
  // Matrix B is shared state that changes as the walk moves on, so it is read at the moment of
  // each call, not afterwards.
  Double(slots::DrawMeshNode, [&](tb::PPCContext& c, uint8_t*) {
    meshes.push_back(c.r3.u32);
    mesh_b.push_back(ReadMatrix(scene::kSceneMatrixB));
    EXPECT_EQ(c.r4.u32, kMatrixC);
  });
  Double(slots::DrawSkinNode, [&](tb::PPCContext& c, uint8_t*) {
    skins.push_back(c.r3.u32);
    skin_b.push_back(ReadMatrix(scene::kSceneMatrixB));
  });
  Call(slots::SetCurrentScene, {kBlock});
  // The word at +20 in the switch node is an offset into the scene's block, and a 0 stored there
  // turns the switch off.
  WriteU32(kBlock + ReadU32(sw + 20), 0);
  Call(slots::DrawSceneTree, {record, kMatrixC, kModel});
  EXPECT_EQ(meshes, (std::vector<uint32_t>{placed})) << "type 2 subtree, switched-off and too deep meshes skipped";
  // Vectors are rows, so the leftmost matrix applies first: the node's transform, then the model
  // scale, then the model matrix. The scale of 2 therefore also doubles the node's offset.
  ExpectNear(mesh_b.at(0), turn * Scaling(2) * ReadMatrix(kModel), 1e-4f);
  EXPECT_EQ(skins, (std::vector<uint32_t>{skin}));
  EXPECT_EQ(skin_b.at(0), ReadMatrix(kModel)) << "skinned nodes get no model scale";
  EXPECT_EQ(ReadU32(scene::kNodeStackDepth), 0u);
  EXPECT_FLOAT_EQ(ReadF32(tb::kSceneModelScale), 2.0f);

  meshes.clear();
  // The switch word in kBlock is still 0, so the switched mesh can appear only because no scene is
  // current.
  Call(slots::SetCurrentScene, {0});
  Call(slots::DrawSceneTree, {record, kMatrixC, kModel});
  EXPECT_EQ(meshes, (std::vector<uint32_t>{switched, placed})) << "without a scene every switch is on";
}

TEST_F(TreeDrawingTest, DebugBoxesStayQueuedUntilTheReset) {
  tree.AttachTable();
  // The tree holds no mesh, so every immediate draw recorded below comes from a debug box.
  const uint32_t record = Prepare();
  const uint32_t kCorners = 0x83B50000, kShape = 0x83B50100;
  const float corners[6] = {-1, 0, 0, 1, 2, 3};
  for (int i = 0; i < 6; ++i) WriteF32(kCorners + 4 * i, corners[i]);
  Call(slots::QueueDebugBox, {0, kCorners, kCorners + 12, 1, 2, 3});
  EXPECT_EQ(ReadU32(scene::kDebugBoxCount), 0u) << "tracing is off";

  WriteU32(scene::kQueryBoxTrace, 1);
  Call(slots::QueueDebugBox, {0, kCorners, kCorners + 12, 1, 2, 3});
  // A shape's matrix is read at +32, and a shape of 0 gives the identity. Entries are 96 bytes
  // with the matrix first, so the second box's matrix is at kDebugBoxes + 96.
  WriteMatrix(kShape + 32, Translation(0, 0, 9));
  Call(slots::QueueDebugBox, {kShape, kCorners, kCorners + 12, 4, 5, 6});
  ASSERT_EQ(ReadU32(scene::kDebugBoxCount), 2u);
  const auto& first = tb::View<scene::DebugBoxEntry>(base(), scene::kDebugBoxes);
  EXPECT_EQ(ReadMatrix(scene::kDebugBoxes), Identity());
  EXPECT_EQ(ReadMatrix(scene::kDebugBoxes + 96), Translation(0, 0, 9));
  EXPECT_EQ(first.corner_a[0], -1.0f);
  EXPECT_EQ(first.corner_b[2], 3.0f);
  EXPECT_EQ(first.blue, 3);

  for (int twice = 0; twice < 2; ++twice) Call(slots::DrawSceneTree, {record, kMatrixC, kModel});
  const auto boxes = Draws("vertices");
  ASSERT_EQ(boxes.size(), 4u) << "two boxes in each of two trees";
  // The colour arguments 4, 5, 6 are packed below a full alpha byte as 0xFF040506.
  EXPECT_EQ(Vertices(boxes[1])[0].colour, 0xFF040506u);
  EXPECT_EQ(Vertices(boxes[1])[1].y, 2.0f);
  EXPECT_EQ(Vertices(boxes[1])[1].x, -1.0f);

  Call(slots::ResetSceneBlock);
  tb::d3d::ResetStandIn();
  Call(slots::DrawSceneTree, {record, kMatrixC, kModel});
  EXPECT_TRUE(Draws("vertices").empty());

  WriteU32(scene::kDebugBoxCount, 256);
  Call(slots::QueueDebugBox, {0, kCorners, kCorners + 12, 1, 2, 3});
  EXPECT_EQ(ReadU32(scene::kDebugBoxCount), 256u) << "the queue holds 256";
}

TEST_F(TreeDrawingTest, DebugBoxAndSpherePlacement) {
  // Three different rotations and offsets make a swapped or missing factor show up in the
  // products.
  const Mat b = Turn(0.3f, 1, 0, 0), c = Turn(0.5f, 0, 1, 0), a = Turn(0.7f, 0, 0, 1);
  WriteMatrix(kScratch, a);
  Call(slots::SetSceneMatrixA, {kScratch});
  // The scratch matrix is overwritten between the calls, so the results below hold only if each
  // setter keeps a copy of its own.
  WriteMatrix(kScratch, b);
  Call(slots::SetSceneMatrixB, {kScratch});
  WriteMatrix(kScratch, c);
  Call(slots::SetSceneMatrixC, {kScratch});
  std::vector<Mat> first, second;
  Double(slots::ShapeDrawPrepare, [&](tb::PPCContext& ctx, uint8_t*) {
    first.push_back(ReadMatrix(ctx.r3.u32));
    second.push_back(ReadMatrix(ctx.r4.u32));
  });
  // The angles are all zero; the sine table of the image is not needed.
  Double(slots::SinCos, [](tb::PPCContext& ctx, uint8_t* b) {
    tb::StoreF32(b, ctx.r3.u32, std::sin(float(ctx.f1.f64)));
    tb::StoreF32(b, ctx.r4.u32, std::cos(float(ctx.f1.f64)));
  });
  auto& sphere = Double(slots::ShapeDrawWireSphere);
  auto& box = Double(slots::ShapeDrawBoxOutline);
  const uint32_t kCentre = 0x83B50000;
  WriteF32(kCentre, 1);
  WriteF32(kCentre + 4, 2);
  WriteF32(kCentre + 8, 3);
  Call(slots::DrawDebugSphere, {kCentre, 0, 1, 10, 20, 30, 128}, {2.0});
  ASSERT_EQ(first.size(), 1u);
  // The radius 2 is on the diagonal and the centre 1, 2, 3 in the last row; B and then C follow,
  // while A is handed over separately as the second matrix.
  ExpectNear(first[0], Mat{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1} * b * c, 1e-4f);
  EXPECT_EQ(second[0], a);
  EXPECT_EQ(uint32_t(sphere.last().r[0]), 1u);
  // Red 10, green 20, blue 30 and alpha 128 become 0A, 14, 1E and 80, with alpha in the top byte.
  EXPECT_EQ(ReadU32(scene::kShapeColour), 0x800A141Eu);

  Call(slots::DrawDebugBox, {kCentre, kCentre, 1, 2, 3, 255});
  // A box gets no scale or centre of its own: its corners go to the outline routine by address,
  // unchanged.
  ExpectNear(first[1], b * c, 1e-5f);
  EXPECT_EQ(uint32_t(box.last().r[0]), kCentre);
}

TEST_F(TreeDrawingTest, InstanceDrawSetsAttachMatricesThenDrawsTheTree) {
  const uint32_t root = tree.AttachTable();
  const uint32_t attach = tree.Attach(root, {1, 0, 0});
  tree.Mesh(attach, {OneTriangle()});
  const uint32_t record = Prepare(1.0f);
  const uint32_t kInstance = 0x83B60000, kMatrices = 0x83B60100;
  auto& inst = tb::View<tb::ModelInstance>(base(), kInstance);
  inst.model_data = record;
  inst.block = kBlock;
  WriteMatrix(kMatrices, Translation(0, 5, 0));
  // It starts as all zeros, so the last check also fails if the mesh is never drawn.
  Mat seen{};
  Double(slots::DrawMeshNode, [&](tb::PPCContext&, uint8_t*) { seen = ReadMatrix(scene::kSceneMatrixB); });
  Call(slots::BindModelSceneNodes, {kInstance, kMatrices, 4, kMatrixC, kA});
  // The word at kBlock + 8 leads to the instance's own copy of the attach node, with its matrix at
  // +96. The node's offset (1, 0, 0) and the given (0, 5, 0) combine there to (1, 5, 0).
  const uint32_t copy = ReadU32(kBlock + 8);
  ExpectNear(ReadMatrix(copy + 96), Translation(1, 5, 0));
  EXPECT_EQ(ReadMatrix(attach + 96), Identity()) << "the shared node stays";
  ExpectNear(seen, Translation(1, 5, 0), 1e-5f);
}

}  // namespace
