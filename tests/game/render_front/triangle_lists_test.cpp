// Triangle lists from batch-vertex arrays, through the presets and the
// immediate batch down to the Direct3D stand-in's draws.
#include <gtest/gtest.h>

#include "render_immediate/front_immediate.h"
#include "rex/thread.h"
#include "support/d3d_fixture.h"
#include "render_immediate/render_immediate.h"

namespace {

using namespace tb;

constexpr uint32_t kVertices = 0x82FC0000;

class TriangleListsTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device = CreateDevice(1280, 720, kRenderDeviceWord);
    InstallFunctionTable();
    // Vertex i: x = i, y = 10 i, z = 0, u = 0.5, v = 0.25, colour bytes r g b a = i, 1, 2, 3.
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t v = kVertices + 28 * i;
      WriteF32(v, float(i));
      WriteF32(v + 4, 10.0f * i);
      WriteF32(v + 16, 0.5f);
      WriteF32(v + 20, 0.25f);
      WriteU8(v + 24, uint8_t(i));
      WriteU8(v + 25, 1);
      WriteU8(v + 26, 2);
      WriteU8(v + 27, 3);
    }
  }
  // The x of each vertex of draw d (24-byte vertices).
  std::vector<float> Xs(size_t d) const {
    std::vector<float> xs;
    const auto& draw = d3d::Draws().at(d);
    for (uint32_t i = 0; i < draw.count; ++i) xs.push_back(ReadF32(draw.data + draw.stride * i));
    return xs;
  }
  uint32_t device = 0;
};

TEST_F(TriangleListsTest, AStripBecomesSeparateTrianglesInOrder) {
  Call(slots::DrawMenuBatch, {0, 0, kVertices, 5});
  ASSERT_EQ(d3d::Draws().size(), 1u);
  EXPECT_EQ(d3d::Draws()[0].count, 9u);
  EXPECT_EQ(Xs(0), (std::vector<float>{0, 1, 2, 1, 2, 3, 2, 3, 4}));
  const uint32_t second = d3d::Draws()[0].data + 24;
  EXPECT_EQ(ReadU32(second + 12), 0x03010102u);
  EXPECT_EQ(ReadF32(second + 16), 0.5f);
  EXPECT_EQ(ReadF32(second + 20), 0.25f);
  // The third vertex's red (2) differs from its green (1): the channels land apart.
  EXPECT_EQ(ReadU32(second + 24 + 12), 0x03020102u);
  EXPECT_EQ(ReadU32(front::kImmediateVertexCount), 0u);
  // The flat preset ran on the device first: stride 24 drawing, blending on.
  EXPECT_EQ(ReadU32(device + d3d::kBlendEnable) >> 31, 1u);
}

// The strip's triangles fill the space the batch opened for them and not a
// vertex past it.
TEST_F(TriangleListsTest, AStripWritesNoVertexPastItsBatch) {
  for (uint32_t vertices : {3u, 5u}) {
    d3d::ResetStandIn();
    Call(slots::DrawMenuBatch, {0, 0, kVertices, vertices});
    ASSERT_EQ(d3d::Draws().size(), 1u) << vertices;
    const auto& draw = d3d::Draws()[0];
    ASSERT_EQ(draw.count, 3 * (vertices - 2));
    for (uint32_t at = draw.data + 24 * draw.count; at < draw.data + 24 * (draw.count + 3); at += 4)
      EXPECT_EQ(ReadU32(at), 0u) << vertices << " vertices, byte " << at - draw.data;
  }
}

// A batch its begin refused drops the strip's vertices: none is written and
// the write pointer stays at none.
TEST_F(TriangleListsTest, ARefusedBatchDropsTheStripsVertices) {
  Double(slots::ImmediateBatchBegin, [](PPCContext&, uint8_t* b) { Store32(b, tb::kImmediateDrawState, 0); });
  auto& end = Double(slots::ImmediateBatchEnd);
  auto& states = Double(slots::ApplyFlatDrawStates);
  Call(slots::DrawMenuBatch, {0x82FC2000, 0x82FC3000, kVertices, 5});
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState), 0u);
  EXPECT_EQ(end.count(), 1u);
  // The flat states still get the view, the world and no flags, in that order.
  ASSERT_EQ(states.count(), 1u);
  EXPECT_EQ((std::vector<uint64_t>{states.last().r[0], states.last().r[1], states.last().r[2]}),
            (std::vector<uint64_t>{0x82FC2000, 0x82FC3000, 0}));
}

