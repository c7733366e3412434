// Accessors of the items' property records, of the game-wide item words and
// of the current player's per-item factors.
#include "tb_pch/math_types.h"
#include "game_items/items.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::items;

const ItemPropertyRecord& properties_of(uint8_t* base, uint32_t item) {
  return ItemProperties(base, static_cast<int32_t>(item));
}

// The player's own factor of the item, when it has one.
uint32_t factor_address(uint32_t player, int32_t item) {
  // The result is 0 for an item without a factor of its own, so callers must test it before using
  // it as an address.
  if (item == kItemFactorA) return player + kPlayerHandFactorA;
  if (item == kItemFactorB) return player + kPlayerHandFactorB;
  return 0;
}

// Raising multiplies and lowering divides by this same value, so equal amounts undo each other
// except for rounding and the limits. The amount is narrowed to float before the fused
// multiply-add.
float factor_step(uint8_t* base, double amount) {
  return FusedMulAdd(static_cast<float>(amount), ImageFloat(base, kConst368C),
                     ImageFloat(base, kConstAD8));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ItemScaleWord) { return Load32(base, kItemScaleWord); }

TB_GUEST_SIGNED_FUNCTION(HeldItemSetupWord, uint32_t index) {
  // kWorkBufferSize serves as the table's address here, with words 4 bytes apart: index 3 reads 12
  // bytes past it.
  return Load32(base, kWorkBufferSize + 4 * index);
}

TB_GUEST_SIGNED_FUNCTION(HandSideOffset, uint32_t hand) {
  // Any hand but 0 is the other hand: its item, and the offset mirrored.
  const uint32_t h = hand != 0 ? 1 : 0;
  // LocalItem prefers a pending item, so the offset follows a switch before the current item
  // changes.
  const float offset = ItemProperties(base, LocalItem(Hand(base, CurrentPlayer(base), h))).side_offset;
  return h != 0 ? -offset : offset;
}

TB_GUEST_SIGNED_FUNCTION(HandItemFactor) {
  const uint32_t player = CurrentPlayer(base);
  const int32_t item = LocalItem(Hand(base, player, 0));
  const uint32_t own = factor_address(player, item);
  // The player's value takes precedence over the item's record, so RaiseHandItemFactor and
  // LowerHandItemFactor can change it without writing to that record.
  return own ? LoadF32(base, own) : float(ItemProperties(base, item).hand_factor);
}

TB_GUEST_SIGNED_FUNCTION(RaiseHandItemFactor, double float1) {
  const uint32_t player = CurrentPlayer(base);
  const uint32_t own = factor_address(player, LocalItem(Hand(base, player, 0)));
  // Items other than 17 and 40 have no per-player value, so the call changes nothing for them.
  if (!own) return;
  float f = LoadF32(base, own) * factor_step(base, float1);
  const float max = ImageFloat(base, kConst3688);
  if (f > max) f = max;
  StoreF32(base, own, f);
}

TB_GUEST_SIGNED_FUNCTION(LowerHandItemFactor, double float1) {
  const uint32_t player = CurrentPlayer(base);
  const uint32_t own = factor_address(player, LocalItem(Hand(base, player, 0)));
  if (!own) return;
  float f = LoadF32(base, own) / factor_step(base, float1);
  const float min = ImageFloat(base, kConst3690);
  if (f < min) f = min;
  StoreF32(base, own, f);
}

TB_GUEST_SIGNED_FUNCTION(ItemPropertyFloat, uint32_t item) {
  return float(ItemProperties(base, static_cast<int32_t>(item)).property_float);
}

TB_GUEST_SIGNED_FUNCTION(ItemPropertyForCharacter, uint32_t item) {
  return float(ItemProperties(base, static_cast<int32_t>(item)).character_float);
}

TB_GUEST_SIGNED_FUNCTION(ItemPropertyByteScaled, uint32_t item) {
  const int32_t value = ItemProperties(base, static_cast<int32_t>(item)).scaled_byte;
  // 32-bit product, low byte kept: large products wrap as the game's do.
  const uint32_t product = uint32_t(value) * Load32(base, kItemScaleWord);
  // The low byte is read as signed: -2 times 3 gives -6, while 100 times 2 is 200 (0xC8) and comes
  // back as -56.
  return int32_t{static_cast<int8_t>(product & 0xFF)};
}

TB_GUEST_SIGNED_FUNCTION(ItemSoundByte, uint32_t item) { return uint32_t{properties_of(base, item).sound_byte}; }

TB_GUEST_SIGNED_FUNCTION(ItemSoundNumber, uint32_t item) { return properties_of(base, item).sound_number.get(); }

TB_GUEST_SIGNED_FUNCTION(ItemPropertyFlagByte, uint32_t item) { return uint32_t{properties_of(base, item).flag_byte}; }

TB_GUEST_SIGNED_FUNCTION(ItemHasFlag, uint32_t item, uint32_t mask) {
  // One shared bit is enough: flags 0x200 with mask 0x300 give 1. A mask of 0 gives 0.
  return (properties_of(base, item).flags & mask) != 0 ? 1 : 0;
}
