// Immediate batches, the immediate matrices and the built-in vertex shaders
// against the Direct3D stand-in.
#include <gtest/gtest.h>

#include <array>

#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;
using tb::test::D3DBench;

constexpr uint32_t kState = 0x82F0CCA0;

class ImmediateBatchTest : public D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device = CreateDevice(1280, 720, kRenderDeviceWord);
    InstallFunctionTable();
  }
  const ImmediateDrawState& State() const { return View<ImmediateDrawState>(base(), kState); }
  // Vertex counts asked of BeginVertices, in order.
  std::vector<uint32_t> Begins() const {
    std::vector<uint32_t> counts;
    for (const auto& call : Calls("D3DDevice_BeginVertices")) counts.push_back(call.r[2]);
    return counts;
  }
  void Begin(uint32_t kind, uint32_t count, uint32_t stride) {
    // The stride is no argument of the begin call, which takes it from the state at +4 to size the
    // chunks, so it has to be written first.
    WriteU32(kState + 4, stride);
    Call(slots::ImmediateBatchBegin, {kState, kind, count});
  }
  // One call stands for one primitive, not one vertex.
  void Advance(uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) Call(slots::ImmediateBatchAdvance, {kState});
  }
  uint32_t device = 0;
};

TEST_F(ImmediateBatchTest, OneChunkBatchesOpenOnceAndAdvanceDoesNothing) {
  Begin(4, 2, 12);
  // Kind 4 takes three vertices a primitive, so two primitives ask for 6. At 12 bytes each that is
  // 72 bytes, far below the 250,000 of one chunk.
  EXPECT_EQ(Begins(), std::vector<uint32_t>{6});
  EXPECT_EQ(State().write, ReadU32(device + d3d::kPendingPointer));
  EXPECT_NE(State().write, 0u);
  EXPECT_EQ(State().primitives_left, 2);
  EXPECT_EQ(State().chunk_left, 2);
  EXPECT_EQ(State().vertices_per_primitive, 3);
  EXPECT_EQ(State().single_chunk, 1);
  Advance(2);
  // With a single chunk there is no next one to open, so the count is not run down and is still 2
  // after two advances.
  EXPECT_EQ(State().primitives_left, 2);
  Call(slots::ImmediateBatchEnd, {kState});
  ASSERT_EQ(d3d::Draws().size(), 1u);
  EXPECT_EQ(d3d::Draws()[0].count, 6u);
  EXPECT_EQ(d3d::Draws()[0].primitive, 4u);

  // Exactly 250,000 bytes stays one chunk.
  Begin(2, 5000, 25);
  // Kind 2 takes two vertices a primitive: 2 x 5000 x 25 = 250,000 bytes.
  EXPECT_EQ(State().single_chunk, 1);
  EXPECT_EQ(Begins().back(), 10000u);
  // So do exactly 65,535 primitives.
  Begin(1, 65535, 1);
  EXPECT_EQ(State().single_chunk, 1);
  EXPECT_EQ(Begins().back(), 65535u);
}

TEST_F(ImmediateBatchTest, LargeBatchesChunkBySizeOrByPrimitiveCount) {
  // `chunk` is the primitives in a full chunk and `last_chunk` what remains for the final one:
  // 5000 - 2603 = 2397, and 70000 - 2 x 31249 = 7502.
  struct Case {
    uint32_t kind, stride, count;
    int32_t chunk;
    uint32_t last_chunk;
  };
  // Size is judged first. A batch over 250,000 bytes is split by size alone, which is why 250,001
  // one-byte primitives get chunks of 249,999, far above 65,535. The primitive limit sets the
  // chunk only when the bytes would have fitted.
  const Case cases[] = {
      {13, 24, 5000, 2603, 2397},   // by size: (250,000 / 4) / 24 - 1
      {2, 4, 70000, 31249, 7502},   // by size, not by the primitive limit
      {1, 1, 70000, 65535, 4465},   // by the primitive limit
      {1, 1, 250000, 65535, 53395},   // 250,000 bytes fit one chunk's size: by the primitive limit
      {1, 1, 250001, 249999, 2},      // a byte more: by size
      {1, 1, 65536, 65535, 1},        // one primitive past the limit
      {1, 1, 131069, 65535, 65534},   // a last chunk one short of the limit
  };
  for (const Case& c : cases) {
    d3d::ResetStandIn();
    // Begin has to clear this flag itself: if the 1 stayed, Advance would do nothing and the later
    // chunks would not be opened.
    WriteU32(kState + 28, 1);  // left from a one-chunk batch
    Begin(c.kind, c.count, c.stride);
    EXPECT_EQ(State().chunk_primitives, c.chunk);
    EXPECT_EQ(State().single_chunk, 0);
    const uint32_t vpp = static_cast<uint32_t>(State().vertices_per_primitive);
    EXPECT_EQ(Begins(), std::vector<uint32_t>{vpp * c.chunk});
    // Every full chunk is ended and the next one opened on the Advance after it.
    Advance(c.count);
    const auto begins = Begins();
    // The division rounds up: 5000 primitives in chunks of 2603 give (5000 + 2602) / 2603 = 2
    // begins.
    ASSERT_EQ(begins.size(), (c.count + c.chunk - 1) / c.chunk);
    EXPECT_EQ(begins.back(), vpp * c.last_chunk);
    // The last chunk is still open here and is closed by ImmediateBatchEnd, so the ends are one
    // short of the begins while the draws checked after it match them.
    EXPECT_EQ(Calls("D3DDevice_EndVertices").size(), begins.size() - 1);
    EXPECT_EQ(State().primitives_left, 0);
    EXPECT_EQ(State().chunk_left, 0);
    Call(slots::ImmediateBatchEnd, {kState});
    EXPECT_EQ(d3d::Draws().size(), begins.size());
  }
}

