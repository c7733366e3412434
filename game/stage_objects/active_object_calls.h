#pragma once
// What the stage code takes of the active objects: the pushes of the set-up
// records' tags, objectives and door links, the plain removal of an object,
// the shot hit list's entry, a door state's release step, the pick-up factor
// and the message word. Built by the active objects (active_objects/) and
// declared here, in the lowest folder that calls or reads them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
inline constexpr uint32_t kPickupFactor = 0x82424BE4;  // sixth difficulty factor
inline constexpr uint32_t kMessageWord = 0x830884C8;  // passed along with a message line
}  // namespace tb
