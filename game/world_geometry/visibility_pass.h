#pragma once
// The routines built in visibility_pass.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the draw pass of the current player's view.
TB_DECLARE_GUEST_SIGNED(DrawPassForPlayer, 0x82117788, void())
