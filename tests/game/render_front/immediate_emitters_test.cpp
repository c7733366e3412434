/*
 * Checks the routines that append vertices to an open immediate batch, by calling them and reading
 * the write area back. Each vertex goes where the first word of the draw state points, and that
 * pointer then moves on by the vertex size, which is 24, 20 or 12 bytes depending on the emitter.
 * The batch vertex emitters also raise a shared vertex count, while opening a triangle list sets
 * the target that belongs to it.
 */
#include "front_bench.h"
#include "render_immediate/render_immediate.h"

namespace {

using tb::test::FrontBench;
namespace front = tb::front;
namespace slots = tb::slots;

class ImmediateEmittersTest : public FrontBench {
 protected:
  static constexpr uint32_t kSource = 0x65000000;
  // Lays out a 28-byte source vertex: position, a word the emitters skip, texture coordinates at
  // +16 and the colour at +24. The marker at +12 would show up in the output if a plain copy were
  // made.
  void WriteBatchVertex(uint32_t a, float x, float y, float z, float u, float v, uint32_t rgba) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
    WriteU32(a + 12, 0xDEADBEEF);
    WriteF32(a + 16, u);
    WriteF32(a + 20, v);
    WriteU32(a + 24, rgba);
  }
};

TEST_F(ImmediateEmittersTest, BatchVertexReordersColourAndCounts) {
  WriteBatchVertex(kSource, 1, 2, 3, 0.25f, 0.75f, 0x11223344);
  WriteU32(front::kImmediateVertexCount, 7);
  Call(slots::ImmediateBatchVertex, {kSource});
  Call(slots::ImmediateBatchVertex, {kSource});
  EXPECT_EQ(ReadU32(front::kImmediateVertexCount), 9u);
  // Two vertices of 24 bytes each move the pointer by 48, although the source vertices are 28
  // bytes long.
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState), kWriteArea + 48);
  for (uint32_t p : {kWriteArea, kWriteArea + 24}) {
    EXPECT_EQ(ReadFloats(p, 3), (std::vector<float>{1, 2, 3}));
    // The colour is rotated right by eight bits, from RGBA to ARGB: the low byte 0x44 becomes the
    // top one.
    EXPECT_EQ(ReadU32(p + 12), 0x44112233u);
    EXPECT_EQ(ReadFloats(p + 16, 2), (std::vector<float>{0.25f, 0.75f}));
  }
}

TEST_F(ImmediateEmittersTest, TransformedVertexMovesOnlyThePosition) {
  constexpr uint32_t kMatrix = 0x65001000;
  WriteBatchVertex(kSource, 1, 2, 3, 0.5f, 0.125f, 0xA0B0C0D0);
  // Identity first: the same bytes as the plain emitter.
  Call(slots::Matrix4Identity, {kMatrix});
  Call(slots::ImmediateBatchVertex, {kSource});
  Call(slots::ImmediateBatchVertexTransformed, {kMatrix, kSource});
  for (uint32_t i = 0; i < 24; i += 4) EXPECT_EQ(ReadU32(kWriteArea + i), ReadU32(kWriteArea + 24 + i));
  // Then a translation by (10, 20, 30) with column 3 ignored.
  WriteF32(kMatrix + 48, 10);
  WriteF32(kMatrix + 52, 20);
  WriteF32(kMatrix + 56, 30);
  // This is column 3 of row 0. Were it used, w would become 1 + 99 * 1 = 100, and a divide by it
  // would spoil the position.
  WriteF32(kMatrix + 12, 99);
  Call(slots::ImmediateBatchVertexTransformed, {kMatrix, kSource});
  EXPECT_EQ(ReadFloats(kWriteArea + 48, 3), (std::vector<float>{11, 22, 33}));
  EXPECT_EQ(ReadU32(kWriteArea + 60), 0xD0A0B0C0u);
  EXPECT_EQ(ReadU32(front::kImmediateVertexCount), 3u);
}

