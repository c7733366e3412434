// Placed objects: the pass each call draws in, the walk parameters, the tint
// in the device's pixel constant 7, the fade level and the health test.
#include <gtest/gtest.h>

#include <vector>

#include "render_device/render_device.h"
#include "render_models/render_models.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kPos = 0x30000000;
constexpr uint32_t kObj = 0x30001000;

class PlacedObjectsTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device_ = CreateDevice(1280, 720, kRenderDeviceWord);
    // These constants are exactly representable in binary, so the tint can be compared with
    // EXPECT_EQ without a tolerance.
    WriteF32(0x820019C0, 0.5f);   // tint scale
    WriteF32(0x82003688, 60.0f);  // fade base
    WriteF32(0x820019B0, 0.25f);  // fade step
    WriteF32(0x820019C4, 2.0f);   // fade scale
    WriteF32(0x82000F44, 10.0f);
    WriteF32(0x820030B4, 0.5f);
    WriteF32(0x82426088, 100.0f);
    WriteU32(kPos + 8, kObj);
    WriteU8(kPos + 76, 255);
    for (uint32_t k = 0; k < 4; ++k) WriteU8(kObj + 120 + k, static_cast<uint8_t>(10 * (k + 1)));
    WriteU8(kObj + 3, 47);
    WriteU32(kObj + 136, 0xFFFFFFF9);  // kind value -7
    // Copies the twelve walk words while the call is still running, since the record behind the
    // second argument need not outlive it.
    draw_ = &Double(slots::DrawPositionModel, [this](PPCContext& c, uint8_t* b) {
      words_.clear();
      for (uint32_t k = 0; k < 12; ++k) words_.push_back(Load32(b, c.r4.u32 + 4 * k));
    });
  }
  uint32_t device_ = 0;
  tb::test::CallRecorder* draw_ = nullptr;
  std::vector<uint32_t> words_;
};

TEST_F(PlacedObjectsTest, PassModesAndWalkWords) {
  // An unflagged object at fade 255 draws in each combination listed. A lower fade or the 0x10000
  // flag leaves only the translucent pass, in mode 3. Word 8 goes with the meaning of word 9: with
  // 9 it carries the kind value, here -7, and with 5 the fade, here 100.
  struct Case {
    uint8_t fade;
    bool flagged;
    uint32_t opaque, translucent;
    bool drawn;
    uint32_t mode, word1, word8, word9;
  } cases[] = {
      {255, false, 0, 0, true, 1, 1, 9, 0xFFFFFFF9},
      {255, false, 1, 0, true, 2, 1, 9, 0xFFFFFFF9},
      {255, false, 0, 1, true, 1, 1, 9, 0xFFFFFFF9},
      {100, false, 0, 0, false, 0, 0, 0, 0},
      {100, false, 1, 0, false, 0, 0, 0, 0},
      {100, false, 0, 1, true, 3, 1, 5, 100},
      {255, true, 0, 0, false, 0, 0, 0, 0},
      {255, true, 0, 0x100, false, 0, 0, 0, 0},  // only the low byte counts
      {255, true, 0, 1, true, 3, 0, 9, 0xFFFFFFF9},
  };
  for (const Case& c : cases) {
    WriteU8(kPos + 76, c.fade);
    WriteU32(kObj + 12, c.flagged ? 0x10000 : 0);
    const size_t before = draw_->count();
    Call(slots::DrawPlacedObject, {kPos, c.opaque, c.translucent});
    ASSERT_EQ(draw_->count(), before + (c.drawn ? 1 : 0)) << int{c.fade} << c.flagged << c.opaque << c.translucent;
    // After a skipped draw words_ still holds the previous call's values, so there is nothing to
    // compare.
    if (!c.drawn) continue;
    EXPECT_EQ(words_[2], c.mode);
    EXPECT_EQ(words_[1], c.word1);
    EXPECT_EQ(words_[8], c.word8);
    EXPECT_EQ(words_[9], c.word9);
    for (uint32_t k : {0u, 3u, 4u, 5u, 6u, 7u, 10u, 11u}) EXPECT_EQ(words_[k], 0u);
    EXPECT_EQ(draw_->last().r[0], kPos);
    EXPECT_EQ(draw_->last().r[2], c.opaque);
    EXPECT_EQ(draw_->last().r[3], c.fade);
    EXPECT_EQ(draw_->last().r[4], 64u);
  }
  // The tint in pixel constant 7 of the device, its group marked dirty.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadF32(device_ + 0x17F0 + 4 * k), 5.0f * (k + 1));
  // Constant 7 lies in the second group of four, and groups count down from bit 63, which gives
  // bit 62.
  EXPECT_NE(ReadU64(device_ + 8) & (uint64_t{1} << 62), 0u);
}

TEST_F(PlacedObjectsTest, KindValueOfKindOneNeedsItsBit) {
  WriteU8(kObj + 3, 1);
  // For kind 1 the value is a signed halfword at +190: 0xFFFE is -2 and widens to 0xFFFFFFFE. It
  // counts only while bit 0x0002 at +152 is set, and otherwise word 9 is 0.
  WriteU16(kObj + 190, 0xFFFE);
  Call(slots::DrawPlacedObject, {kPos, 0, 0});
  EXPECT_EQ(words_[9], 0u);
  WriteU16(kObj + 152, 0x0002);
  Call(slots::DrawPlacedObject, {kPos, 0, 0});
  EXPECT_EQ(words_[9], 0xFFFFFFFEu);
}

TEST_F(PlacedObjectsTest, FadeLevelScalesWithTheCountInItsRange) {
  EXPECT_EQ(Call(slots::PlacedObjectFadeLevel, {kPos}).u32(), 255u);  // kind 47
  WriteU8(kObj + 3, 2);
  // Strictly between 0 and 60 the level is (60 - count) x 50, so 20 gives 2000 and 59 gives 50.
  // Both ends and negative counts give a flat 200. The result is not limited to a byte.
  struct Case {
    int32_t count;
    uint32_t level;
  } cases[] = {{0, 200}, {60, 200}, {-1, 200}, {20, 2000}, {59, 50}};
  for (const Case& c : cases) {
    WriteU32(kPos + 4, static_cast<uint32_t>(c.count));
    EXPECT_EQ(Call(slots::PlacedObjectFadeLevel, {kPos}).u32(), c.level) << c.count;
  }
}

TEST_F(PlacedObjectsTest, HealthTestByFormula) {
  WriteU8(kPos, 1);
  WriteF32(kObj + 116, 100.0f);
  // Without flag 0x80 a health of 5 fails and 10 passes. With it the answer follows no single
  // threshold: -0.5 passes, -1 fails, and -4 and -8 pass again, so each of these points is needed.
  struct Case {
    uint8_t flags;
    float health;
    uint32_t result;
  } cases[] = {{0, 5.0f, 0}, {0, 10.0f, 1}, {0x80, -0.5f, 1}, {0x80, -4.0f, 1}, {0x80, -8.0f, 1}, {0x80, -1.0f, 0}};
  for (const Case& c : cases) {
    WriteU8(kObj + 2, c.flags);
    WriteF32(kObj + 112, c.health);
    EXPECT_EQ(Call(slots::ObjectHealthTest, {kPos}).u32(), c.result) << int{c.flags} << " " << c.health;
  }
  WriteU8(kPos, 2);
  EXPECT_EQ(Call(slots::ObjectHealthTest, {kPos}).u32(), 0u);
}

}  // namespace
