#pragma once
// What the hands ask of the effects above them: the hand's object released or
// spawned.
// The places are filled at start-up by the folder that builds each routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct HandsUpperCalls {
  // (hand): the hand's object released, or spawned on a reload.
  UpperRoutine<void(uint32_t)> release_hand_object;
  UpperRoutine<void(uint32_t)> spawn_item_object;
};

inline HandsUpperCalls& HandsCallsUp() {
  static constinit HandsUpperCalls places{};
  return places;
}

}  // namespace tb