TEST_F(ImmediateEmittersTest, BeginTrianglesSetsTargetAndOpensList) {
  WatchDevice();
  WriteU32(front::kImmediateVertexCount, 5);
  Call(slots::ImmediateBatchBeginTriangles, {2});
  // Three vertices for each of the 2 triangles make a target of 6, and the running count of 5 is
  // left as it was.
  EXPECT_EQ(ReadU32(front::kImmediateVertexTarget), 6u);
  EXPECT_EQ(ReadU32(front::kImmediateVertexCount), 5u);
  EXPECT_EQ(log, (std::vector<std::string>{"begin=4,2"}));
}

TEST_F(ImmediateEmittersTest, ColouredRectTruncatesChannelsWithoutClamping) {
  struct Case {
    float r, g, b, a;
    // The words are ARGB. In the first case 0.1 * 255 = 25.5 truncates to 0x19 and 0.4 * 255 gives
    // 0x66. In the third, 257 is 0x101 and keeps its low byte 0x01, and -127 keeps 0x81. A huge
    // value saturates at 0x7FFFFFFF, whose low byte is 0xFF.
    uint32_t want;
  } cases[] = {{0.1f, 0.2f, 0.3f, 0.4f, 0x6619334C},
               {1.0f, 0.999f, 0.0f, 0.5f, 0x7FFFFE00},
               {257.0f / 255.0f, -127.0f / 255.0f, 0, 1, 0xFF018100},
               {NAN, 1e20f, -1e20f, 0, 0x0000FF00},
               // Past a signed word but inside an unsigned one: still the top.
               {0, 1e7f, 0, 0, 0x0000FF00}};
  for (const auto& c : cases) {
    WriteU32(tb::kImmediateDrawState, kWriteArea);
    Call(slots::EmitColouredTexturedRect, {},
         {c.r, c.g, c.b, c.a, 1, 2, 3, 4, 0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(ReadU32(kWriteArea + 12), c.want) << c.r;
    EXPECT_EQ(ReadU32(tb::kImmediateDrawState), kWriteArea + 144);
  }
  // The arguments are passed as doubles but stored as floats, so the expected values must be
  // floats too.
  const float u0 = 0.1f, v0 = 0.2f, u1 = 0.3f, v1 = 0.4f;
  const std::vector<std::vector<float>> want = {{1, 2, u0, v0}, {3, 2, u1, v0}, {3, 4, u1, v1},
                                                {1, 2, u0, v0}, {3, 4, u1, v1}, {1, 4, u0, v1}};
  for (unsigned i = 0; i < 6; ++i) {
    const uint32_t p = kWriteArea + 24 * i;
    EXPECT_EQ((std::vector<float>{ReadF32(p), ReadF32(p + 4), ReadF32(p + 16), ReadF32(p + 20)}),
              want[i]);
    EXPECT_EQ(ReadF32(p + 8), 0.0f);
  }
}

TEST_F(ImmediateEmittersTest, FixedShapesIgnoreTheirUnreadArguments) {
  // The fourth argument, 999, is the unread one, since x stays 1 on the whole face.
  Call(slots::EmitQuadConstantX, {}, {1, 2, 3, 999, 5, 6});
  const std::vector<std::vector<float>> face = {{1, 2, 3}, {1, 5, 3}, {1, 5, 6},
                                                {1, 2, 3}, {1, 2, 6}, {1, 5, 6}};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(ReadFloats(kWriteArea + 12 * i, 3), face[i]);
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState), kWriteArea + 72);

  WriteU32(tb::kImmediateDrawState, kWriteArea);
  // Arguments five and six are unread: the first corner has texture coordinates (0, 0) and the
  // opposite one takes the last two arguments.
  Call(slots::EmitTexturedRect, {}, {1, 2, 3, 4, 777, 888, 0.5, 0.25});
  const std::vector<std::vector<float>> rect = {{1, 2, 0, 0, 0},      {3, 2, 0, 0.5f, 0},
                                                {3, 4, 0, 0.5f, 0.25f}, {1, 2, 0, 0, 0},
                                                {3, 4, 0, 0.5f, 0.25f}, {1, 4, 0, 0, 0.25f}};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(ReadFloats(kWriteArea + 20 * i, 5), rect[i]);
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState), kWriteArea + 120);
}

}  // namespace
