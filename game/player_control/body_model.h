#pragma once
// The routines built in body_model.cpp, declared beside their bodies.
#include "tb_pch.h"

// (part matrices, part count).
TB_DECLARE_GUEST(PlayerModelMatrixStep, 0x820B5768)

namespace tb {

// The heading, in radians, the player's body model takes for view yaw `yaw`
// (degrees).
float PlayerBodyHeading(const uint8_t* base, float yaw);

}  // namespace tb
