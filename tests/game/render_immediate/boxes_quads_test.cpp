// Flat boxes and textured rectangles: the colour and corners handed on, and
// the six vertices the textured core writes.
#include <cmath>

#include "immediate_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kTexture = 0x83320000;

class BoxesQuadsTest : public ImmediateBench {
 protected:
  void SetUp() override {
    ImmediateBench::SetUp();
  }

  // Width and height are 16-bit fields of the texture record; the image routines multiply them by
  // the scale to size the rectangle.
  void SetTextureSize(uint16_t w, uint16_t h) {
    WriteU16(kTexture + 36, w);
    WriteU16(kTexture + 38, h);
  }

  // The one batch drawn, as textured vertices.
  std::vector<RecordedVertex> TexturedVertices() {
    // A function that returns a value cannot use a fatal assertion, so the empty check keeps the
    // indexing below in range. Two triangles of three 24-byte vertices make 144 bytes.
    EXPECT_EQ(batches.batches().size(), 1u);
    if (batches.batches().empty()) return {};
    EXPECT_EQ(batches.batches()[0].kind, kPrimitiveTriangleList);
    EXPECT_EQ(batches.batches()[0].count, 2u);
    EXPECT_EQ(batches.batches()[0].bytes(), 6u * 24u);
    return batches.Vertices(0, 24);
  }

  struct Corner {
    float x, y, u, v;
  };
  // The size assertion guards the loop's indexing but leaves only this helper; the calling test
  // carries on.
  static void ExpectCorners(const std::vector<RecordedVertex>& got, const Corner (&want)[6],
                            uint32_t colour) {
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << i;
      EXPECT_EQ(got[i].y, want[i].y) << i;
      EXPECT_EQ(got[i].z, 0.0f) << i;
      EXPECT_EQ(got[i].u, want[i].u) << i;
      EXPECT_EQ(got[i].v, want[i].v) << i;
      EXPECT_EQ(got[i].colour, colour) << i;
    }
  }
};

// The four zeros after the colour fill the register positions that the float arguments take up, so
// view and world come sixth and seventh. In the flat quad eight floats use up positions 1 to 8,
// which puts the same two on the stack at 9 and 10.
TEST_F(BoxesQuadsTest, BoxHandsChannelsCornersAndMatricesToTheFlatQuad) {
  struct Seen {
    double f[8];
    uint32_t view, world;
  } seen{};
  Double(slots::DrawQuadImmediate, [&seen](PPCContext& c, uint8_t* b) {
    for (unsigned i = 0; i < 8; ++i) seen.f[i] = c.fpr(1 + i).f64;
    seen.view = tb::StackArgument(b, c, 9);
    seen.world = tb::StackArgument(b, c, 10);
  });
  // Mirrored corners are handed on as they are; each channel its own value.
  ASSERT_FALSE(Call(slots::DrawBox, {0x50C06030, 0, 0, 0, 0, 0x1000, 0x2000},
                    {30.0, 40.0, 10.0, 20.0})
                   .stopped);
  const float k = 1.0f / 255.0f;
  // The colour word is taken from its top byte down: 0x50 is 80, so the first channel is 80 x
  // (1/255). The product is rounded to single precision before it is widened, and the exact
  // comparison needs the routine to round the same way.
  const double want[8] = {0x50 * k, 0xC0 * k, 0x60 * k, 0x30 * k, 30, 40, 10, 20};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(seen.f[i], want[i]) << i;
  EXPECT_EQ(seen.view, 0x1000u);
  EXPECT_EQ(seen.world, 0x2000u);
}

TEST_F(BoxesQuadsTest, TexturedCoreWritesTheSixCornersInOrder) {
  WriteU32(StackArgument(14), 0xDEAD);  // not read
  // The texture is position 1 and the twelve floats take 2 to 13. View, world, filter and address
  // mode therefore come from the stack, after the unread position 14.
  WriteStackWord(15, 0x1000);
  WriteStackWord(16, 0x2000);
  WriteStackWord(17, 2);
  WriteStackWord(18, 3);
  ASSERT_FALSE(Call(slots::DrawTexturedQuadCore, {kTexture},
                    {1.0, 0.5, 0.0, 1.004, 10, 20, 5, 2, 0.25, 0.5, 0.75, 1.0})
                   .stopped);
  const auto apply = log.Calls("ApplyTextureAndShaders");
  ASSERT_EQ(apply.size(), 1u);
  EXPECT_EQ(apply[0].r[0], kTexture);
  EXPECT_EQ(apply[0].r[1], 0x1000u);
  EXPECT_EQ(apply[0].r[2], 0x2000u);
  EXPECT_EQ(apply[0].r[3], 2u);
  EXPECT_EQ(apply[0].r[4], 3u);
  // Alpha 1.004 wraps to 0; 0.5 x 255 truncates to 127.
  const Corner want[6] = {{10, 20, 0.25f, 0.5f}, {5, 20, 0.75f, 0.5f}, {5, 2, 0.75f, 1.0f},
                          {10, 20, 0.25f, 0.5f}, {5, 2, 0.75f, 1.0f},  {10, 2, 0.25f, 1.0f}};
  // From the top byte down the packed colour is alpha, red, green, blue: 0, 255, 127, 0.
  ExpectCorners(TexturedVertices(), want, 0x00FF7F00);
  EXPECT_EQ(ReadU32(kState), batches.batches()[0].end);
}

