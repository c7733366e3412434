#pragma once
// The routines built in room_drawing.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The room drawing of a player's view, after its visibility pass.
TB_DECLARE_GUEST_SIGNED(DrawVisibleRooms, 0x82117338, void())  // also known as ScenePassModelStep
