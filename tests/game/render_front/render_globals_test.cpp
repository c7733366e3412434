#include <cmath>

#include "consolelib/d3d/device_record.h"
#include "core_matrix4/matrix4.h"
#include "front_bench.h"
#include "game_view/game_view.h"
#include "support/d3d_fixture.h"

namespace {

using tb::test::FrontBench;
namespace slots = tb::slots;

// Start of six consecutive 4x4 float matrices of 64 bytes each, so slot n lies at kSlots + 64 * n.
constexpr uint32_t kSlots = 0x82F0DD70;

class RenderGlobalsTest : public FrontBench {
 protected:
  using Mat = std::array<std::array<float, 4>, 4>;
  // Reads a matrix stored row by row: element [3][0], the x translation, is at +48.
  Mat ReadMat(uint32_t a) const {
    Mat m;
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j) m[i][j] = ReadF32(a + 16 * i + 4 * j);
    return m;
  }
  // The plain row-by-column product. With row vectors, x is the transform applied first.
  static Mat Multiply(const Mat& x, const Mat& y) {
    Mat r{};
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j) {
        float s = 0;
        for (unsigned k = 0; k < 4; ++k) s += x[i][k] * y[k][j];
        r[i][j] = s;
      }
    return r;
  }
  static void ExpectNear(const Mat& got, const Mat& want) {
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-6) << i << j;
  }
};

TEST_F(RenderGlobalsTest, DefaultMatricesAreTheFixedProducts) {
  // The host's sine and cosine: the bench's image lacks the game routine's
  // constants, and its zeros would make the rotations commute.
  Double(slots::ScalarSinCos, [](tb::PPCContext& c, uint8_t* b) {
    // The angle is narrowed to float before the host function sees it. The sine goes to the
    // address in r3 and the cosine to the one in r4.
    tb::StoreF32(b, c.r3.u32, std::sin(static_cast<float>(c.f1.f64)));
    tb::StoreF32(b, c.r4.u32, std::cos(static_cast<float>(c.f1.f64)));
  });
  WriteF32(0x82002ECC, 0.5f);   // A
  WriteF32(0x82002EC8, -1.25f);  // B
  // Sixteen different values, 1 to 16, so a misplaced row or column changes the result.
  for (unsigned i = 0; i < 16; ++i) WriteF32(0x82062EB0 + 4 * i, float(i + 1));
  const float slot4[3] = {1, 2, 3}, slot5[3] = {-4, 5, 0.5f};
  for (unsigned i = 0; i < 3; ++i) {
    WriteF32(0x824202D0 + 4 * i, slot4[i]);
    WriteF32(0x824202C4 + 4 * i, slot5[i]);
  }
  // A guard word directly behind the last matrix, which would change if a copy ran past its 64
  // bytes.
  constexpr uint32_t kAfterSlots = kSlots + 6 * 64;  // the word after slot 5
  WriteU32(kAfterSlots, 0x5A5A5A5A);
  Call(slots::InitDefaultMatrices);
  EXPECT_EQ(ReadU32(kAfterSlots), 0x5A5A5A5Au) << "each copy is of the matrix's sixteen words";

  // The slots of the rotations as the matrix library builds them.
  constexpr uint32_t kScratch = 0x68000000;
  // Builds the expected rotation with the game's own routine, so the sine and cosine double above
  // applies to both sides. The matrix is read out at once because the next call reuses the scratch
  // area.
  auto rotation = [&](char axis, float angle) {
    Call(slots::Matrix4RotationAxis, {kScratch, uint64_t(axis)}, {angle});
    return ReadMat(kScratch);
  };
  const Mat identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const Mat rz_a = rotation('z', 0.5f), rz_b = rotation('z', -1.25f), rx_a = rotation('x', 0.5f);
  // The identity and the plain rotations must match exactly. The products below allow 1e-6, since
  // their sums may round differently.
  EXPECT_EQ(ReadMat(kSlots), identity);
  EXPECT_EQ(ReadMat(kSlots + 64), rz_a);
  EXPECT_EQ(ReadMat(kSlots + 128), rz_b);
  // Rotation about z comes first, then about x. The order matters because the two do not commute.
  ExpectNear(ReadMat(kSlots + 192), Multiply(rz_a, rx_a));
  // Translated in their own frame: row 3 += x row 0 + y row 1 + z row 2.
  auto translated = [](Mat m, const float (&t)[3]) {
    // Only row 3 changes. For slot 4, element [3][0] is 13 + 1 * 1 + 2 * 5 + 3 * 9 = 51.
    for (unsigned j = 0; j < 4; ++j) m[3][j] += t[0] * m[0][j] + t[1] * m[1][j] + t[2] * m[2][j];
    return m;
  };
  ExpectNear(ReadMat(kSlots + 256), translated(ReadMat(0x82062EB0), slot4));
  ExpectNear(ReadMat(kSlots + 320), translated(rz_b, slot5));
  // The source matrix must stay untouched. Had it been translated in place, this element would be
  // 16 + 4 + 16 + 36 = 72.
  EXPECT_EQ(ReadMat(0x82062EB0)[3][3], 16.0f);
}