TEST_F(BoxesQuadsTest, ImageQuadCoversTheTextureSizeTimesScale) {
  SetTextureSize(64, 32);
  WriteStackWord(13, 1);
  WriteStackWord(14, 4);
  ASSERT_FALSE(Call(slots::DrawImageQuad, {kTexture},
                    {1.0, 1.0, 1.0, 1.0, 3.0, 7.0, 1.5, 0.0, 0.0, 1.0, 1.0})
                   .stopped);
  const auto apply = log.Calls("ApplyTextureAndShaders");
  ASSERT_EQ(apply.size(), 1u);
  EXPECT_EQ(apply[0].r[1], 0u);
  EXPECT_EQ(apply[0].r[2], 0u);
  EXPECT_EQ(apply[0].r[3], 1u);
  EXPECT_EQ(apply[0].r[4], 4u);
  // The far corner is the near one plus size times scale: 3 + 64 x 1.5 = 99 and 7 + 32 x 1.5 = 55.
  const Corner want[6] = {{3, 7, 0, 0},   {99, 7, 1, 0}, {99, 55, 1, 1},
                          {3, 7, 0, 0},   {99, 55, 1, 1}, {3, 55, 0, 1}};
  ExpectCorners(TexturedVertices(), want, 0xFFFFFFFF);
}

TEST_F(BoxesQuadsTest, ImageQuadEndIsOneFusedMultiplyAdd) {
  SetTextureSize(3, 0);  // a zero height gives a zero-height rectangle
  const float x = 0.1f, scale = 0.7f;
  ASSERT_FALSE(
      Call(slots::DrawImageQuad, {kTexture}, {1, 1, 1, 1, x, 2.0, scale, 0, 0, 1, 1}).stopped);
  const auto v = TexturedVertices();
  ASSERT_EQ(v.size(), 6u);
  // A fused multiply-add rounds once. Rounding 3 x 0.7 first and then adding 0.1 rounds twice and
  // can differ in the last bit, which this exact comparison would show.
  EXPECT_EQ(v[1].x, std::fmaf(3.0f, scale, x));
  EXPECT_EQ(v[2].y, 2.0f);
}

TEST_F(BoxesQuadsTest, CentredQuadOfScaleZeroCollapsesOnTheCentre) {
  SetTextureSize(64, 32);
  ASSERT_FALSE(
      Call(slots::DrawImageQuadCentred, {kTexture}, {1, 1, 1, 1, 50, 60, 0.0, 0, 0, 1, 1}).stopped);
  for (const auto& v : TexturedVertices()) {
    EXPECT_EQ(v.x, 50.0f);
    EXPECT_EQ(v.y, 60.0f);
  }
  // TexturedVertices expects exactly one batch, so the recorder is emptied and installed again
  // before the second draw.
  batches = {};
  batches.Install(*this, base());
  ASSERT_FALSE(
      Call(slots::DrawImageQuadCentred, {kTexture}, {1, 1, 1, 1, 50, 60, 0.5, 0, 0, 1, 1}).stopped);
  // The scaled size is 32 by 16, so the sides lie 16 either side of x = 50 and 8 either side of y
  // = 60.
  const Corner want[6] = {{34, 52, 0, 0}, {66, 52, 1, 0}, {66, 68, 1, 1},
                          {34, 52, 0, 0}, {66, 68, 1, 1}, {34, 68, 0, 1}};
  ExpectCorners(TexturedVertices(), want, 0xFFFFFFFF);
}

TEST_F(BoxesQuadsTest, ImageAtTakesAColourWordAndLaterTextureCoordinates) {
  SetTextureSize(10, 10);
  // (texture, colour, f1 x, f2 y, f3 scale, r8 filter, r9 mode, f4..f7 uv).
  ASSERT_FALSE(Call(slots::DrawImageQuadAt, {kTexture, 0x10203040, 0, 0, 0, 1, 2},
                    {5, 6, 1, 0.125, 0.25, 0.5, 0.75})
                   .stopped);
  const auto apply = log.Calls("ApplyTextureAndShaders");
  ASSERT_EQ(apply.size(), 1u);
  EXPECT_EQ(apply[0].r[3], 1u);
  EXPECT_EQ(apply[0].r[4], 2u);
  const Corner want[6] = {{5, 6, 0.125f, 0.25f},  {15, 6, 0.5f, 0.25f},  {15, 16, 0.5f, 0.75f},
                          {5, 6, 0.125f, 0.25f},  {15, 16, 0.5f, 0.75f}, {5, 16, 0.125f, 0.75f}};
  // The colour argument ends in its alpha byte, and the vertex colour starts with it: 0x10203040
  // becomes 0x40102030.
  ExpectCorners(TexturedVertices(), want, 0x40102030);
}

TEST_F(BoxesQuadsTest, SurfaceTextureBindsThenDrawsTheFullViewQuad) {
  ASSERT_FALSE(Call(slots::BindSurfaceTexture, {0x4000, kTexture, 1}).stopped);
  // The whole log is compared, so the bind has to come first and no other watched state call may
  // slip in. The pass draws with whatever is bound at that moment.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"BindTexture", "DrawFullScreenPass"}));
  const auto bind = log.Calls("BindTexture")[0];
  EXPECT_EQ(bind.r[0], kTexture);
  EXPECT_EQ(bind.r[1], 0u);
  const auto pass = log.Calls("DrawFullScreenPass")[0];
  EXPECT_EQ(pass.r[0], 0x4000u);
  EXPECT_EQ(pass.r[1], 1u);
}

}  // namespace
}  // namespace tb::test
