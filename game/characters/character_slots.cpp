// The stage's character slot array and the record accessors other code calls.
#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "characters/character_slots.h"
#include "characters/characters.h"
#include "game_pools/pools.h"

using namespace tb;
namespace {
constexpr uint32_t kStagePool = 1;
}  // namespace

TB_GUEST_FUNCTION(AllocCharacterSlots) {
  const int32_t count = ctx.r3.s32 + static_cast<int32_t>(kExtraCharacterSlots);
  Store32(base, kChrSlotCountWord, static_cast<uint32_t>(count));
  const uint32_t bytes = (static_cast<uint32_t>(count) * kCharacterRecordSize + 15) & ~15u;
  const uint32_t slots = CallGuest(ctx, base, slots::PoolAllocRaw, {bytes, kStagePool});
  Store32(base, kChrSlotsWord, slots);
  // Only the in-use word is set: spawning fills the rest of a slot it takes.
  for (int32_t i = 0; i < count; ++i) View<CharacterRecord>(base, CharacterSlotAddress(base, i)).model = 0;
}

TB_GUEST_FUNCTION(CharacterSlotsCleanup) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  for (int32_t i = 0; i < count; ++i) {
    const auto& chr = View<CharacterRecord>(base, CharacterSlotAddress(base, i));
    if (chr.model.get() == 0) continue;
    const uint32_t position = chr.position.get();
    CallGuest(ctx, base, slots::RemoveCharacterFromWorld, {position});
    CallGuest(ctx, base, slots::ActiveListRemove, {position});
    CallGuest(ctx, base, slots::ClearPositionFlag4, {position});
    CallGuest(ctx, base, slots::ReleasePosition, {position});
  }
}

TB_GUEST_FUNCTION(CharacterHeldItem) {
  ctx.r3.u64 = Load32(base, ctx.r3.u32 + 352 + 4 * ctx.r4.u32);
}

TB_GUEST_FUNCTION(CharacterExtentForPosition) {
  const auto& pos = View<PositionRecord>(base, ctx.r3.u32);
  const auto& chr = View<CharacterRecord>(base, pos.owner.get());
  const float height = ImageFloat(base, kConstB84);
  StoreF32(base, ctx.r4.u32, chr.radius.get());
  StoreF32(base, ctx.r5.u32, chr.height_ref.get() - height);
  StoreF32(base, ctx.r6.u32, height);
}

