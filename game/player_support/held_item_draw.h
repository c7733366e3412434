#pragma once
// The routines built in held_item_draw.cpp, declared beside their bodies.
#include "tb_pch.h"

// (hand 0 or 1).
TB_DECLARE_GUEST(HandsDrawPass, 0x820AA748)