TEST_F(ImmediateBatchTest, ARefusedBeginLeavesNoWritePointerAndAsksForSpace) {
  // A result of 0 plays the device's refusal. It becomes the write pointer, which is how later
  // calls can tell that there is nowhere to write.
  DoubleReturning(slots::D3DDevice_BeginVertices, 0);
  Begin(4, 2, 12);
  EXPECT_EQ(State().write, 0u);
  const auto queries = Calls("D3DDevice_QueryBufferSpace");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].r[0], device);
  EXPECT_NE(queries[0].r[1], 0u);
  Call(slots::ImmediateBatchEnd, {kState});
  EXPECT_TRUE(d3d::Draws().empty());
}

TEST_F(ImmediateBatchTest, AnUnknownKindTrapsOnItsDivision) {
  tb::test::LogCapture log;
  // Kind 5 gives 0 vertices a primitive, and the chunk arithmetic divides by that count. The trap
  // is logged and the call still returns, so the state can be read afterwards.
  Begin(5, 3, 12);
  EXPECT_EQ(State().vertices_per_primitive, 0);
  EXPECT_EQ(State().chunk_left, 0);
  EXPECT_TRUE(log.Contains("trap"));
}

TEST_F(ImmediateBatchTest, EmittersDropTheirVerticesWhenTheBatchWasRefused) {
  DoubleReturning(slots::D3DDevice_BeginVertices, 0);
  // An emitter that ignored the zero write pointer would store from guest address 0 upwards, so
  // the word there is marked beforehand.
  WriteU32(0, 0xA5A5A5A5);
  Begin(4, 2, 20);
  Call(slots::EmitTexturedRect, {}, {0, 0, 10, 10, 0, 0, 1, 1});
  EXPECT_EQ(State().write, 0u);
  WriteU32(0x82F96000, 0x3F800000);  // a 28-byte batch vertex
  Call(slots::ImmediateBatchVertex, {0x82F96000});
  EXPECT_EQ(State().write, 0u);
  EXPECT_EQ(ReadU32(0), 0xA5A5A5A5u);
  EXPECT_EQ(ReadU32(24), 0u);
  Call(slots::ImmediateBatchEnd, {kState});
  EXPECT_TRUE(d3d::Draws().empty());
}

class ImmediateTransformTest : public ImmediateBatchTest {
 protected:
  using Mat = std::array<std::array<float, 4>, 4>;
  void WriteMat(uint32_t a, const Mat& m) {
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j) WriteF32(a + 16 * i + 4 * j, m[i][j]);
  }
  // Multiplies rows of `a` by columns of `b`. The test matrices hold small whole numbers, so the
  // sums are exact in float and can be compared with EXPECT_EQ.
  static Mat Product(const Mat& a, const Mat& b) {
    Mat r{};
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j)
        for (unsigned k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
  }
  static constexpr Mat kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The view and projection are not symmetric and do not commute, so a transposed result or
  // swapped operands would show in the constants.
  static constexpr Mat kView = {{{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}};
  static constexpr Mat kProjection = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}}};
  static constexpr uint32_t kSource = 0x82F93000;
};

