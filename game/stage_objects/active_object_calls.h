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

// (object): the object leaves the world, nothing released in its place.
TB_DECLARE_GUEST_SIGNED(RemoveObjectPlain, 0x820E0358, void(uint32_t, uint32_t))
// (object): the door sounds of its state, and its release at state value 8.
TB_DECLARE_GUEST(ObjectStateReleaseStep, 0)
// (shot, position, -, kind, reserved, surface record, part, special, f1 depth,
// then in the stack slots of positions 10..13 detail, stop, ending, hit point):
// the hit entered in the shot's list, its depth limit lowered.
TB_DECLARE_GUEST(AddShotHit, 0x820CD6C0)  // also known as ModelPartHitTest