TEST_F(RenderGlobalsTest, ShadersAndSceneTexturesAtStartUp) {
  constexpr uint32_t kColour = 0x69000000, kDepth = 0x69001000, kView = 0x69002000;
  // The low twelve bits are set on purpose, so the test can see them masked off before the address
  // is used.
  WriteU32(kDepth + 32, 0x1ABCD123);
  auto& create = Double(slots::D3DDevice_CreateTexture, [](tb::PPCContext& c, uint8_t*) {
    // Both textures come from the same routine, and the format in r8 tells the colour one from the
    // depth one.
    c.r3.u64 = c.r8.u32 == 0x18280186 ? kColour : kDepth;
  });
  auto& alloc = Double(slots::GameAlloc, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = kView; });
  uint32_t header_args[12] = {};
  Double(slots::SetTextureHeader, [&](tb::PPCContext& c, uint8_t* b) {
    for (unsigned i = 0; i < 8; ++i) header_args[i] = c.gpr(3 + i).u32;
    // The first eight arguments are in r3 to r10, and the other four are read from stack positions
    // 9 to 12.
    for (unsigned i = 8; i < 12; ++i) header_args[i] = tb::StackArgument(b, c, i + 1);
  });
  auto& offset = Double(slots::OffsetTextureHeaderBase);
  std::vector<std::pair<uint32_t, uint32_t>> compiled;
  // Notes the text and the destination in call order. Pixel and vertex compiles share the list, so
  // it does not show which of the two routines was used.
  auto record = [&](tb::PPCContext& c, uint8_t*) { compiled.push_back({c.r3.u32, c.r4.u32}); };
  Double(slots::CompilePixelShader, record);
  Double(slots::CompileVertexShader, record);
  // A table of nine pointers to shader texts. The texts are never read here, as the compile
  // routines are doubled.
  for (unsigned i = 0; i < 9; ++i) WriteU32(0x824202A0 + 4 * i, 0x6A000000 + 0x100 * i);
  // Stale words under the stack pointer: every stack argument is written, zeros too.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t a = sp - 0x400; a < sp; a += 4) WriteU32(a, 0x5A5A5A5A);

  Call(slots::InitShaders, {1280, 720});
  ASSERT_EQ(create.count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    const auto& r = create.calls[i].r;
    // The format, r[5], is left out here because it differs between the two textures.
    EXPECT_EQ((std::vector<uint64_t>{r[0], r[1], r[2], r[3], r[4], r[6], r[7]}),
              (std::vector<uint64_t>{1280, 720, 1, 1, 0, 0, 3}));
  }
  EXPECT_EQ(create.calls[1].r[5], 0x2D200196u);
  EXPECT_EQ(ReadU32(0x82F0DF0C), kColour);
  EXPECT_EQ(ReadU32(0x82F0DD60), kDepth);
  EXPECT_EQ(alloc.last().r[0], 52u);
  EXPECT_EQ(ReadU32(0x82F0DEFC), kView);
  // The depth view is described in the colour texture's format. The ninth value is 1280 * 4 =
  // 5120, and the tenth is the allocated view.
  const uint32_t want_header[12] = {1280, 720, 1, 0, 0x18280186, 0, 0, 0, 5120, kView, 0, 0};
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(header_args[i], want_header[i]) << i;
  // The view moves onto the depth texture's page-aligned memory.
  EXPECT_EQ(offset.last().r[0], kView);
  EXPECT_EQ(offset.last().r[1], 0x1ABCD000u);
  EXPECT_EQ(offset.last().r[2], 0u);
  // The destinations are not in address order, so each text has to be checked against its own
  // word.
  const uint32_t dest[9] = {0x82F0DF08, 0x82F0DEF4, 0x82F0DEF0, 0x82F0DEF8, 0x82F0DD6C,
                            0x82F0DD68, 0x82F0DD64, 0x82F0DF00, 0x82F0DF04};
  ASSERT_EQ(compiled.size(), 9u);
  for (unsigned i = 0; i < 9; ++i) {
    EXPECT_EQ(compiled[i].first, 0x6A000000 + 0x100 * i);
    EXPECT_EQ(compiled[i].second, dest[i]);
  }
}

