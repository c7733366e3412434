#pragma once
// The routines built in collision_view.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The collision view, a debug drawing of the tiles round the current player.
// (tile colour).
TB_DECLARE_GUEST_SIGNED(CollisionViewPass, 0x82112DD0, void(uint32_t))  // also known as SceneEnvironmentPass
