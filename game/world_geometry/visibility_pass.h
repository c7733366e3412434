#pragma once
// The routines built in visibility_pass.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the draw pass of the current player's view.
TB_DECLARE_GUEST(DrawPassForPlayer, 0x82117788)
