#pragma once
// What the point sounds ask of the layers above them: a sound's volume at a
// point by the nearest player's distance, which the placed things work out.
// The place is filled at start-up by the folder that builds the routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct AudioUpperCalls {
  // (point): the sound's volume there by the nearest player's distance.
  UpperRoutine<void(uint32_t)> point_volume;
};

inline AudioUpperCalls& AudioCallsUp() {
  static constinit AudioUpperCalls places{};
  return places;
}

}  // namespace tb
