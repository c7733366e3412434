#pragma once
// The routines built in room_drawing.cpp, declared beside their bodies.
#include "tb_pch.h"

// The room drawing of a player's view, after its visibility pass.
TB_DECLARE_GUEST(DrawVisibleRooms, 0x82117338)  // also known as ScenePassModelStep
