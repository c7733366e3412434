// Accessors of the items' property records, of the game-wide item words and
// of the current player's per-item factors.
#include "tb_pch/math_types.h"
#include "game_items/items.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::items;

const ItemPropertyRecord& properties_arg(uint8_t* base, PPCContext& ctx) {
  return ItemProperties(base, ctx.r3.s32);
}

// The player's own factor of the item, when it has one.
uint32_t factor_address(uint32_t player, int32_t item) {
  if (item == kItemFactorA) return player + kPlayerHandFactorA;
  if (item == kItemFactorB) return player + kPlayerHandFactorB;
  return 0;
}

float factor_step(uint8_t* base, double amount) {
  return FusedMulAdd(static_cast<float>(amount), ImageFloat(base, kConst368C),
                     ImageFloat(base, kConstAD8));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ItemScaleWord) { return Load32(base, kItemScaleWord); }

TB_GUEST_SIGNED_FUNCTION(HeldItemSetupWord, uint32_t arg1) {
  return Load32(base, kWorkBufferSize + 4 * arg1);
}

TB_GUEST_FUNCTION(HandSideOffset) {
  // Any hand but 0 is the other hand: its item, and the offset mirrored.
  const uint32_t h = ctx.r3.u32 != 0 ? 1 : 0;
  const float offset = ItemProperties(base, LocalItem(Hand(base, CurrentPlayer(base), h))).side_offset;
  ctx.f1.f64 = h != 0 ? -offset : offset;
}

TB_GUEST_SIGNED_FUNCTION(HandItemFactor) {
  const uint32_t player = CurrentPlayer(base);
  const int32_t item = LocalItem(Hand(base, player, 0));
  const uint32_t own = factor_address(player, item);
  return own ? LoadF32(base, own) : float(ItemProperties(base, item).hand_factor);
}

TB_GUEST_SIGNED_FUNCTION(RaiseHandItemFactor, double float1) {
  const uint32_t player = CurrentPlayer(base);
  const uint32_t own = factor_address(player, LocalItem(Hand(base, player, 0)));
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
  return int32_t{static_cast<int8_t>(product & 0xFF)};
}

TB_GUEST_FUNCTION(ItemSoundByte) { ctx.r3.u64 = properties_arg(base, ctx).sound_byte; }

TB_GUEST_FUNCTION(ItemSoundNumber) { ctx.r3.u64 = properties_arg(base, ctx).sound_number; }

TB_GUEST_FUNCTION(ItemPropertyFlagByte) { ctx.r3.u64 = properties_arg(base, ctx).flag_byte; }

TB_GUEST_SIGNED_FUNCTION(ItemHasFlag, uint32_t, uint32_t mask) {
  return (properties_arg(base, ctx).flags & mask) != 0 ? 1 : 0;
}
