#pragma once
// The routines built in held_item_draw.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (hand 0 or 1).
TB_DECLARE_GUEST_SIGNED(HandsDrawPass, 0x820AA748, void())
