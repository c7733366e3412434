#pragma once
// The routines built in view_matrices.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (value) -> the current player's word +4420.
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerWord4420, 0x82118490, void(int32_t))

// (eye, direction, up): every view matrix of the current player.
TB_DECLARE_GUEST_SIGNED(ViewMatrixBuild, 0x820BE148, void(uint32_t, uint32_t, uint32_t))