TEST_F(ImmediateTransformTest, TheConstantsHoldTheColumnsOfTheProduct) {
  WriteMat(kSource, kView);
  Call(slots::SetImmediateViewMatrix, {kSource});
  WriteMat(kSource, kProjection);
  Call(slots::SetImmediateProjectionMatrix, {kSource});
  WriteMat(kSource, kIdentity);
  Call(slots::SetImmediateWorldMatrix, {kSource});
  // The setter has to copy the matrix: kSource has been overwritten twice since the view was set,
  // yet the fourth row, at 3 x 16 bytes, still begins with 3.
  EXPECT_EQ(ReadF32(kImmediateViewMatrix + 48), 3.0f);
  const Mat c = Product(kProjection, kView);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned k = 0; k < 4; ++k)
      EXPECT_EQ(ReadF32(device + d3d::kVertexConstants + 16 * i + 4 * k), c[k][i]) << i << k;
  EXPECT_EQ(ReadU64(device + d3d::kVertexPending), 0x8000000000000000ull);
  // Each setter uploads the product again, so three of them make three uploads and no separate
  // apply call is needed.
  EXPECT_EQ(Calls("D3DDevice_SetVertexShaderConstantFN").size(), 3u);
  // The world matrix comes first in the product.
  constexpr Mat kWorld = {{{0, 1, 0, 0}, {2, 0, 0, 0}, {0, 0, 3, 0}, {7, 8, 9, 1}}};
  WriteMat(kSource, kWorld);
  Call(slots::SetImmediateWorldMatrix, {kSource});
  const Mat w = Product(c, kWorld);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned k = 0; k < 4; ++k)
      EXPECT_EQ(ReadF32(device + d3d::kVertexConstants + 16 * i + 4 * k), w[k][i]) << i << k;
}

TEST_F(ImmediateTransformTest, BuiltinShadersAreMadeOnceAndTheOddOnesSkipTheMatrices) {
  // An entry is 16 bytes: the shader function, the element list, then the shader and the
  // declaration made from them, at +8 and +12.
  const uint32_t entry = kBuiltinVertexShaders + 16 * 2;
  WriteU32(entry, 0x82F94000);      // a function that is no container: still an object
  WriteU32(entry + 4, 0x82F94100);  // one element, then the end
  WriteU16(0x82F94100, 0);
  WriteU16(0x82F94102, 12);
  WriteU32(0x82F94104, 0x002A23B9);
  // Elements are 12 bytes apart, and a first halfword of 0xFF ends the list, so the declaration
  // counts one element.
  WriteU16(0x82F9410C, 0xFF);
  Call(slots::UseBuiltinVertexShader, {2});
  Call(slots::UseBuiltinVertexShader, {2});
  EXPECT_EQ(Calls("D3DDevice_CreateVertexShader").size(), 1u);
  EXPECT_EQ(ReadU32(device + d3d::kVertexShader), ReadU32(entry + 8));
  EXPECT_EQ(View<d3d::ShaderObject>(base(), ReadU32(entry + 8)).function, 0x82F94000u) << "the shader made";
  EXPECT_EQ(ReadU32(device + d3d::kVertexDeclaration), ReadU32(entry + 12));
  const uint32_t declaration = ReadU32(entry + 12);
  EXPECT_EQ(ReadU32(declaration + d3d::kDeclarationCount), 1u) << "the declaration made of the entry's list";
  EXPECT_EQ(ReadU32(declaration + d3d::kDeclarationElements + 4), 0x002A23B9u);
  EXPECT_EQ(ReadU32(device + d3d::kViewportControl) & 0x3F, 0x3Fu);
  // The matrices are uploaded on each use, even when the shader already exists: two uses, two
  // uploads.
  EXPECT_EQ(Calls("D3DDevice_SetVertexShaderConstantFN").size(), 2u);

  WriteU32(device + d3d::kVertexConstants, 0x12345678);
  // With the shader word already filled nothing has to be created, so entry 3 needs no function or
  // element list.
  WriteU32(kBuiltinVertexShaders + 16 * 3 + 8, 0x82F95000);
  Call(slots::UseBuiltinVertexShader, {3});
  EXPECT_EQ(ReadU32(device + d3d::kViewportControl) & 0x3F, 0u);
  EXPECT_EQ(ReadU32(device + d3d::kVertexConstants), 0x12345678u);
  EXPECT_EQ(ReadU32(device + d3d::kVertexShader), 0x82F95000u);

  // Every odd number and only those skip the matrices.
  for (uint32_t n = 0; n < 8; ++n) {
    WriteU32(kBuiltinVertexShaders + 16 * n + 8, 0x82F95000 + 16 * n);
    // The bits start as the opposite of what is expected, so each use has to change them: 0x3F to
    // 0 for odd numbers, 0 to 0x3F for even ones.
    WriteU32(device + d3d::kViewportControl, n % 2 ? 0x3F : 0);
    Call(slots::UseBuiltinVertexShader, {n});
    EXPECT_EQ(ReadU32(device + d3d::kViewportControl) & 0x3F, n % 2 ? 0u : 0x3Fu) << n;
  }
}

}  // namespace
