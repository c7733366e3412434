#pragma once
// The routines built in shot_hit_list.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (shot, position, -, kind, reserved, surface record, part, special, f1 depth,
// then in the stack slots of positions 10..13 detail, stop, ending, hit point):
// the hit entered in the shot's list, its depth limit lowered.
TB_DECLARE_GUEST_SIGNED(AddShotHit, 0x820CD6C0, void(uint32_t, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t,
                                                    uint32_t, float, uint32_t, int32_t, uint32_t, uint32_t))  // also known as ModelPartHitTest
