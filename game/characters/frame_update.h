#pragma once
// The routines built in frame_update.cpp, declared beside their bodies.
#include "tb_pch.h"

// (position) -> result code of the world walk.
TB_DECLARE_GUEST_SIGNED(CharacterFrameUpdate, 0x8211E840, uint32_t(uint32_t))

// (character): its rooms worked out after a move.
TB_DECLARE_GUEST_SIGNED(PositionRefreshAfterMove, 0x8211E6F8, void(uint32_t))
