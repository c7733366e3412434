#pragma once
// The routines built in body_frame.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (body position) -> result code of the world walk.
TB_DECLARE_GUEST_SIGNED(PlayerBodyFrameUpdate, 0x820B4D48, uint32_t(uint32_t))
