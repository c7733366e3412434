#pragma once
// The routines built in held_item_model.cpp, declared beside their bodies.
#include "tb_pch.h"

// Held item model: (model record, header, first node b) shows the one of
// nodes b .. b+5 that matches the current player's outfit.
TB_DECLARE_GUEST(ModelNodeDrawStep, 0x820B3168)
