#pragma once
// The routines built in body_frame.cpp, declared beside their bodies.
#include "tb_pch.h"

// (body position) -> result code of the world walk.
TB_DECLARE_GUEST(PlayerBodyFrameUpdate, 0x820B4D48)