TEST_F(RenderGlobalsTest, TheDepthViewHeaderIsSetByTheStandInFromTheStackArguments) {
  // The header routine itself reads the view's address and the size words
  // from the stack slots InitShaders fills; stale words lie there before.
  constexpr uint32_t kView = 0x69002000;
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // The pattern also covers 0x40 bytes from the stack pointer up, which belong to the caller and
  // are compared again at the end.
  for (uint32_t a = sp - 0x400; a < sp + 0x40; a += 4) WriteU32(a, 0x5A5A5A5A);
  Double(slots::D3DDevice_CreateTexture, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x69000000; });
  Double(slots::GameAlloc, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = kView; });
  Double(slots::OffsetTextureHeaderBase);
  Double(slots::CompilePixelShader);
  Double(slots::CompileVertexShader);
  Call(slots::InitShaders, {1280, 720});
  // The header routine is not doubled in this test, so the layout read here results from the
  // arguments it found on the stack.
  const tb::d3d::TextureLayout t = tb::d3d::ReadTextureLayout(base(), kView);
  EXPECT_EQ(t.width, 1280u);
  EXPECT_EQ(t.height, 720u);
  EXPECT_EQ(t.levels, 1u);
  // The stack slots lie in InitShaders' own frame: the caller's, from the
  // stack pointer up, is left alone.
  for (uint32_t a = sp; a < sp + 0x40; a += 4) EXPECT_EQ(ReadU32(a), 0x5A5A5A5Au) << std::hex << a;
}

// Tests the compile routine with a made-up buffer object whose first word points to a table of
// routines. The routine finds them by guest address, so the tests install the function table after
// setting their doubles and before the call.
class CompileVertexShaderTest : public FrontBench {
 protected:
  static constexpr uint32_t kText = 0x6B000000, kOut = 0x6B000100;
  static constexpr uint32_t kBuffer = 0x6B000200, kTable = 0x6B000300, kCode = 0x6B000400;
  // Two declared routines stand for the buffer's table entries.
  rex::GuestFunctionSlot& get_pointer_ = slots::Matrix4Transpose;
  rex::GuestFunctionSlot& release_ = slots::Matrix4Scaling;

  void SetUp() override {
    FrontBench::SetUp();
    WriteString(kText, "float4 main() : POSITION { return 0; }");
    WriteU32(kBuffer, kTable);
    // Entry +8 releases the buffer and entry +12 returns the pointer to its contents.
    WriteU32(kTable + 8, release_.guest_address());
    WriteU32(kTable + 12, get_pointer_.guest_address());
    WriteString(kCode, "code");
  }
};

