// Items that exist as a world object while a hand holds them: the model of
// each item's object, and that object's creation and removal for a hand.
#include <array>

#include "active_objects/active_objects.h"
#include "active_objects/held_item_models.h"
#include "game_items/hands.h"
#include "players/player_record.h"
#include "stage_objects/stage_objects.h"

using namespace tb;

namespace {

constexpr uint32_t kOwnerHeldObjects = 352;  // two words, hand 0 and 1
constexpr uint32_t kSecondHandFlag = 0x10000000;
constexpr uint32_t kLastCode = 88;

// Item codes 0..29 and their object's model; -1 has none.
constexpr std::array<int16_t, 30> kModels = {-1,  -1,  186, 209, 191, 204, 205, 193, 184, 195,
                                             189, 206, 194, 188, 197, 192, 207, 210, 190, 208,
                                             191, 191, 187, -1,  185, 211, 196, 201, 200, 199};
constexpr int32_t kCode88Model = 333;

int32_t model_of(uint32_t code) {
  if (code < kModels.size()) return kModels[code];
  return code == kLastCode ? kCode88Model : -1;
}

// The character that carries the current player's body, 0 before the
// player is placed.
uint32_t owner_of_current(uint8_t* base) {
  const uint32_t position = CurrentPlayerRecord(base).body_object.get();
  auto& pr = View<PositionRecord>(base, position);
  return position == 0 ? 0 : pr.owner.get();
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MapItemCodeToType, uint32_t arg1) { return model_of(arg1); }

TB_GUEST_SIGNED_FUNCTION(SpawnHeldItemObject, uint32_t hand) {
  const uint32_t owner = owner_of_current(base);
  if (owner == 0 || hand > 1 || Load32(base, owner + kOwnerHeldObjects + 4 * hand) != 0) return;
  const uint32_t code = slots::PlayerHandWord.Call(ctx, base, hand);
  const int32_t model = static_cast<int32_t>(static_cast<uint32_t>(slots::MapItemCodeToType.Call(ctx, base, code)));
  if (model < 0) return;
  slots::SpawnObjectForOwner.Call(ctx, base, owner, static_cast<int32_t>(model), static_cast<uint8_t>(code),
                                  hand != 0 ? kSecondHandFlag : 0u, 0u, 0u);
}

TB_GUEST_SIGNED_FUNCTION(RemoveHeldItemObject, uint32_t hand) {
  const uint32_t owner = owner_of_current(base);
  if (owner == 0) return;
  slots::SetHeldObjectFlag.Call(ctx, base, owner, hand);
}
