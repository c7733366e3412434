/*
 * Checks how a shot's direction is scattered around the aim point. The routine under test reads
 * the held item's spread, draws random values and moves the aimed screen point before turning it
 * into a view vector. The double for that last step copies the point through, so the tests compare
 * plain screen coordinates. Draws, view size and scale constants are set in the fixture, which
 * makes the offsets exact numbers.
 */
#include <cmath>

#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "active_objects/shot_spread.h"

namespace tb::test {
namespace {

constexpr uint32_t kSpreadRecord = 0x40100000;
constexpr uint32_t kHeldInfo = 0x40170000;
constexpr uint32_t kDrawnInfo = 0x40170100;
constexpr uint32_t kOut = 0x40180000;

class ShotSpreadTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kSpreadRecord).Slot(0).Current();
    // A view 640 wide and 480 high. The 2 of the third call and viewport_ together divide the
    // sideways offset.
    Double(slots::CurrentPlayerFloat4424, [](PPCContext& c, uint8_t*) { c.f1.f64 = 640; });
    Double(slots::CurrentPlayerFloat4428, [](PPCContext& c, uint8_t*) { c.f1.f64 = 480; });
    Double(slots::CurrentPlayerFloat4448, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2; });
    Double(slots::ViewportFloat8, [this](PPCContext& c, uint8_t*) { c.f1.f64 = viewport_; });
    // Starts over at the end of the list, so two draws serve for all the values of a shot.
    random_ = &Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = draws_[next_++ % draws_.size()];
    });
    // The direction is the screen point itself, so tests read the point.
    screen_ = &Double(slots::ScreenPointToViewVector, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, LoadF32(b, c.r3.u32));
      StoreF32(b, c.r4.u32 + 4, LoadF32(b, c.r3.u32 + 4));
      StoreF32(b, c.r4.u32 + 8, static_cast<float>(c.f1.f64));
    });
    WriteF32(0x82003264, 3.0f);   // burst spread factor
    WriteF32(0x820030B0, 1.0f);   // spread scale
    WriteF32(0x82000A84, 0.5f);   // half
    // 2 to the power of -32 maps a full 32-bit value to a fraction from 0 up to 1.
    WriteF32(0x820036CC, 1.0f / 4294967296.0f);
    WriteF32(0x8200372C, 2.0f);
    WriteF32(0x82003728, 1.0f);
    WriteF32(0x82002EE8, 1.0f);
    WriteF32(0x82000AD8, 1.0f);
    words().f(4256, 100.0f);
    words().f(4260, 50.0f);
    Item(7, kHeldInfo, 0.5f, 0);
    words().s(2336 + 8, 7);      // hand 0 holds item 7
    words().s(2336 + 12, -1);    // nothing drawn over it
    // Filled with 9 so that the zeros expected in the origin must have been written by the call.
    for (uint32_t i = 0; i < 3; ++i) WriteF32(kOut + 4 * i, 9.0f);
  }
  // Fills a 56-byte table row whose word +12 points to the item's info, where the spread is at +48
  // and the flags are at +108.
  void Item(int32_t code, uint32_t info, float spread, uint32_t flags) {
    WriteU32(items::kItemTable + 56 * code + 8, 0);
    WriteU32(items::kItemTable + 56 * code + 12, info);
    WriteF32(info + 48, spread);
    WriteU32(info + 108, flags);
  }
  RecordWords words() { return {base(), kSpreadRecord}; }
  // x and y of the aimed screen point.
  std::pair<float, float> Aim(uint32_t hand = 0) {
    // Restarts the draws, so two aims in one test get the same random values and differ only by
    // what the test changed.
    next_ = 0;
    EXPECT_FALSE(Call(slots::ShotEffectTransform, {kOut, kOut + 16, hand}).stopped);
    return {LoadF32(base(), kOut + 16), LoadF32(base(), kOut + 20)};
  }
  // Draws giving u = 0xC0000000 (0.75 after scaling) each time.
  std::vector<uint32_t> draws_{0, 0x60000000};
  size_t next_ = 0;
  double viewport_ = 1.0;
  CallRecorder* random_ = nullptr;
  CallRecorder* screen_ = nullptr;
};

// In numbers, j = 0.1875 moves x by 60 and y by 45, so the point is (160, 95).
TEST_F(ShotSpreadTest, OffsetsFollowTheRandomPointAndView) {
  const auto [x, y] = Aim();
  // j = 0.75 * (0.75 - 0.5); x offset 2 * 640 * j * 0.5 / (1 * 2), y 480 * j * 0.5.
  EXPECT_FLOAT_EQ(x, 100.0f + 2.0f * 640.0f * 0.1875f * 0.5f / 2.0f);
  EXPECT_FLOAT_EQ(y, 50.0f + 480.0f * 0.1875f * 0.5f);
  // Four random values, each built from two draws.
  EXPECT_EQ(random_->count(), 8u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(LoadF32(base(), kOut + 4 * i), 0.0f);
  EXPECT_FLOAT_EQ(LoadF32(base(), kOut + 24), 1.0f);  // the length handed on
  // The low draw's bit 0 and the high draw's 31 bits make the value.
  draws_ = {1, 0x80000000u | 0x20000000u};  // u = 0x40000001
  const auto [x2, y2] = Aim();
  const float u = 1.0f / 4.0f;
  EXPECT_FLOAT_EQ(y2, 50.0f + 480.0f * ((u - 0.5f) * u) * 0.5f);
  (void)x2;
}

TEST_F(ShotSpreadTest, ZeroSpreadHitsTheAimPointAndNarrowViewsWiden) {
  const float wide = Aim().first - 100.0f;
  viewport_ = 0.5;
  EXPECT_FLOAT_EQ(Aim().first - 100.0f, 2.0f * wide);
  Item(7, kHeldInfo, 0.0f, 0);
  // The largest and the smallest random value.
  for (const auto& d : {std::vector<uint32_t>{1, 0x7FFFFFFF}, std::vector<uint32_t>{0, 0}}) {
    draws_ = d;
    const auto [x, y] = Aim();
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);
  }
}

// The factor 3 needs both flag 0x1000 of the drawn item and a word +928 of exactly 1: the offset
// is 60 for 0 and 2, and 180 for 1. The spread itself still comes from held item 7.
TEST_F(ShotSpreadTest, BurstFlagComesFromTheDrawnItemAndWordNineTwentyEight) {
  const float plain = Aim().first - 100.0f;
  Item(9, kDrawnInfo, 40.0f, 0x1000);  // its spread is never used
  words().s(2336 + 12, 9);
  EXPECT_FLOAT_EQ(Aim().first - 100.0f, plain);  // +928 is 0
  words().s(2336 + 928, 1);
  EXPECT_FLOAT_EQ(Aim().first - 100.0f, 3.0f * plain);
  words().s(2336 + 928, 2);
  EXPECT_FLOAT_EQ(Aim().first - 100.0f, plain);
  // Hand 1 reads its own block.
  words().s(2336 + 936 + 8, 7);
  words().s(2336 + 936 + 12, -1);
  EXPECT_FLOAT_EQ(Aim(1).first - 100.0f, plain);
}

}  // namespace
}  // namespace tb::test
