#pragma once
// The routines built in view_matrices.cpp, declared beside their bodies.
#include "tb_pch.h"

// (value) -> the current player's word +4420.
TB_DECLARE_GUEST(SetCurrentPlayerWord4420, 0x82118490)
