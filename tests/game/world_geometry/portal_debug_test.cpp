// The portal debug drawing: one batch per triangle, both sides of the plane,
// the vertex colour bytes and the corners in view space.
#include <vector>

#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "game_resource_startup/resource_startup.h"
#include "render_front/render_front.h"
#include "support/guest_bench.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/portal_debug.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

// Arbitrary guest addresses, set far enough apart that the table, polygons, player and matrix
// never overlap.
constexpr uint32_t kPortals = 0x3D600000, kPolys = 0x3D610000, kPlayer = 0x3D500000, kMatrix = 0x3D520000;

class PortalDebugTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kPortalTable, kPortals);
    // Portal 0 a quad in the plane x = 10, portal 1 two vertices only.
    const float v[4][3] = {{10, 0, 0}, {10, 8, 0}, {10, 8, 10}, {10, 0, 10}};
    WriteU8(kPolys, 4);
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 3; ++k) WriteF32(kPolys + 4 + 12 * i + 4 * k, v[i][k]);
    // A quad takes 4 + 4 x 12 = 52 bytes, so the second polygon at 0x40 (64) starts clear of the
    // first.
    WriteU8(kPolys + 0x40, 2);
    WriteU32(kPortals, kPolys);
    WriteU32(kPortals + 8, kPolys + 0x40);
    // A zero polygon word ends the table after portal 1.
    WriteU32(kPortals + 16, 0);
    WriteU32(kCurrentPlayerWord, kPlayer);
    // Equal factors on all three axes let one offset serve x, y and z in the expected corners: 0.5
    // and 2 cancel on the point itself, and the 1 subtracted between them leaves each coordinate 2
    // lower.
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kPlayer + 184 + 4 * k, 1.0f);
    WriteF32(kStageInverseScale, 0.5f);
    WriteF32(kCurrentStageFloat12, 2.0f);
    WriteF32(kConstA80, 0.0f);
    rex::StoreF64(base(), kConstAA8, 8.0);
    // Reads the member at call time, so a test can change the margin after SetUp has run.
    Double(slots::PortalMargin, [this](PPCContext& c, uint8_t*) { c.f1.f64 = margin; });
    Double(slots::GetPortalPlane, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, -1.0f);  // facing -x
      StoreF32(b, c.r4.u32 + 4, 0.0f);
      StoreF32(b, c.r4.u32 + 8, 0.0f);
    });
    DoubleReturning(slots::CurrentPlayerWord4476, kMatrix);
    // 0x77 is just a marker, to be recognised when it turns up as the second argument of the draw
    // states.
    DoubleReturning(slots::CurrentPlayerWord4496, 0x77);
    scale = &Double(slots::Matrix4PostScale);
    states = &Double(slots::ApplyFlatDrawStates);
    begin = &Double(slots::ImmediateBatchBeginTriangles);
    finish = &Double(slots::ImmediateBatchFinish);
    empty = &Double(slots::SharedEmptyRoutine);
    // Position and colour (the word at byte 24) are copied out during the call, so reuse of the
    // same guest memory for the next vertex cannot alter them.
    Double(slots::ImmediateBatchVertex, [this](PPCContext& c, uint8_t* b) {
      std::vector<float> v;
      for (uint32_t k = 0; k < 3; ++k) v.push_back(LoadF32(b, c.r3.u32 + 4 * k));
      corners.push_back(v);
      colours.push_back(Load32(b, c.r3.u32 + 24));
    });
  }
  float margin = 0.5f;
  CallRecorder *scale, *states, *begin, *finish, *empty;
  std::vector<std::vector<float>> corners;
  std::vector<uint32_t> colours;
};

// The quad splits into a fan of 4 - 2 = 2 triangles, drawn once per side: 4 batches and 12
// vertices. Corners 0 to 5 belong to the first side, 6 to 11 to the second.
TEST_F(PortalDebugTest, QuadGivesFourOneTriangleBatchesOnBothSides) {
  Call(slots::DrawPortalDebug, {0, 0xFFFFFFFFu});
  EXPECT_EQ(begin->count(), 4u);
  EXPECT_EQ(begin->last().r[0], 1u);
  EXPECT_EQ(finish->count(), 4u);
  EXPECT_EQ(empty->count(), 4u);
  EXPECT_EQ(states->count(), 4u);
  EXPECT_EQ(states->last().r[1], 0x77u);
  EXPECT_EQ(states->last().r[2], 0u);
  EXPECT_EQ(scale->last().r[0], states->last().r[0]);  // the scaled copy is the one applied
  EXPECT_EQ(scale->last().f[0], 4.0);                   // 8 / 2
  ASSERT_EQ(corners.size(), 12u);
  for (uint32_t c : colours) EXPECT_EQ(c, 0xCF00CF40u);
  // ((P + n m) / 2 - 1) x 2: x from 10 - 0.5 on the first side, 10 + 0.5 on the second.
  EXPECT_EQ(corners[0], (std::vector<float>{7.5f, -2.0f, -2.0f}));
  EXPECT_EQ(corners[1], (std::vector<float>{7.5f, 6.0f, -2.0f}));
  EXPECT_EQ(corners[2], (std::vector<float>{7.5f, 6.0f, 8.0f}));
  EXPECT_EQ(corners[5], (std::vector<float>{7.5f, -2.0f, 8.0f}));  // v[0], v[2], v[3]
  // (10.5 / 2 - 1) x 2 = 8.5, the margin now added along x instead of taken off.
  EXPECT_EQ(corners[6][0], 8.5f);
}

TEST_F(PortalDebugTest, ColourBytesMaskedAndFewerThanThreeVerticesDrawNothing) {
  margin = 0.0f;
  Call(slots::DrawPortalDebug, {0, 0x11223344u});
  // Byte by byte: 0x11 and 0x33 masked with 0xCF give 0x01 and 0x03, 0x22 becomes 0, and the low
  // byte comes out as 0x40.
  for (uint32_t c : colours) EXPECT_EQ(c, 0x01000340u);
  EXPECT_EQ(corners[0], corners[6]);  // a margin of 0: both sides at the same place
  // The first draw has already recorded batches, so the two-vertex portal is judged by the count
  // not growing.
  const size_t before = begin->count();
  Call(slots::DrawPortalDebug, {1, 0xFFFFFFFFu});
  EXPECT_EQ(begin->count(), before);
}

}  // namespace
}  // namespace tb::test
