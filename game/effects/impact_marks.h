#pragma once
// The routines built in impact_marks.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (point, normal, kind, room, owner model instance or 0, part, key).
TB_DECLARE_GUEST_SIGNED(SpawnImpactEffect, 0x82141A98, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (position of the thing drawn or 0 for the world, pass 0 or 1).
TB_DECLARE_GUEST(DrawImpactMarks, 0x821423A0)  // also known as DrawEffectBatch

// (position, part): that part's marks freed.
TB_DECLARE_GUEST_SIGNED(ClearImpactMarks, 0x821414D8, void(uint32_t, uint32_t))  // also known as ClearObjectGlass