TEST_F(CompileVertexShaderTest, CompilesTheTextWithoutItsTerminator) {
  std::vector<uint64_t> args;
  // Both start with the opposite of what is expected, so the checks below fail if the double never
  // runs.
  uint32_t error_word = 0, table_word = 1;
  auto& compile = Double(slots::D3DXCompileShader, [&](tb::PPCContext& c, uint8_t* b) {
    for (unsigned i = 0; i < 8; ++i) args.push_back(c.gpr(3 + i).u32);
    error_word = tb::StackArgument(b, c, 9);
    table_word = tb::StackArgument(b, c, 10);
    // Position eight holds the address of the compiled buffer's word and position nine that of the
    // error word. Both words must be zero on entry, as the compiler may leave either one
    // unwritten.
    EXPECT_EQ(tb::Load32(b, c.r10.u32), 0u);
    EXPECT_EQ(tb::Load32(b, error_word), 0u);
    tb::Store32(b, c.r10.u32, kBuffer);
  });
  auto& pointer = Double(get_pointer_, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = kCode; });
  auto& release = Double(release_);
  auto& create = Double(slots::D3DDevice_CreateVertexShader,
                        [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x6C000000; });
  InstallFunctionTable();
  // The compile's two result words lie in the frame, over an earlier call's leftovers.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  rex::FillBytes(base(), sp - 0x1000, 0xAB, 0x1000);
  Call(slots::CompileVertexShader, {kText, kOut});
  ASSERT_EQ(compile.count(), 1u);
  EXPECT_EQ(args[0], kText);
  // The text has 38 characters, and its terminator is not counted.
  EXPECT_EQ(args[1], 38u);
  EXPECT_EQ(args[2], 0u);
  EXPECT_EQ(args[3], 0u);
  // The addresses of the entry point name and the profile. CompileWithStandInTest below puts main
  // and vs_3_0 there.
  EXPECT_EQ(args[4], 0x82002ED0u);
  EXPECT_EQ(args[5], 0x82002EE0u);
  EXPECT_EQ(args[6], 0u);
  EXPECT_NE(error_word, 0u);
  EXPECT_EQ(table_word, 0u);
  EXPECT_EQ(pointer.last().r[0], kBuffer);
  EXPECT_EQ(create.last().r[0], kCode);
  // The compiled buffer is released once, after its code has gone to the shader creation. The
  // error word stayed zero, so there is no second release.
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().r[0], kBuffer);
  EXPECT_EQ(ReadU32(kOut), 0x6C000000u);
}

// The length handed on counts the text's characters, none for an empty text
// (here in front of a longer text's rest).
TEST_F(CompileVertexShaderTest, TheLengthIsTheCharactersBeforeTheTerminator) {
  std::vector<uint32_t> lengths;
  // This double leaves both result words at zero, so there is no buffer to read or release.
  Double(slots::D3DXCompileShader, [&](tb::PPCContext& c, uint8_t*) { lengths.push_back(c.r4.u32); });
  InstallFunctionTable();
  WriteString(kText, "x");
  Call(slots::CompileVertexShader, {kText, kOut});
  WriteString(kText, "");
  Call(slots::CompileVertexShader, {kText, kOut});
  EXPECT_EQ(lengths, (std::vector<uint32_t>{1, 0}));
}

TEST_F(CompileVertexShaderTest, FailedCompileLogsAndLeavesTheHandleZero) {
  constexpr uint32_t kErrors = 0x6B000500, kErrorText = 0x6B000600;
  // The error buffer shares the table of the compiled one, so the same two doubles serve it.
  WriteU32(kErrors, kTable);
  WriteString(kErrorText, "error X3000: syntax error");
  // The message has 25 characters and its terminator is at +25, so this text starts right behind
  // it.
  WriteString(kErrorText + 26, "what lies after it");  // past the message's terminator
  // A nonzero start value shows that the failing path writes the zero itself.
  WriteU32(kOut, 0xFFFFFFFF);
  Double(slots::D3DXCompileShader, [](tb::PPCContext& c, uint8_t* b) {
    // Sets the error word alone. The compiled buffer's word stays zero, which marks the failure.
    tb::Store32(b, tb::StackArgument(b, c, 9), kErrors);
  });
  Double(get_pointer_, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = kErrorText; });
  auto& create = Double(slots::D3DDevice_CreateVertexShader);
  auto& release = Double(release_);
  InstallFunctionTable();
  tb::test::LogCapture logs;
  const auto result = Call(slots::CompileVertexShader, {kText, kOut});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(ReadU32(kOut), 0u);
  EXPECT_EQ(create.count(), 0u);
  EXPECT_TRUE(logs.Contains("syntax error"));
  EXPECT_FALSE(logs.Contains("lies after"));
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().r[0], kErrors);
  // A message without its terminator in its first 1024 characters is cut
  // after them.
  WriteString(kErrorText, std::string(1024, 'e') + "Z");
  tb::test::LogCapture long_logs;
  Call(slots::CompileVertexShader, {kText, kOut});
  EXPECT_TRUE(long_logs.Contains("did not compile: " + std::string(1024, 'e')));
  EXPECT_FALSE(long_logs.Contains("eZ"));
}

