#pragma once
// The routines built in collision_view.cpp, declared beside their bodies.
#include "tb_pch.h"

// The collision view, a debug drawing of the tiles round the current player.
// (tile colour).
TB_DECLARE_GUEST(CollisionViewPass, 0x82112DD0)  // also known as SceneEnvironmentPass
