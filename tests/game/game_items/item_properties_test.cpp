/*
 * Checks how an item code leads to a property record and what the accessors return from it. The
 * set-up writes two records that differ in every field, so a read from the wrong record shows.
 * Item 10 selects the default record and item 11 its own, and the hand tests reach the same
 * records through a hand, whose pending item goes before its current one. For items 17 and 40 the
 * factor lives in the player record instead, where the raise and lower routines scale it between
 * two bounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game_items/items.h"
#include "held_items_fixture.h"
#include "image_constants.h"

namespace {

using namespace tb::test::held_items;
namespace slots = tb::slots;

// Host-side values only: the layout here is not that of the guest record, and WriteRecord puts
// each field at its offset.
struct Properties {
  float side;
  int8_t scaled;
  uint8_t flag, sound;
  uint16_t sound_number;
  float value, factor, character;
  uint32_t flags;
};

constexpr Properties kDefault{1.5f, -7, 0x21, 0x42, 0x1234, 2.25f, 0.75f, 9.5f, 0x10};
constexpr Properties kOwn{-4.0f, 5, 0x81, 0x99, 0xBEEF, -1.25f, 3.5f, 6.0f, 0x80000001};
constexpr uint32_t kConst368C = 0x8200368C;
constexpr uint32_t kConst3688 = 0x82003688;
constexpr uint32_t kConst3690 = 0x82003690;

class ItemPropertiesTest : public HeldItemsBench {
 protected:
  void SetUp() override {
    HeldItemsBench::SetUp();
    WriteRecord(kDefaultProperties, kDefault);
    WriteRecord(Record(1), kOwn);
    SetItem(10, Record(1), true);  // its own record is ignored
    SetItem(11, Record(1));
    WriteU32(0x82420498, 3);  // item scale
  }
  void WriteRecord(uint32_t r, const Properties& p) {
    WriteF32(r + 4, p.side);
    WriteU8(r + 34, uint8_t(p.scaled));
    WriteU8(r + 36, p.flag);
    WriteU8(r + 37, p.sound);
    WriteU16(r + 38, p.sound_number);
    WriteF32(r + 44, p.value);
    WriteF32(r + 52, p.factor);
    WriteF32(r + 104, p.character);
    WriteU32(r + 108, p.flags);
  }
};

TEST_F(ItemPropertiesTest, AccessorsReadTheSelectedRecord) {
  const struct {
    uint32_t item;
    const Properties& p;
  } cases[] = {{10, kDefault}, {11, kOwn}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Call(slots::ItemPropertyFloat, {c.item}).f32(), c.p.value);
    EXPECT_EQ(Call(slots::ItemPropertyForCharacter, {c.item}).f32(), c.p.character);
    EXPECT_EQ(Call(slots::ItemPropertyByteScaled, {c.item}).s32(), c.p.scaled * 3);
    EXPECT_EQ(Call(slots::ItemSoundByte, {c.item}).r3, c.p.sound);
    EXPECT_EQ(Call(slots::ItemSoundNumber, {c.item}).r3, c.p.sound_number);
    EXPECT_EQ(Call(slots::ItemPropertyFlagByte, {c.item}).r3, c.p.flag);
    EXPECT_EQ(Call(slots::ItemHasFlag, {c.item, c.p.flags}).r3, 1u);
    // The complement shares no bit with the flags (0x10 gives 0xFFFFFFEF), so the answer must be
    // 0.
    EXPECT_EQ(Call(slots::ItemHasFlag, {c.item, ~c.p.flags}).r3, 0u);
    EXPECT_EQ(Call(slots::ItemHasFlag, {c.item, 0}).r3, 0u);
    // HandItemFactor takes no hand argument and looks at hand 0, so the item has to be put there.
    SetHandItems(0, int32_t(c.item));
    EXPECT_EQ(Call(slots::HandItemFactor).f32(), c.p.factor);
  }
}

TEST_F(ItemPropertiesTest, ScaledByteWrapsToASignedByte) {
  // 100 x 2 = 200 is -56 as a signed byte, 64 x 4 = 256 leaves 0, and -128 x 3 = -384 comes back
  // to -128. The scale 0xFFFFFFFF acts as -1.
  const struct {
    int8_t value;
    uint32_t scale;
    int64_t expected;
  } cases[] = {{100, 2, -56}, {-3, 5, -15}, {127, 1, 127}, {64, 4, 0}, {-128, 3, -128}, {5, 0xFFFFFFFF, -5}};
  for (const auto& c : cases) {
    WriteU8(Record(1) + 34, uint8_t(c.value));
    WriteU32(0x82420498, c.scale);
    EXPECT_EQ(static_cast<int64_t>(Call(slots::ItemPropertyByteScaled, {11}).r3), c.expected)
        << int(c.value) << " x " << c.scale;
  }
}

TEST_F(ItemPropertiesTest, GameWideWords) {
  WriteU32(0x82420498, 0x55);
  WriteU32(0x8242049C + 4 * 3, 0xABCD);
  EXPECT_EQ(Call(slots::ItemScaleWord).u32(), 0x55u);
  EXPECT_EQ(Call(slots::HeldItemSetupWord, {3}).u32(), 0xABCDu);
}

TEST_F(ItemPropertiesTest, SideOffsetOfEachHandPrefersThePendingItem) {
  SetHandItems(0, 11, 10);  // switching to 10: already reports it
  SetHandItems(1, 10, -1);
  EXPECT_EQ(Call(slots::HandSideOffset, {0}).f32(), kDefault.side);
  // Hand 1 mirrors the offset by negating it: the default 1.5 gives -1.5, and the own record's -4
  // gives 4.
  EXPECT_EQ(Call(slots::HandSideOffset, {1}).f32(), -kDefault.side);
  SetHandItems(1, 11, -1);
  EXPECT_EQ(Call(slots::HandSideOffset, {1}).f32(), -kOwn.side);
  EXPECT_EQ(Call(slots::HandSideOffset, {2}).f32(), -kOwn.side);  // any non-zero hand is hand 1
  SetHandItems(0, 10, 11);
  EXPECT_EQ(Call(slots::HandSideOffset, {0}).f32(), kOwn.side);
}

TEST_F(ItemPropertiesTest, FactorOfItems17And40IsThePlayers) {
  // Both items get a record whose factor is 3.5, so 1.25 and 2.5 can only come from the player's
  // words.
  SetItem(17, Record(1));
  SetItem(40, Record(1));
  WriteF32(kFactor17, 1.25f);
  WriteF32(kFactor40, 2.5f);
  SetHandItems(0, 11, 17);
  EXPECT_EQ(Call(slots::HandItemFactor).f32(), 1.25f);
  SetHandItems(0, 40, -1);
  EXPECT_EQ(Call(slots::HandItemFactor).f32(), 2.5f);
  SetHandItems(1, 17, -1);  // hand 1 does not count
  SetHandItems(0, 11, -1);
  EXPECT_EQ(Call(slots::HandItemFactor).f32(), kOwn.factor);
}

TEST_F(ItemPropertiesTest, RaiseAndLowerTheFactorWithinItsBounds) {
  const float rate = 0.37f, max = 3.0f, min = 0.5f;
  WriteF32(kConst368C, rate);
  WriteF32(kConst3688, max);
  WriteF32(kConst3690, min);
  const float amount = 0.7f;
  // The multiplier is 1 + amount x rate rounded once, about 1.259. The exact comparisons below
  // depend on that, because rounding the product first gives a different result for these values.
  const float m = std::fmaf(amount, rate, 1.0f);
  ASSERT_NE(m, float(amount * rate) + 1.0f) << "pick values where fusing shows";

  SetHandItems(0, 17, -1);
  WriteF32(kFactor17, 1.3f);
  WriteF32(kFactor40, 1.3f);
  Call(slots::RaiseHandItemFactor, {}, {amount});
  EXPECT_EQ(ReadF32(kFactor17), 1.3f * m);
  Call(slots::LowerHandItemFactor, {}, {amount});
  EXPECT_EQ(ReadF32(kFactor17), (1.3f * m) / m);
  EXPECT_EQ(ReadF32(kFactor40), 1.3f);

  WriteF32(kFactor17, 2.0f);  // just below the bound: not clamped
  Call(slots::RaiseHandItemFactor, {}, {amount});
  EXPECT_EQ(ReadF32(kFactor17), 2.0f * m);
  // 2.9 x 1.259 is about 3.65, so the upper bound 3 is stored; 0.51 / 1.259 is about 0.405, so the
  // lower bound 0.5 is.
  WriteF32(kFactor17, 2.9f);
  Call(slots::RaiseHandItemFactor, {}, {amount});
  EXPECT_EQ(ReadF32(kFactor17), max);
  WriteF32(kFactor17, 0.51f);
  Call(slots::LowerHandItemFactor, {}, {amount});
  EXPECT_EQ(ReadF32(kFactor17), min);

  SetHandItems(0, 17, 40);  // the pending item's factor
  Call(slots::RaiseHandItemFactor, {}, {amount});
  EXPECT_EQ(ReadF32(kFactor40), 1.3f * m);
  EXPECT_EQ(ReadF32(kFactor17), min);
}

TEST_F(ItemPropertiesTest, FactorRoutinesLeaveOtherItemsAlone) {
  WriteF32(kConst368C, 0.1f);
  WriteF32(kConst3688, 3.0f);
  WriteF32(kConst3690, 0.5f);
  WriteF32(kFactor17, 1.3f);
  WriteF32(kFactor40, 1.7f);
  SetHandItems(0, 11, -1);
  // Hand 1 holds item 17, so a routine that looked at the wrong hand would show: 1 + 5 x 0.1 would
  // turn 1.3 into 1.95.
  SetHandItems(1, 17, -1);
  WriteF32(0, 1.5f);  // an item without a factor has no address to scale
  Call(slots::RaiseHandItemFactor, {}, {5.0});
  EXPECT_EQ(ReadF32(0), 1.5f);
  Call(slots::LowerHandItemFactor, {}, {5.0});
  EXPECT_EQ(ReadF32(0), 1.5f);
  EXPECT_EQ(ReadF32(kFactor17), 1.3f);
  EXPECT_EQ(ReadF32(kFactor40), 1.7f);
  EXPECT_EQ(ReadF32(Record(1) + 52), kOwn.factor);
}

}  // namespace
