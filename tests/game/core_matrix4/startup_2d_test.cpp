/*
 * Runs the start-up code that prepares 2D drawing and checks the print state, three matrices and
 * font resources it leaves in guest memory. The graphics device is replaced by doubles that log
 * their order and return fixed objects, so a test can follow each handle from the call that made
 * it to the field that stores it. DoubleDevice has to run before any call that creates resources,
 * while the print-state initialiser can run without it.
 */
#include <string>
#include <vector>

#include "core_matrix4/startup_2d.h"
#include "matrix4_bench.h"
#include "image_constants.h"

namespace {

using tb::test::Mat;

// Each object has a distinct address, so a handle stored in the wrong field is noticed.
constexpr uint32_t kTexture = 0x40001000;
constexpr uint32_t kTextureBits = 0x40100000;
constexpr uint32_t kVertexShader = 0x40002000;
constexpr uint32_t kDeclaration = 0x40003000;
constexpr uint32_t kPixelShader = 0x40004000;

class Startup2DTest : public tb::test::Matrix4Bench {
 protected:
  void SetUp() override {
    Matrix4Bench::SetUp();
    // The code under test reads these values from memory. 1280 and 720 size the projection, 0.75
    // and 1.25 reach the scaling matrix's diagonal, and 0.6 becomes the text scale.
    WriteF32(tb::kConst62C34, 1280.0f);
    WriteF32(tb::kConst3BE0, 720.0f);
    WriteF32(tb::kImage2DScaleX, 0.75f);
    WriteF32(tb::kConst4544, 1.25f);
    WriteF32(tb::kConstB88, 0.6f);
  }

  // Device doubles that record their order and answer fixed objects; the
  // lock hands out the texture's bits.
  void DoubleDevice() {
    // Returns the recorder's address so that a test can inspect the arguments later. The slot is
    // captured by reference and must outlive the double.
    auto answer = [this](rex::GuestFunctionSlot& slot, uint32_t r3) {
      return &Double(slot, [this, r3, &slot](tb::PPCContext& c, uint8_t*) {
        order_.push_back(slot.name());
        c.r3.u64 = r3;
      });
    };
    create_texture_ = answer(tb::slots::D3DDevice_CreateTexture, kTexture);
    lock_ = &Double(tb::slots::D3DTexture_LockRect, [this](tb::PPCContext& c, uint8_t* b) {
      order_.push_back("lock");
      // The locked-rect structure receives the pitch first and the address of the bits four bytes
      // later.
      rex::Store32(b, c.r5.u32, 256);
      rex::Store32(b, c.r5.u32 + 4, kTextureBits);
      c.r3.u64 = 0;
    });
    tiling_ = &Double(tb::slots::SurfaceTilingCopy, [this](tb::PPCContext& c, uint8_t* b) {
      order_.push_back("tile");
      // The four words are copied during the call because r9 points at the caller's temporary,
      // which need not survive the return.
      rect_ = {rex::Load32(b, c.r9.u32), rex::Load32(b, c.r9.u32 + 4), rex::Load32(b, c.r9.u32 + 8),
               rex::Load32(b, c.r9.u32 + 12)};
    });
    unlock_ = answer(tb::slots::D3DTexture_UnlockRect, 0);
    answer(tb::slots::D3DDevice_CreateVertexShader, kVertexShader);
    answer(tb::slots::D3DDevice_CreateVertexDeclaration, kDeclaration);
    answer(tb::slots::D3DDevice_CreatePixelShader, kPixelShader);
  }

