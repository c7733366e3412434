// The use actions of items 44 and 46, and the held-item globals cleared at
// every stage set-up, with the held items' models loaded the first time.
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "render_text/text_bank.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "game_items/hand_block.h"
#include "player_hands/player_hands.h"
#include "player_hands/held_item_actions.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "active_objects/active_objects.h"
#include "image_constants.h"
#include "characters/character_bodies.h"

using namespace tb;

namespace tb {
namespace {


// Carries out the use of items 44 and 46 and resets the held-item words when a stage is set up.
// The two actions never swap an item themselves: they leave a queued state and a target item in
// each hand's block, and the hand updates do the change later. The set-up routine clears its words
// on each call, but loads models only on the first, guarded by a byte in guest memory.
constexpr uint32_t kBundleAmmoType = 0x82420C64;  // +28 of the bundle's item record
constexpr uint32_t kBundleClipSize = 0x82420C68;  // +32, s16

constexpr uint32_t kEffectWords = kPointSoundHandles;  // four words
constexpr uint32_t kModelsLoaded = 0x82F1F0F4;  // byte
constexpr uint32_t kModelPairs = 0x824204AC;    // {entry, second word} until an entry of 0
constexpr int32_t kLastItemCode = 88;

// This is the queued state of a single hand; both hands change because the callers make a request
// for each.
constexpr int32_t kChangeBothHands = 5;

hands::HandBlock& hand_block(uint8_t* base, uint32_t player, uint32_t hand) {
  return View<hands::HandBlock>(base, hands::HandBlockAddress(player, hand));
}

// Overwrites whatever change was queued for the hand. With wait_flag 0, item_away does not hold
// the swap for wait_ticks.
void request(uint8_t* base, uint32_t player, uint32_t hand, uint32_t item) {
  auto& h = hand_block(base, player, hand);
  h.queued_state = kChangeBothHands;
  h.target_item = static_cast<int32_t>(item);
  h.wait_flag = 0;
}

void show_text(PPCContext& ctx, uint8_t* base, uint32_t id) {
  const uint32_t text = slots::TextById.Call(ctx, base, id);
  slots::ShowOnScreenMessage.Call(ctx, base, text);
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(HeldItemAction44) {
  slots::ObjectPickupStep.Call(ctx, base, 10, 2, 0u, 1u);
  slots::ObjectPickupStep.Call(ctx, base, 5, 2, 0u, 1u);
  // put_away looks for item 17 in the inventory to choose the player's own item, so it is given
  // before the change is queued.
  slots::GiveInventoryItem.Call(ctx, base, 17u);
  slots::PlayItemSound.Call(ctx, base, 17);
  slots::ShowObjectMessage.Call(ctx, base, 17u);
  const uint32_t type = Load32(base, kBundleAmmoType);
  const int32_t clip = static_cast<int16_t>(Load16(base, kBundleClipSize));
  const uint32_t pool = slots::GetAmmoCount.Call(ctx, base, type);
  // The call gets the present count plus the clip, not the clip alone: 30 in the pool and a clip
  // of 8 pass 38.
  slots::GivePlayerAmmo.Call(ctx, base, static_cast<int32_t>(type),
                             static_cast<int32_t>(pool + static_cast<uint32_t>(clip)));
  slots::InventoryWalkB.Call(ctx, base, 44u);
  const uint32_t player = CurrentPlayerAddress(base);
  request(base, player, 0, 17);
  // A target of 0 empties hand 1, leaving item 17 in hand 0 alone.
  request(base, player, 1, 0);
}

TB_GUEST_FUNCTION(HeldItemAction46) {
  const uint32_t player = CurrentPlayerAddress(base);
  if (slots::InventoryLeafB.Call(ctx, base) != 0) {
    show_text(ctx, base, 39128);
    CurrentPlayerRecord(base).objective_word = 1;
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), static_cast<uint32_t>(245),
                                static_cast<uint32_t>(0), Load32(base, kEffectsBankWord), static_cast<uint32_t>(0), static_cast<uint32_t>(6173));
    request(base, player, 0, 61);
    request(base, player, 1, 0);
  } else {
    show_text(ctx, base, 39129);
    // Each hand goes back to its own previous_item. ChangeHandItem stores only codes below 33
    // there, so item 61 does not replace what was held before it.
    for (uint32_t hand = 0; hand < hands::kHandCount; ++hand)
      request(base, player, hand, static_cast<uint32_t>(int32_t(hand_block(base, player, hand).previous_item)));
  }
}

TB_GUEST_SIGNED_FUNCTION(HeldItemStageSetupA) {
  Store32(base, kLandSoundWord, 0);
  for (uint32_t i = 0; i < 4; ++i) Store32(base, kEffectWords + 4 * i, 0);
  Store32(base, kHandPosePending, 0);
  Store32(base, kMatrixWordB, 0);
  // The clearing above comes before this test, so it happens at every stage even when the models
  // are already loaded.
  if (Load8(base, kModelsLoaded) != 0) return;
  Store8(base, kModelsLoaded, 1);
  // Each pair takes 8 bytes, and an entry of 0 ends the table, so its length is not stored
  // anywhere here.
  for (uint32_t pair = kModelPairs;; pair += 8) {
    const uint32_t entry = Load32(base, pair);
    if (entry == 0) break;
    slots::LoadCharacterModelFiles.Call(ctx, base, entry, Load32(base, pair + 4), kConst367C, Load32(base, entry + 8),
                                        Load32(base, entry));
  }
  // The last code is included, which makes 89 calls, for 0 to 88.
  for (int32_t code = 0; code <= kLastItemCode; ++code)
    slots::LoadItemModel.Call(ctx, base, static_cast<int32_t>(code));
}
