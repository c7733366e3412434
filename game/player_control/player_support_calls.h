#pragma once
// Words of the timed explosions that the player's control, update and HUD
// messages read.
#include "tb_pch.h"

namespace tb {
// The timed explosions around the player: armed by a stage script or an
// object, stepped by the player update.
inline constexpr uint32_t kExplosionStepCount = 0x82F1F190;  // s32
inline constexpr uint32_t kNextExplosionTime = 0x82F1F45C;   // s32 game ticks
inline constexpr uint32_t kTimedExplosionsOn = 0x82F1F8D0;
}  // namespace tb
