#pragma once
// The routines built in ai_support.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (id) -> the first in-use slot whose id equals it, else 0.
TB_DECLARE_GUEST_SIGNED(FindCharacterSlotById, 0x82120230, uint32_t(uint32_t))
