#pragma once
// What the player's support asks of the effects above it: the held item's
// extra effect, placement and node steps.
// The places are filled at start-up by the folder that builds each routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct PlayerSupportUpperCalls {
  // The effects of the held item's drawing: its extra effect (hand), its
  // placement and a model node's step (record, mode).
  UpperRoutine<void(uint32_t)> item_extra_effect_draw;
  UpperRoutine<void(uint32_t)> hand_model_placement;
  UpperRoutine<void(uint32_t, uint32_t)> hand_model_node_step;
};

inline PlayerSupportUpperCalls& PlayerSupportCallsUp() {
  static constinit PlayerSupportUpperCalls places{};
  return places;
}

}  // namespace tb
