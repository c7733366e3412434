// The stage's character slot array and the record accessors other code calls.
#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "characters/character_slots.h"
#include "characters/characters.h"
#include "game_pools/pools.h"
#include "active_objects/upper_calls.h"
#include "active_objects/world_list.h"
#include "stage_objects/upper_calls.h"

using namespace tb;
namespace {
// Sets up and tears down the stage's array of character records and answers small queries on them.
// Allocation stores the slot count and the array address in two guest words; cleanup walks the
// slots by that count, so it has to run after allocation. A slot whose model word is 0 counts as
// free. The constants at the end hand three of the routines to lower folders through call tables.
constexpr uint32_t kStagePool = 1;
}  // namespace

TB_GUEST_SIGNED_FUNCTION(AllocCharacterSlots, int32_t arg1) {
  const int32_t count = arg1 + static_cast<int32_t>(kExtraCharacterSlots);
  Store32(base, kChrSlotCountWord, static_cast<uint32_t>(count));
  // Rounds the array size up to a multiple of 16: 100 bytes would become 112, while 96 stays 96.
  const uint32_t bytes = (static_cast<uint32_t>(count) * kCharacterRecordSize + 15) & ~15u;
  const uint32_t slots = slots::PoolAllocRaw.Call(ctx, base, bytes, kStagePool);
  Store32(base, kChrSlotsWord, slots);
  // Only the in-use word is set: spawning fills the rest of a slot it takes.
  for (int32_t i = 0; i < count; ++i) View<CharacterRecord>(base, CharacterSlotAddress(base, i)).model = 0;
}

TB_GUEST_SIGNED_FUNCTION(CharacterSlotsCleanup) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  for (int32_t i = 0; i < count; ++i) {
    const auto& chr = View<CharacterRecord>(base, CharacterSlotAddress(base, i));
    if (chr.model.get() == 0) continue;
    // Read once before the calls, so all four work on the same position whatever the first does to
    // the record.
    const uint32_t position = chr.position.get();
    slots::RemoveCharacterFromWorld.Call(ctx, base, position);
    slots::ActiveListRemove.Call(ctx, base, position);
    slots::ClearPositionFlag4.Call(ctx, base, position);
    slots::ReleasePosition.Call(ctx, base, position);
  }
}

TB_GUEST_SIGNED_FUNCTION(CharacterHeldItem, uint32_t arg1, uint32_t arg2) {
  // Hand 0 reads the word at +352, hand 1 the one at +356.
  return Load32(base, arg1 + 352 + 4 * arg2);
}

TB_GUEST_SIGNED_FUNCTION(CharacterExtentForPosition, uint32_t pos_address, uint32_t arg2, uint32_t arg3,
                         uint32_t arg4) {
  const auto& pos = View<PositionRecord>(base, pos_address);
  const auto& chr = View<CharacterRecord>(base, pos.owner.get());
  // Low end plus height gives back height_ref: with a reference of 150 and a constant of 100, arg3
  // gets 50 and arg4 gets 100.
  const float height = ImageFloat(base, kConstB84);
  StoreF32(base, arg2, chr.radius.get());
  StoreF32(base, arg3, chr.height_ref.get() - height);
  StoreF32(base, arg4, height);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_alloc_character_slots{tb::StageObjectsCallsUp().alloc_character_slots,
                                                      tb::slots::AllocCharacterSlots};
const tb::UpperRoutineFill fill_character_extent_for_position{tb::ActiveObjectsCallsUp().character_extent_for_position,
                                                              tb::slots::CharacterExtentForPosition};
const tb::UpperRoutineFill fill_character_held_item{tb::StageObjectsCallsUp().character_held_item,
                                                    tb::slots::CharacterHeldItem};
}  // namespace