// The compile routines against the library stand-in's compiler.
class CompileWithStandInTest : public FrontBench {
 protected:
  static constexpr uint32_t kText = 0x6B000000, kOut = 0x6B000100;
  void SetUp() override {
    FrontBench::SetUp();
    tb::d3d::ResetStandIn();
    // The compile routines read the entry point name and the profiles from these image addresses,
    // which the bench has to fill.
    WriteString(0x82002ED0, "main");
    WriteString(0x82002EE0, "vs_3_0");
    WriteString(0x82002ED8, "ps_3_0");
    InstallFunctionTable();
  }
  void TearDown() override {
    tb::d3d::ResetStandIn();
    FrontBench::TearDown();
  }
};

TEST_F(CompileWithStandInTest, BothKindsMakeTheirShaderFromTheCompiledContainer) {
  WriteString(kText, "float4 main() : COLOR { return 1; }");
  Call(slots::CompilePixelShader, {kText, kOut});
  const uint32_t pixel = ReadU32(kOut);
  ASSERT_NE(pixel, 0u);
  // The container's first word is 0x102A1100 for a pixel shader and 0x102A1101 for a vertex
  // shader. The shift drops the low byte, which is the byte at +3 and holds the kind.
  EXPECT_EQ(ReadU32(pixel + tb::d3d::kPixelShaderContainer) >> 8, 0x102A11u);
  EXPECT_EQ(ReadU8(pixel + tb::d3d::kPixelShaderContainer + 3), 0u);
  Call(slots::CompileVertexShader, {kText, kOut});
  EXPECT_EQ(ReadU8(ReadU32(kOut) + tb::d3d::kVertexShaderContainer + 3), 1u);
  // One release for each compile: both succeeded, so neither produced an error buffer.
  EXPECT_EQ(tb::d3d::CallsTo("D3DXBuffer_Release").size(), 2u);
}

TEST_F(CompileWithStandInTest, AFailedCompileReleasesTheErrorBufferAndLeavesZero) {
  // The function is called other, so the search for the entry point main fails although the text
  // is otherwise well formed.
  WriteString(kText, "float4 other() : COLOR { return 1; }");
  WriteU32(kOut, 0xFFFFFFFF);
  tb::test::LogCapture logs;
  Call(slots::CompilePixelShader, {kText, kOut});
  EXPECT_EQ(ReadU32(kOut), 0u);
  EXPECT_TRUE(logs.Contains("Pixel shader did not compile: entry point 'main' not found"));
  EXPECT_EQ(tb::d3d::CallsTo("D3DDevice_CreatePixelShader").size(), 0u);
  const auto releases = tb::d3d::CallsTo("D3DXBuffer_Release");
  ASSERT_EQ(releases.size(), 1u);
}

TEST_F(RenderGlobalsTest, SceneParamFlagAndGameWordSetters) {
  WriteU32(tb::kSceneParamWord, 0x12345678);
  // The low bit of the argument goes to bit 31 of the word: 3 sets it, turning 0x1 at the top into
  // 0x9, and 2 clears it. The other 31 bits are kept.
  Call(tb::slots::SceneParamsReset, {3});
  EXPECT_EQ(ReadU32(tb::kSceneParamWord), 0x92345678u);
  Call(tb::slots::SceneParamsReset, {2});
  EXPECT_EQ(ReadU32(tb::kSceneParamWord), 0x12345678u);

  // The setter also returns the value it stores.
  EXPECT_EQ(Call(tb::slots::SetGameWord0480, {0xCAFE}).u32(), 0xCAFEu);
  EXPECT_EQ(ReadU32(tb::kGameWord0480), 0xCAFEu);
}

}  // namespace
