// The model slot of each hand: a request starts a switch that waits two
// steps before the new item's model is loaded (at once when the slot holds
// nothing), so quick changes of mind load nothing.
#include "character_models/character_models.h"
#include "game_items/items.h"
#include "image_constants.h"
#include "game_items/upper_calls.h"

namespace {

using namespace tb;
using namespace tb::items;

constexpr int32_t kSlotIdle = 0;
constexpr int32_t kSlotReady = 1;
constexpr int32_t kSlotSwitchStart = -1;
// With a model loaded, a request at state -1 takes three calls of HandLoadItemModel: -1 to -2, -2
// to -3, then the load.
constexpr int32_t kSlotSwitchLast = -3;  // the switch loads at this state
constexpr int32_t kNoItem = -1;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(HandModelReady, uint32_t h) {
  const uint32_t player = CurrentPlayer(base);
  const auto& slots = ModelSlots(base, player);
  // Being idle is not enough. After a reset (state 0, nothing loaded, request -1) the answer is 1,
  // but a request into the empty slot gives 0 until HandLoadItemModel has served it.
  const bool ready = slots.state[h] >= kSlotReady ||
                     (slots.loaded_item[h] == 0 && ModelRequests(base, player).requested_item[h] < 0);
  return ready ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(HandModelRecord, uint32_t hand) {
  return ModelSlots(base, CurrentPlayer(base)).model_record[hand];
}

TB_GUEST_SIGNED_FUNCTION(HandSlotWord, uint32_t hand) {
  return ModelSlots(base, CurrentPlayer(base)).slot_word[hand];
}

// model_record and slot_word keep their old values. The lock set here makes RequestHandItemModel
// and HandLoadItemModel return at once until it is cleared.
TB_GUEST_SIGNED_FUNCTION(ResetHandModelSlot, uint32_t hand) {
  const uint32_t player = CurrentPlayer(base);
  const uint32_t h = hand;
  auto& slots = ModelSlots(base, player);
  auto& requests = ModelRequests(base, player);
  slots.state[h] = kSlotIdle;
  slots.loaded_item[h] = 0;
  requests.requested_item[h] = kNoItem;
  requests.lock[h] = 1;
}

TB_GUEST_SIGNED_FUNCTION(RequestHandItemModel, uint32_t h, uint32_t item_word) {
  const uint32_t player = CurrentPlayer(base);
  const int32_t item = static_cast<int32_t>(item_word);
  auto& slots = ModelSlots(base, player);
  auto& requests = ModelRequests(base, player);
  if (requests.lock[h] != 0) return;
  // A switch under way keeps its count, so a new item replaces the requested one without a longer
  // wait: with a model loaded, asking for item 7 at state -2 still loads on the second step from
  // there.
  if (slots.state[h] < 0) {
    // Asking again for the model still loaded drops the switch.
    if (slots.loaded_item[h] == item)
      slots.state[h] = kSlotReady;
    else
      requests.requested_item[h] = item;
    return;
  }
  if (slots.loaded_item[h] == item) return;
  slots.state[h] = kSlotSwitchStart;
  requests.requested_item[h] = item;
}

TB_GUEST_SIGNED_FUNCTION(CurrentPlayerItemWord) {
  return Load32(base, CurrentPlayer(base) + kPlayerOwnItem);
}

TB_GUEST_SIGNED_FUNCTION(LoadItemModel, int32_t item) {
  // Code 1 is resolved only here, while the slot keeps 1 as its loaded item, so
  // RequestHandItemModel compares unresolved codes.
  const int32_t code =
      item == kItemOwnCode ? int32_t(Load32(base, CurrentPlayer(base) + kPlayerOwnItem)) : item;
  const ItemTableEntry& entry = ItemEntry(base, code);
  const uint32_t model = entry.model;
  const uint32_t file = entry.model_file;
  if (file != 0 && model != 0) {
    const auto& record = View<ItemModelRecord>(base, model);
    if (record.files == 0) {
      // The name follows the argument, not the code it stands for.
      const uint32_t name = item == kItemWithOwnName ? kConst3680 : kConst367C;
      ItemsCallsUp().load_character_model_files.Call(ctx, base, model, file, name, static_cast<uint32_t>(record.word8),
                                                     static_cast<uint32_t>(record.word0));
    }
  }
  // The record address is returned even when no load ran; an entry without a model gives 0.
  return model;
}

TB_GUEST_SIGNED_FUNCTION(HandLoadItemModel, uint32_t hand) {
  const uint32_t player = CurrentPlayer(base);
  const uint32_t h = hand;
  auto& slots = ModelSlots(base, player);
  auto& requests = ModelRequests(base, player);
  const int32_t state = slots.state[h];
  if (state >= 0 || requests.lock[h] != 0) return;
  // A loaded item of 0 counts as empty, also after a switch to item 0, so the next request loads
  // on its first step.
  if (state <= kSlotSwitchLast || slots.loaded_item[h] == 0) {
    const int32_t item = requests.requested_item[h];
    const uint32_t model = slots::LoadItemModel.Call(ctx, base, static_cast<int32_t>(uint32_t(item)));
    // The slot becomes ready even when the returned record is 0.
    slots.model_record[h] = model;
    slots.state[h] = kSlotReady;
    slots.loaded_item[h] = item;
    requests.requested_item[h] = kNoItem;
    return;
  }
  slots.state[h] = state - 1;
}
