/*
 * Runs the view set-up and the point projection on guest memory and checks the matrices and pixels
 * they leave there. SetUp replaces two stores: one really writes its word, so that a stride change
 * can be read back, and the other keeps a copy of the text matrix. SetViewport then fixes what the
 * viewport and aspect queries answer, so it has to come before the routine under test.
 */
#include "front_bench.h"
#include "players/option_bits.h"
#include "players/player_options.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "scene/scene.h"

namespace {

using tb::test::FrontBench;
namespace front = tb::front;
namespace slots = tb::slots;

class ViewRenderTest : public FrontBench {
 protected:
  static constexpr uint32_t kTextMatrixCopy = 0x67000000;

  void SetViewport(int16_t w, int16_t h, int16_t wp, int16_t hp, int16_t ox, int16_t oy,
                   float aspect) {
    // Each value is sign-extended to the full 64-bit result register, so -1 becomes all ones. The
    // inner lambda holds v by copy because it is called after this function has returned.
    auto answer = [this](rex::GuestFunctionSlot& slot, int16_t v) {
      Double(slot, [v](tb::PPCContext& c, uint8_t*) {
        c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(v));
      });
    };
    answer(slots::ViewportWidth, w);
    answer(slots::ViewportHeight, h);
    answer(slots::ViewportExtentWidth, wp);
    answer(slots::ViewportExtentHeight, hp);
    answer(slots::ViewportOriginX, ox);
    answer(slots::ViewportOriginY, oy);
    Double(slots::DisplayAspectFactor, [aspect](tb::PPCContext& c, uint8_t*) { c.f1.f64 = aspect; });
  }

  void SetUp() override {
    FrontBench::SetUp();
    Double(slots::StoreWordAt4, [](tb::PPCContext& c, uint8_t* b) {
      tb::Store32(b, c.r3.u32 + 4, c.r4.u32);
    });
    text_ = &Double(slots::StoreTextMatrix, [](tb::PPCContext& c, uint8_t* b) {
      for (unsigned i = 0; i < 16; ++i)
        tb::Store32(b, kTextMatrixCopy + 4 * i, tb::Load32(b, c.r3.u32 + 4 * i));
    });
  }
  tb::test::CallRecorder* text_ = nullptr;
};

TEST_F(ViewRenderTest, PixelMatrixCoversTheAspectWidthCentredOnTheViewport) {
  // The aspect widens the 1280 extent to 1280 x 1.5 x 480 / 640 = 1440. Centred on 16 + 640 = 656,
  // that runs from -64 to 1376. The top is the origin 8 plus the inset 3.
  SetViewport(640, 480, 1280, 720, 16, 8, 1.5f);
  WriteF32(front::kScreenTopInset, 3.0f);
  WriteU32(tb::kImmediateDrawState + 4, 24);
  Call(slots::ApplyViewRender);
  const auto m = ReadFloats(front::kScreenPixelMatrix, 16);
  // left -64, right 1376, top 11, bottom 722.
  EXPECT_EQ(m[0], 2.0f * (1.0f / 1440.0f));
  EXPECT_EQ(m[5], (1.0f / (11.0f - 722.0f)) * 2.0f);
  EXPECT_EQ(m[12], -((1.0f / 1440.0f) * (1376.0f - 64.0f)));
  EXPECT_EQ(m[13], -((1.0f / (11.0f - 722.0f)) * (11.0f + 722.0f)));
  EXPECT_EQ(m[10], -1.0f);
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState + 4), 20u);
  EXPECT_EQ(text_->count(), 1u);
  EXPECT_EQ(ReadFloats(kTextMatrixCopy, 16), m);
  const auto unit = ReadFloats(front::kScreenUnitMatrix, 16);
  // Here x from 0 to 1 lands on -1 to 1 as 2x - 1, while y is flipped as 1 - 2y, so y = 0 is the
  // upper edge.
  EXPECT_EQ(unit[0], 2.0f);
  EXPECT_EQ(unit[5], -2.0f);
  EXPECT_EQ(unit[12], -1.0f);
  EXPECT_EQ(unit[13], 1.0f);
  // The same depth range as the pixel matrix, near before far.
  EXPECT_EQ(unit[10], m[10]);
  EXPECT_EQ(unit[14], m[14]);
}

TEST_F(ViewRenderTest, MatchingAspectMapsExactlyThePixelRectangle) {
  SetViewport(640, 480, 640, 480, 100, 50, 640.0f / 480.0f);
  WriteF32(front::kScreenTopInset, 0.0f);
  Call(slots::ApplyViewRender);
  const auto m = ReadFloats(front::kScreenPixelMatrix, 16);
  // left 100, right 740: x = 100 maps to -1 and x = 740 to +1.
  EXPECT_FLOAT_EQ(100 * m[0] + m[12], -1.0f);
  EXPECT_FLOAT_EQ(740 * m[0] + m[12], 1.0f);
  // top 50 maps to the upper edge, bottom 530 to the lower.
  EXPECT_FLOAT_EQ(50 * m[5] + m[13], 1.0f);
  EXPECT_FLOAT_EQ(530 * m[5] + m[13], -1.0f);
}

TEST_F(ViewRenderTest, ProjectPointGoesThroughBothMatricesToPixels) {
  SetViewport(640, 480, 1280, 720, 0, 0, 1.0f);
  constexpr uint32_t kA = 0x67100000, kB = 0x67100040, kPoint = 0x67100080, kOut = 0x67100090;
  const float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  const float b[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    WriteF32(kA + 4 * i, a[i]);
    WriteF32(kB + 4 * i, b[i]);
  }
  WriteF32(kPoint, 0.5f);
  WriteF32(kPoint + 4, 0.25f);
  WriteF32(kPoint + 8, 5.0f);
  // The caller's stack words start at its stack pointer: the routine's
  // matrices and vector stay below it.
  const uint32_t caller_stack = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t i = 0; i < 16; i += 4) WriteU32(caller_stack + i, 0x5A5A5A5A);
  // With row vectors, A moves the point to (1.5, 2.25, 8) and B gives x 3, y 4.5, z 8, w 8.
  // Dividing by w leaves 0.375, 0.5625 and 1. Then (0.375 + 1) x 640 = 880 and (1 - 0.5625) x 360
  // = 157.5, so the 1280 x 720 extent sets the scale, not the 640 x 480 size.
  const auto result = Call(slots::ProjectPointToScreen, {kA, kB, kPoint, kOut});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(ReadFloats(kOut, 3), (std::vector<float>{880.0f, 157.5f, 1.0f}));
  EXPECT_EQ(result.f32(), 8.0f);
  for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(ReadU32(caller_stack + i), 0x5A5A5A5Au) << i;
}

}  // namespace
