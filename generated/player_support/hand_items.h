#pragma once
// The words of a hand block that item selection and ammunition read and
// write: which item the hand holds, which it changes to, its state and its
// loaded rounds. Hand n's block is at the player record's +2336 + 936 n.
#include "game_items/items.h"
#include "player_control/player_record.h"
#include "tb_pch.h"

namespace tb {

struct HandItemWords {
  uint8_t lead[8];
  be<int32_t> item;           // +8 held item, 0 = none
  be<int32_t> pending;        // +12 -1: no change pending
  be<int32_t> previous_item;  // +16 held before the last change
  uint8_t shot_flags[4];      // +20
  uint8_t unknown24[16];
  be<int32_t> step_counter;     // +40
  be<int32_t> state;            // +44, 0 idle
  be<int32_t> queued_state;     // +48, taken over when the hand is idle
  be<int32_t> loaded_rounds;    // +52
  uint8_t unknown56[4];
  be<int32_t> reserved_rounds;  // +60 kept back for a paired item
  uint8_t unknown64[4];
  be<int32_t> incoming_item;    // +68 the item a change brings
  be<int32_t> switch_deadline;  // +72
  be<int32_t> request_pending;  // +76
  be<int32_t> request_tag;      // +80 sign: which selection asked
};
static_assert(offsetof(HandItemWords, state) == 44 && offsetof(HandItemWords, loaded_rounds) == 52);
static_assert(offsetof(HandItemWords, incoming_item) == 68 && offsetof(HandItemWords, request_tag) == 80);

inline constexpr int32_t kHandStateChange = 5;    // putting away, then the incoming item
inline constexpr int32_t kHandStateIncoming = 6;  // raising the incoming item
inline constexpr int32_t kHandStateReload = 9;

inline uint32_t HandItemsAddress(const uint8_t* base, uint32_t hand) {
  return CurrentPlayerAddress(base) + items::kPlayerHandBlocks + items::kHandBlockSize * hand;
}
inline HandItemWords& HandItems(uint8_t* base, uint32_t hand) {
  return View<HandItemWords>(base, HandItemsAddress(base, hand));
}
inline bool HandSwitching(const HandItemWords& h) {
  return h.state == kHandStateChange || h.state == kHandStateIncoming;
}

// The current player's statistics record.
inline uint32_t CurrentStatistics(const uint8_t* base) { return Load32(base, kMissionStats); }

}  // namespace tb
