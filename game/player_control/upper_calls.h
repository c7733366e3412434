#pragma once
// What the player's control asks of the network above it: the player index
// a network player carries, when a hit finds its attacker. The place is
// filled at start-up by the folder that builds the routine (architecture
// page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct PlayerControlUpperCalls {
  // (network player) -> its player index.
  UpperRoutine<uint32_t(uint32_t)> net_player_setting_get;
};

inline PlayerControlUpperCalls& PlayerControlCallsUp() {
  static constinit PlayerControlUpperCalls places{};
  return places;
}

}  // namespace tb
