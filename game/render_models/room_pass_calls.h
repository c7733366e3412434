#pragma once
// The world's passes that the scene pass runs for each player: the rooms
// drawn after the visibility pass, a portal's debug drawing and the
// collision view. Built by the world geometry (world_geometry/) and declared
// here, in the lowest folder that calls them, with the portal table that the
// debug drawing's walk reads.
#include "tb_pch.h"

namespace tb {
// The portal table: 8-byte entries (+4, +5 the two rooms joined) up to a zero word.
inline constexpr uint32_t kPortalTable = 0x82F653AC;
}  // namespace tb

