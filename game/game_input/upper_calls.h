#pragma once
// What the sticks ask of the players above them: whether a pad is connected.
// The places are filled at start-up by the folder that builds each routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct InputUpperCalls {
  // (pad) -> whether it is connected, which the players' rumble keeps.
  UpperRoutine<uint32_t(uint32_t)> is_pad_connected;
};

inline InputUpperCalls& InputCallsUp() {
  static constinit InputUpperCalls places{};
  return places;
}

}  // namespace tb
