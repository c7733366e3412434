// The texture-record quad handed to the textured quad core.
#include <gtest/gtest.h>

#include <vector>

#include "game_audio/game_audio.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kRecord = 0x30000000;
constexpr uint32_t kCentre = 0x30000100;
constexpr uint32_t kHalf = 0x30000200;

// Bench with a 64 x 32 texture record centred on (100, 50). The doubled core keeps what it
// receives: floats_ holds the colour, two corners and two texture corners in that order, and tail_
// the last four stack arguments.
class TextureRecordQuadTest : public tb::test::GuestBench {
 protected:
  // Stack arguments are written before the call is made, so their slots are computed from this
  // address.
  static constexpr uint32_t kCallStack = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x82000BF4, 2.0f);
    WriteF32(0x820019C0, 1.0f / 255);
    WriteU32(kRecord + 8, 64);
    WriteU32(kRecord + 12, 32);
    WriteF32(kCentre, 100), WriteF32(kCentre + 4, 50);
    DoubleReturning(slots::PickAlternateOrDefault, 0x30001000);
    core_ = &Double(slots::DrawTexturedQuadCore, [this](PPCContext& c, uint8_t* b) {
      floats_.clear();
      for (unsigned n = 1; n <= 12; ++n) floats_.push_back(static_cast<float>(c.fpr(n).f64));
      tail_ = {StackArgument(b, c, 15), StackArgument(b, c, 16), StackArgument(b, c, 17), StackArgument(b, c, 18)};
    });
  }
  void Draw(float w, float h, uint32_t mirror_u, uint32_t mirror_v) {
    WriteF32(kHalf, w), WriteF32(kHalf + 4, h);
    const uint32_t rgba[4] = {255, 128, 0, 255};
    // The first eight arguments go in registers, so the colour starts at the ninth. A slot is
    // eight bytes and big-endian, which puts a 32-bit value in its second word, at +4.
    for (unsigned k = 0; k < 4; ++k) WriteU32(tb::StackArgumentSlot(kCallStack, 9 + k) + 4, rgba[k]);
    WriteU32(tb::StackArgumentSlot(kCallStack, 13) + 4, 3);
    ASSERT_FALSE(Call(slots::DrawTextureRecordQuad, {kRecord, kCentre, kHalf, 0, 0, 0, mirror_u, mirror_v}).stopped);
  }
  tb::test::CallRecorder* core_ = nullptr;
  std::vector<float> floats_;
  std::vector<uint32_t> tail_;
};

TEST_F(TextureRecordQuadTest, SizeDecidesTheShownPartAndFlagsMirror) {
  Draw(32, 16, 0, 0);
  ASSERT_EQ(core_->count(), 1u);
  EXPECT_EQ(core_->last().r[0], 0x30001000u);
  // The corners are 100 ± 32 and 50 ± 16. The texture span is the full size over the record's: 2 x
  // 32 / 64 = 1 and 2 x 16 / 32 = 1.
  EXPECT_EQ(floats_, (std::vector<float>{1.0f, 128.0f / 255, 0.0f, 1.0f, 68, 34, 132, 66, 0, 0, 1, 1}));
  EXPECT_EQ(tail_, (std::vector<uint32_t>{0, 0, 1, 3}));
  Draw(16, 8, 1, 1);
  // Half the size shows half the texture, 2 x 16 / 64 = 0.5. Mirroring takes both ends from 1, so
  // 0 to 0.5 becomes 1 to 0.5.
  EXPECT_EQ(std::vector<float>(floats_.begin() + 8, floats_.end()), (std::vector<float>{1, 1, 0.5f, 0.5f}));
}

TEST_F(TextureRecordQuadTest, NoSizeDrawsNothing) {
  Draw(0, 16, 0, 0);
  // A negative height is refused like a zero width, and one such side is enough.
  Draw(16, -1, 0, 0);
  EXPECT_EQ(core_->count(), 0u);
}

// An entry the front end's list never loaded (its handles 0): nothing is
// bound or drawn, rather than a record read at guest address 0.
TEST_F(TextureRecordQuadTest, EntryWithoutTextureDrawsNothing) {
  DoubleReturning(slots::PickAlternateOrDefault, 0);
  Draw(32, 16, 0, 0);
  EXPECT_EQ(core_->count(), 0u);
}

}  // namespace
