#pragma once
// The current player's hand blocks as item selection and ammunition see
// them, and the statistics record of the current player.
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "tb_pch.h"

namespace tb {

inline uint32_t HandItemsAddress(const uint8_t* base, uint32_t hand) {
  return hands::HandBlockAddress(CurrentPlayerAddress(base), hand);
}
inline hands::HandBlock& HandItems(uint8_t* base, uint32_t hand) {
  return View<hands::HandBlock>(base, HandItemsAddress(base, hand));
}
// States 5 and 6 show the target item of a change.
inline bool HandSwitching(const hands::HandBlock& h) {
  return h.state == hands::kPutAway || h.state == hands::kItemAway;
}

inline uint32_t CurrentStatistics(const uint8_t* base) { return Load32(base, kMissionStats); }

}  // namespace tb