TEST_F(TriangleListsTest, AllZeroTriplesAreLeftOutAndTheRestDrawn) {
  // A = (0,0,0), B = (3,4,5), C = (0,0,1), D = (0,0,0): B's last two and C,
  // D and the preset's arguments lie in the stack slots.
  tb::test::CallResult r;
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  const uint32_t stack[] = {4, 5, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  for (unsigned i = 0; i < 11; ++i) WriteU32(StackArgumentSlot(sp, 9 + i) + 4, stack[i]);
  WriteU32(0x82FC1000 + 28, 6);  // a texture record that binds nothing
  r = Call(slots::DrawIndexedTriangles, {0x82FC1000, 0, 0, kVertices, 0, 0, 0, 3});
  EXPECT_FALSE(r.stopped);
  ASSERT_EQ(d3d::Draws().size(), 1u);
  EXPECT_EQ(d3d::Draws()[0].count, 6u);
  EXPECT_EQ(Xs(0), (std::vector<float>{3, 4, 5, 0, 0, 1}));
  EXPECT_EQ(ReadU32(front::kImmediateVertexTarget), 0u);

  // Into a batch the caller opened, all four triples read: (0,1,0), (7,6,5),
  // (2,0,0) from r10 and the stack, (0,0,3) from the stack; then nothing at
  // all when every slot is empty.
  d3d::ResetStandIn();
  WriteU32(tb::kImmediateDrawState + 4, 24);
  Call(slots::ImmediateBatchBegin, {tb::kImmediateDrawState, 4, 4});
  const uint32_t emit_stack[] = {0, 0, 0, 0, 3};
  for (unsigned i = 0; i < 5; ++i) WriteU32(StackArgumentSlot(sp, 9 + i) + 4, emit_stack[i]);
  Call(slots::EmitIndexedTriangles, {kVertices, 0, 1, 0, 7, 6, 5, 2});
  for (unsigned i = 0; i < 5; ++i) WriteU32(StackArgumentSlot(sp, 9 + i) + 4, 0);
  Call(slots::EmitIndexedTriangles, {kVertices, 0, 0, 0, 0, 0, 0, 0});
  Call(slots::ImmediateBatchEnd, {tb::kImmediateDrawState});
  ASSERT_EQ(d3d::Draws().size(), 1u);
  EXPECT_EQ(Xs(0), (std::vector<float>{0, 1, 0, 7, 6, 5, 2, 0, 0, 0, 0, 3}));

  // The target is set before the batch opens: two triangles, six vertices.
  uint32_t target_at_begin = 0;
  auto& begin = Double(slots::ImmediateBatchBegin, [&](PPCContext&, uint8_t* b) {
    target_at_begin = Load32(b, front::kImmediateVertexTarget);
  });
  Double(slots::ImmediateBatchVertex);
  auto& end = Double(slots::ImmediateBatchEnd);
  auto& states = Double(slots::ApplyTexturedDrawStates);
  for (unsigned i = 0; i < 11; ++i) WriteU32(StackArgumentSlot(sp, 9 + i) + 4, stack[i]);
  Call(slots::DrawIndexedTriangles, {0x82FC1000, 0, 0, kVertices, 0, 0, 0, 3});
  EXPECT_EQ(target_at_begin, 6u);
  EXPECT_EQ(states.count(), 1u);

  // A single triangle is drawn too: three vertices.
  for (unsigned i = 0; i < 11; ++i) WriteU32(StackArgumentSlot(sp, 9 + i) + 4, 0);
  Call(slots::DrawIndexedTriangles, {0x82FC1000, 0, 0, kVertices, 0, 0, 2, 0});
  EXPECT_EQ(target_at_begin, 3u);
  EXPECT_EQ(states.count(), 2u);

  // Every triple empty: no draw states and no batch, not even an empty one.
  Call(slots::DrawIndexedTriangles, {0x82FC1000, 0, 0, kVertices, 0, 0, 0, 0});
  EXPECT_EQ(states.count(), 2u);
  EXPECT_EQ(begin.count(), 2u);
  EXPECT_EQ(end.count(), 2u);
}

}  // namespace
