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

// (): the draw pass of the current player's view.
TB_DECLARE_GUEST(DrawPassForPlayer, 0x82117788)
// The room drawing of a player's view, after its visibility pass.
TB_DECLARE_GUEST(DrawVisibleRooms, 0x82117338)  // also known as ScenePassModelStep
// (portal, colour RGBA word): the portal drawn on both sides of its plane.
TB_DECLARE_GUEST(DrawPortalDebug, 0x82114428)  // also known as DrawListEntryStep
// The collision view, a debug drawing of the tiles round the current player.
// (tile colour).
TB_DECLARE_GUEST(CollisionViewPass, 0x82112DD0)  // also known as SceneEnvironmentPass
