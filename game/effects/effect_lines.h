#pragma once
// The routines built in effect_lines.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (44-byte effect record, item code, start point, end point): a tracer.
TB_DECLARE_GUEST_SIGNED(EffectStartRandomized, 0x820A23F0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (hand): the extra effect line of a firing held item.
TB_DECLARE_GUEST(ItemExtraEffectDraw, 0x820A2658)
