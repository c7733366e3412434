#pragma once
// The routines built in pad_queries.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (pad, mask) -> held buttons AND mask
TB_DECLARE_GUEST_SIGNED(PadButtonsHeld, 0x820A0548, uint32_t(uint32_t, uint32_t))