  std::vector<std::string> order_;
  std::vector<uint32_t> rect_;
  tb::test::CallRecorder* create_texture_ = nullptr;
  tb::test::CallRecorder* lock_ = nullptr;
  tb::test::CallRecorder* tiling_ = nullptr;
  tb::test::CallRecorder* unlock_ = nullptr;
};

TEST_F(Startup2DTest, SetsUpThePrintStateBufferAndMatrices) {
  DoubleDevice();
  // Stale contents in the state and a nonempty buffer prove that start-up sets both itself.
  FillWords(tb::kTextPrintState, 16, 0xA5A5A5A5);
  WriteU8(tb::kTextPrintBuffer, 'x');
  Call(tb::slots::Init2DProjection);

  const auto& state = tb::View<tb::TextPrintState>(base(), tb::kTextPrintState);
  EXPECT_EQ(state.write.get(), tb::kTextPrintBuffer);
  EXPECT_EQ(state.buffer.get(), tb::kTextPrintBuffer);
  EXPECT_EQ(state.buffer_size.get(), 4224u);
  // A zero first byte replaces the 'x', which leaves an empty string.
  EXPECT_EQ(ReadU8(tb::kTextPrintBuffer), 0);
  EXPECT_EQ(state.text_scale.get(), 0.6f);

  ExpectEqual(ReadMatrix(tb::k2DIdentityMatrix), tb::test::IdentityMat());
  Mat scaling = tb::test::IdentityMat();
  scaling[0][0] = 0.75f, scaling[1][1] = 1.25f;
  ExpectEqual(ReadMatrix(tb::k2DScalingMatrix), scaling);
  // Pixel space, y down: (0, 0) -> (-1, 1), (W, H) -> (1, -1).
  const Mat p = ReadMatrix(tb::k2DProjectionMatrix);
  EXPECT_FLOAT_EQ(p[3][0], -1.0f);
  EXPECT_FLOAT_EQ(p[3][1], 1.0f);
  // The x scale is 2 / 1280, so the right edge comes to 2 - 1 = 1. The y scale is -2 / 720, so the
  // bottom comes to -2 + 1 = -1.
  EXPECT_FLOAT_EQ(1280 * p[0][0] + p[3][0], 1.0f);
  EXPECT_FLOAT_EQ(720 * p[1][1] + p[3][1], -1.0f);
  EXPECT_EQ(p[2][2], -1.0f);
}

TEST_F(Startup2DTest, CreatesTheFontTextureAndShaders) {
  DoubleDevice();
  // Stale words on the stack: the rect is written whole, not left to them.
  FillWords(kStackBase, kStackSize / 4, 0xA5A5A5A5);
  Call(tb::slots::Init2DProjection);
  const std::vector<std::string> want = {"D3DDevice_CreateTexture",     "lock",
                                         "tile",
                                         "D3DTexture_UnlockRect",       "D3DDevice_CreateVertexShader",
                                         "D3DDevice_CreateVertexDeclaration", "D3DDevice_CreatePixelShader"};
  // The copy must lie between lock and unlock, as the bits are available just for that span.
  EXPECT_EQ(order_, want);

  const auto& create = create_texture_->last();
  EXPECT_EQ(std::vector<uint64_t>(create.r, create.r + 8),
            (std::vector<uint64_t>{64, 1024, 1, 1, 0, 0x0800014A, 1, 3}));
  // r[2] is not compared because it is the address of the caller's locked-rect structure. The
  // zeros select level 0, the whole surface and no flags.
  EXPECT_EQ(lock_->last().r[0], kTexture);
  EXPECT_EQ(lock_->last().r[1], 0u);
  EXPECT_EQ(lock_->last().r[3], 0u);
  EXPECT_EQ(lock_->last().r[4], 0u);
  const auto& tile = tiling_->last();
  // The destination is the address the lock double handed out, which shows that its answer was
  // used.
  EXPECT_EQ(std::vector<uint64_t>(tile.r, tile.r + 6),
            (std::vector<uint64_t>{kTextureBits, 64, 1024, 0, tb::kFontBitmap, 128}));
  // r[6] is skipped as it is a pointer; the rectangle it leads to is checked through rect_.
  EXPECT_EQ(tile.r[7], 2u);
  EXPECT_EQ(rect_, (std::vector<uint32_t>{0, 0, 64, 1024}));
  EXPECT_EQ(unlock_->last().r[0], kTexture);
  EXPECT_EQ(unlock_->last().r[1], 0u);

  const auto& font = tb::View<tb::FontResources>(base(), tb::kFontResources);
  EXPECT_EQ(font.texture_height.get(), 1024u);
  EXPECT_EQ(font.texture_width.get(), 64u);
  EXPECT_EQ(font.texture.get(), kTexture);
  EXPECT_EQ(font.vertex_shader.get(), kVertexShader);
  EXPECT_EQ(font.vertex_declaration.get(), kDeclaration);
  EXPECT_EQ(font.pixel_shader.get(), kPixelShader);
}

TEST_F(Startup2DTest, FontSizesAreTheLow16Bits) {
  DoubleDevice();
  // 0xABCD0040 must be cut to 0x0040 = 64 and 0x12340400 to 0x0400 = 1024, so callers may leave
  // anything in the upper halves.
  Call(tb::slots::CreateFontResources, {tb::kFontBitmap, 0xABCD0040, 0x12340400});
  EXPECT_EQ(create_texture_->last().r[0], 64u);
  EXPECT_EQ(create_texture_->last().r[1], 1024u);
}

TEST_F(Startup2DTest, PrintStateInitLeavesItsUnwrittenBytes) {
  constexpr uint32_t kState = 0x82F10000;
  // Each byte gets its own value, 0xC0 up to 0xFF, so a byte that was written or moved can be told
  // from one left alone.
  for (uint32_t k = 0; k < 64; ++k) WriteU8(kState + k, uint8_t(0xC0 + k));
  Call(tb::slots::TextPrintStateInit, {kState});
  // The first twelve bytes are left for the caller to fill. Bytes 35, 38 and 39 are gaps around
  // the halfword at 36.
  for (uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 35u, 38u, 39u})
    EXPECT_EQ(ReadU8(kState + k), uint8_t(0xC0 + k)) << k;

  const auto& s = tb::View<tb::TextPrintState>(base(), kState);
  EXPECT_EQ(s.floats_12[0].get(), 0.0f);
  EXPECT_EQ(s.floats_12[1].get(), 0.0f);
  // This is the 0.6 that SetUp placed in guest memory, not a constant of the routine.
  EXPECT_EQ(s.text_scale.get(), 0.6f);
  EXPECT_EQ(s.floats_24[0].get(), 2.0f);
  EXPECT_EQ(s.floats_24[1].get(), 2.0f);
  EXPECT_EQ(ReadU8(kState + 32), 1);
  EXPECT_EQ(ReadU8(kState + 33), 0);
  EXPECT_EQ(ReadU8(kState + 34), 10);
  EXPECT_EQ(ReadU16(kState + 36), 32);
  EXPECT_EQ(s.float_40.get(), 0.0f);
  EXPECT_EQ(ReadU32(kState + 44), 0xFFFFFFFFu);
  EXPECT_EQ(s.floats_48[0].get(), 0.0f);
  EXPECT_EQ(s.floats_48[1].get(), 0.0f);
  EXPECT_EQ(ReadU32(kState + 56), 0u);
  EXPECT_EQ(ReadU32(kState + 60), 0u);
}

}  // namespace
