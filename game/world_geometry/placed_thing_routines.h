#pragma once
// The placed things' position records at work: the world list and its free
// chain, the rooms of positions and the per-type queries, and the room
// drawing's step of the things drawn. Built by the active objects
// (active_objects/) and declared here, in the lowest folder that calls them:
// the line and disc tests, the room load and the room drawing call them, and
// the stage code, objects, characters and players after them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
inline constexpr uint32_t kPositionScale = 0x825C1130;            // f32
inline constexpr uint32_t kPositionScaleReciprocal = 0x825C1134;  // f32
inline constexpr uint32_t kPositionScaledPoint = 0x82F48C18;      // three floats
}  // namespace tb
