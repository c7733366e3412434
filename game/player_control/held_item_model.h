#pragma once
// The routines built in held_item_model.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Held item model: (model record, header, first node b) shows the one of
// nodes b .. b+5 that matches the current player's outfit.
TB_DECLARE_GUEST_SIGNED(ModelNodeDrawStep, 0x820B3168, void(uint32_t, uint32_t, uint32_t))
