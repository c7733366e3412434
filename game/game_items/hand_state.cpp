// Item and state words of the current player's hands.
#include "game_items/items.h"

namespace {

using namespace tb;
using namespace tb::items;

constexpr int32_t kHandStateAction = 5;
constexpr int32_t kHandState14 = 14;

HandBlock& current_hand(uint8_t* base, uint32_t hand) { return Hand(base, CurrentPlayer(base), hand); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(HandStartAction, uint32_t h, uint32_t value) {
  auto& hand = current_hand(base, h);
  hand.queued_state = kHandStateAction;
  hand.target_item = value;
  hand.wait_flag = 0;
}

// Words come back as loaded, zero-extended; the byte below is sign-extended.
TB_GUEST_SIGNED_FUNCTION(PlayerHandWord, uint32_t h) { return uint32_t(int32_t(current_hand(base, h).item)); }

TB_GUEST_SIGNED_FUNCTION(HandSetState14, uint32_t h, uint32_t value) {
  auto& hand = current_hand(base, h);
  hand.queued_state = kHandState14;
  hand.target_item = value;
}

TB_GUEST_SIGNED_FUNCTION(HandEffectiveItem, uint32_t h) { return uint32_t(LocalItem(current_hand(base, h))); }

TB_GUEST_SIGNED_FUNCTION(CommitHandItem, uint32_t h) {
  auto& hand = current_hand(base, h);
  if (hand.next_item < 0) return;
  slots::RequestHandItemModel.Call(ctx, base, h, uint32_t(int32_t(hand.item)));
  hand.next_item = -1;
}

TB_GUEST_SIGNED_FUNCTION(PlayerHandByte, uint32_t h) { return int32_t{current_hand(base, h).shot}; }

// The hand's model state, loaded item, requested item and lock back to the
// start of a life: nothing loaded, no request, the hand locked.
TB_GUEST_SIGNED_FUNCTION(HandResetState, uint32_t hand) {
  const uint32_t player = CurrentPlayer(base);
  auto& slots = ModelSlots(base, player);
  auto& requests = ModelRequests(base, player);
  slots.state[hand] = 0;
  slots.loaded_item[hand] = 0;
  requests.requested_item[hand] = -1;
  requests.lock[hand] = 1;
}

// For hand 0 the storage of the one-player body model.
TB_GUEST_SIGNED_FUNCTION(HandWord2328, uint32_t hand) { return ModelSlots(base, CurrentPlayer(base)).slot_word[hand].get(); }
