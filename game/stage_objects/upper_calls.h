#pragma once
// What the placed things ask of the layers above them: a door's state sent
// through the network object table, a new inventory list emptied by the
// player's control, and the mode's item slots from the menus' mode table. The places are filled at start-up by
// the folder that builds each routine (architecture page, "Calls up through
// an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct StageObjectsUpperCalls {
  // () -> the network object table.
  UpperRoutine<uint32_t()> net_object_table_addr;
  // (table, open, object id, swing, lead): the door's state property set.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> object_state_send;
  // (): the current player's inventory list emptied, its entries freed.
  UpperRoutine<void()> clear_player_inventory;
  // () -> the item slots of the game mode being played.
  UpperRoutine<uint32_t()> current_mode_item_slots;
};

inline StageObjectsUpperCalls& StageObjectsCallsUp() {
  static constinit StageObjectsUpperCalls places{};
  return places;
}

}  // namespace tb
