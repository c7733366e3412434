#pragma once
// What the view and the view render ask of the layers above them: the
// display aspect factor, which the primary player's screen-ratio option
// chooses in the menus, and the port's near distance of a projection. The
// folder that builds each routine fills its place at start-up (architecture
// page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct ViewUpperCalls {
  // () -> the display aspect factor.
  UpperRoutine<float()> display_aspect_factor;
  // (the stage's near distance) -> the near distance a view's projection uses.
  UpperRoutine<float(float)> near_plane;
};

inline ViewUpperCalls& ViewCallsUp() {
  static constinit ViewUpperCalls places{};
  return places;
}

}  // namespace tb
